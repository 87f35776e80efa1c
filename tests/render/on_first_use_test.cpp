// Assets made on first use: a texture or clip knows its size at once, makes
// its pixels or samples only when drawn, read or played, and is shared by
// every caller of the same key. A headless drive makes none of the scenery's
// textures or its music.
#include <gtest/gtest.h>

#include <array>

#include <set>

#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "engine/audio/mixer.h"
#include "engine/core/node.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/model.h"
#include "engine/render/primitives.h"
#include "host/host.h"
#include "scenes/art/music.h"
#include "scenes/art/textures.h"

namespace {

using eng::vec4;

TEST(OnFirstUse, TextureIsMadeWhenReadAndSharedByKey) {
  int made = 0;
  auto make = [&made] {
    ++made;
    return eng::prim::checker({1, 0, 0, 1}, {0, 0, 1, 1}, 32, 4);
  };
  const eng::TextureRef a = eng::texture_on_first_use("test checker 32", make);
  const eng::TextureRef b = eng::texture_on_first_use("test checker 32", make);
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a->made());
  EXPECT_EQ(made, 0);
  EXPECT_EQ(a->pixels(), eng::prim::checker({1, 0, 0, 1}, {0, 0, 1, 1}, 32, 4)->rgba);
  EXPECT_EQ(a->width, 32);
  EXPECT_TRUE(a->made());
  a->pixels();
  EXPECT_EQ(made, 1);
  // The game's own pictures: the same parameters share one texture, others do not.
  EXPECT_EQ(art::bay_on_first_use({0.2f, 0.2f, 0.2f, 1}, {1, 1, 1, 1}, 64),
            art::bay_on_first_use({0.2f, 0.2f, 0.2f, 1}, {1, 1, 1, 1}, 64));
  EXPECT_NE(art::bay_on_first_use({0.2f, 0.2f, 0.2f, 1}, {1, 1, 1, 1}, 64),
            art::bay_on_first_use({0.2f, 0.2f, 0.2f, 1}, {1, 1, 0, 1}, 64));
  EXPECT_EQ(art::bay_on_first_use({0.2f, 0.2f, 0.2f, 1}, {1, 1, 1, 1}, 64)->pixels(),
            art::bay({0.2f, 0.2f, 0.2f, 1}, {1, 1, 1, 1}, 64)->rgba);
}

TEST(OnFirstUse, ClipKnowsItsLengthAndIsMadeWhenADevicePlaysIt) {
  const eng::ClipRef lazy = art::drive_loop(eng::music::Make::OnFirstPlay);
  EXPECT_EQ(art::drive_loop(eng::music::Make::OnFirstPlay), lazy);  // once per process
  const eng::ClipRef now = art::drive_loop();
  if (!lazy->made()) {
    EXPECT_TRUE(lazy->samples.empty());
    EXPECT_DOUBLE_EQ(lazy->duration(), now->duration());
  }
  // A source playing it reaches a mixer: the samples are made there, the same as made at once.
  eng::Scene scene(nullptr, "Detached");
  eng::Node n(&scene, "Music");
  auto& src = n.add<eng::AudioSource>();
  src.clip = lazy;
  src.play();
  eng::Mixer mixer;
  mixer.update({&src}, eng::vec3(0), eng::quat(1, 0, 0, 0));
  EXPECT_TRUE(lazy->made());
  EXPECT_EQ(lazy->samples, now->samples);
  EXPECT_EQ(mixer.voice_count(), 1u);
}

TEST(OnFirstUse, HeadlessDriveMakesNoSceneryTexturesAndNoMusic) {
  host::Host game;
  ASSERT_TRUE(game.start("GamePlay"));
  game.run_frames(3);
  std::set<std::string> unmade, made;
  game.runtime().scene()->visit([&](eng::Node& n) {
    for (auto& c : n.components())
      if (auto* r = dynamic_cast<eng::Renderer*>(c.get()))
        for (const auto& m : r->materials())
          if (m && m->main_texture) (m->main_texture->made() ? made : unmade).insert(m->name);
  });
  for (const char* name : {"ground", "building", "road", "bay", "tyre"}) EXPECT_TRUE(unmade.count(name)) << name;
  for (const char* name : {"ground", "building", "road", "bay", "tyre"}) EXPECT_FALSE(made.count(name)) << name;
  // The street ambience is playing (the model advances it) but no device has asked for its samples.
  eng::Node* canvas = game.runtime().find("Canvas");
  ASSERT_NE(canvas, nullptr);
  const auto* ambience = canvas->get<eng::AudioSource>();
  ASSERT_TRUE(ambience && ambience->clip);
  EXPECT_GT(ambience->clip->duration(), 1.0);
  EXPECT_FALSE(ambience->clip->made());
}

TEST(Frustum, BoxesInsideTouchingAndOutsideTheView) {
  const eng::mat4 proj = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.5f, 100.0f);
  const eng::Frustum f(proj);  // looking down -Z from the origin
  EXPECT_TRUE(f.intersects({{-1, -1, -11}, {1, 1, -9}}));
  EXPECT_TRUE(f.intersects({{-1, -1, -200}, {1, 1, -99}}));  // reaches in past the far plane
  EXPECT_FALSE(f.intersects({{-1, -1, 5}, {1, 1, 8}}));  // behind
  EXPECT_FALSE(f.intersects({{50, -1, -11}, {52, 1, -9}}));  // far to the side
  EXPECT_FALSE(f.intersects({{-1, -1, -300}, {1, 1, -150}}));
  // A box turned and moved by its node: the world box holds every corner.
  auto mesh = eng::prim::box({2, 1, 4});
  const eng::mat4 model = glm::rotate(glm::translate(eng::mat4(1), {10, 0, 0}), glm::radians(90.0f), {0, 1, 0});
  const eng::Bounds b = eng::world_bounds(*mesh, model);
  EXPECT_NEAR(b.min.x, 8.0f, 1e-4f);
  EXPECT_NEAR(b.max.x, 12.0f, 1e-4f);
  EXPECT_NEAR(b.min.z, -1.0f, 1e-4f);
  EXPECT_NEAR(b.max.z, 1.0f, 1e-4f);
}

TEST(Frustum, ShadowSliceCutToTheVisibleHeights) {
  // A slice looking down at the road from 3 m: it reaches well under the ground.
  const eng::mat4 proj = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.3f, 40.0f);
  const eng::mat4 view = glm::lookAt(eng::vec3(0, 3, 0), eng::vec3(0, 0, 20), eng::vec3(0, 1, 0));
  const eng::mat4 inv = glm::inverse(proj * view);
  std::array<eng::vec3, 8> corners;
  float floor = 1e30f;
  for (int i = 0; i < 8; ++i) {
    const eng::vec4 w = inv * eng::vec4((i & 1) ? 1 : -1, (i & 2) ? 1 : -1, (i & 4) ? 1 : -1, 1);
    corners[static_cast<std::size_t>(i)] = eng::vec3(w) / w.w;
    floor = std::min(floor, corners[static_cast<std::size_t>(i)].y);
  }
  ASSERT_LT(floor, -10.0f);
  const auto kept = eng::clip_to_heights(corners, 0.0f, 12.0f);
  ASSERT_GE(kept.size(), 4u);
  float ground_near = 1e30f, far_z = -1e30f;
  for (const eng::vec3& p : kept) {
    EXPECT_GE(p.y, -1e-3f);
    EXPECT_LE(p.y, 12.0f + 1e-3f);
    if (std::fabs(p.y) < 1e-3f) ground_near = std::min(ground_near, p.z);
    far_z = std::max(far_z, p.z);
  }
  // The slice meets the ground some metres ahead, and keeps its far end above it.
  EXPECT_GT(ground_near, 2.0f);
  EXPECT_LT(ground_near, 30.0f);
  EXPECT_GT(far_z, 30.0f);
  // Heights the slice never reaches leave nothing; the whole range keeps every corner.
  EXPECT_TRUE(eng::clip_to_heights(corners, 100.0f, 120.0f).empty());
  EXPECT_EQ(eng::clip_to_heights(corners, -1e30f, 1e30f).size(), 8u);
}

TEST(Quality, PresetsAndNames) {
  for (auto level : {eng::QualityLevel::Low, eng::QualityLevel::Medium, eng::QualityLevel::High})
    EXPECT_EQ(eng::quality_level(eng::quality_name(level)), level);
  EXPECT_FALSE(eng::quality_level("ultra"));
  const auto low = eng::render_quality(eng::QualityLevel::Low), high = eng::render_quality(eng::QualityLevel::High);
  EXPECT_FALSE(low.shadows);
  EXPECT_LT(low.resolution_scale, 1.0f);
  EXPECT_TRUE(high.shadows);
  EXPECT_EQ(high.resolution_scale, 1.0f);
  EXPECT_GT(high.max_lights, low.max_lights);
}

}  // namespace
