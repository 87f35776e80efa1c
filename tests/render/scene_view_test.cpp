// What a frame is drawn from (camera, point lights) and how materials reach
// the picture: a shared material's change shows on every renderer using it,
// a renderer's own copy only on that renderer. The picture part draws in a
// window on the virtual display.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/platform/window.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/primitives.h"
#include "engine/store/settings_store.h"
#include "host/host.h"
#include "picture.h"

namespace {

using namespace eng;

struct ViewFixture : ::testing::Test {
  MemoryStore store;
  std::unique_ptr<Runtime> rt;
  void load(std::function<void(Scene&)> build) {
    Services s;
    s.store = &store;
    rt = std::make_unique<Runtime>(s);
    rt->register_scene("View", std::move(build));
    rt->load_scene("View");
    rt->apply_pending_load();
  }
};

TEST_F(ViewFixture, TheHighestEnabledCameraDraws) {
  Camera *low = nullptr, *high = nullptr;
  load([&](Scene& s) {
    low = &s.create("Low").add<Camera>();
    high = &s.create("High").add<Camera>();
    high->depth = 5;
    high->fov_degrees = 40;
    high->node().set_local_position({1, 2, 3});
  });
  FrameView v = frame_view(*rt, 16.0f / 9.0f);
  EXPECT_EQ(v.camera, high);
  EXPECT_EQ(v.eye, vec3(1, 2, 3));
  // The camera's own axes land on the screen's: +X right, +Y up, +Z into the picture.
  const vec4 right = v.proj * v.view * vec4(vec3(1, 2, 3) + vec3(1, 0, 10), 1);
  const vec4 up = v.proj * v.view * vec4(vec3(1, 2, 3) + vec3(0, 1, 10), 1);
  EXPECT_GT(right.x / right.w, 0.0f);
  EXPECT_GT(up.y / up.w, 0.0f);
  EXPECT_FALSE(v.sky);  // no environment: the camera's clear colour
  high->set_enabled(false);
  EXPECT_EQ(frame_view(*rt, 1.0f).camera, low);
  low->node().set_active(false);
  EXPECT_EQ(frame_view(*rt, 1.0f).camera, nullptr);  // a default view
}

TEST_F(ViewFixture, NearestPointLightsUpToTheLimit) {
  std::vector<Light*> lights;
  load([&](Scene& s) {
    for (int i = 0; i < 12; ++i) {
      auto& l = s.create("L" + std::to_string(i)).add<Light>();
      l.node().set_local_position({static_cast<float>(12 - i) * 10.0f, 0, 0});  // L11 nearest
      lights.push_back(&l);
    }
    s.create("Sun").add<Light>().kind = Light::Kind::Directional;
  });
  lights[11]->set_enabled(false);
  lights[10]->intensity = 0;
  const auto got = nearest_point_lights(*rt, vec3(0), 8);
  ASSERT_EQ(got.size(), 8u);
  EXPECT_EQ(got.front(), lights[9]);  // the nearest two are off
  EXPECT_EQ(got.back(), lights[2]);
  for (const Light* l : got) EXPECT_EQ(l->kind, Light::Kind::Point);
}

// Three boxes in a row sharing one unlit material, seen head-on, and a sprite above them.
TEST(MaterialPicture, SharedChangesReachAllOwnCopiesOnlyOne) {
  using namespace picture;
  if (!VirtualDisplay::get().ok()) GTEST_SKIP() << "Xvfb could not be started";
  setenv("DISPLAY", VirtualDisplay::get().name().c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Log::instance().set_echo(false);
  host::Host game;
  std::vector<MeshRenderer*> boxes;
  game.runtime().register_scene("Materials", [&](Scene& s) {
    auto& cam = s.create("Camera");
    cam.add<Camera>().clear_color = vec4(0, 0, 0, 1);
    cam.set_local_position({0, 0, -10});
    auto shared = make_material("paint", {1, 0, 0, 1});
    shared->unlit = true;
    for (int i = 0; i < 3; ++i) {
      auto& n = s.create("Box" + std::to_string(i));
      n.set_local_position({static_cast<float>(i - 1) * 3.0f, 0, 0});
      auto& r = n.add<MeshRenderer>();
      r.mesh = prim::box(vec3(2));
      r.set_shared_materials({shared});
      boxes.push_back(&r);
    }
    // A camera-facing sprite above the middle box.
    auto& spr = s.create("Sprite");
    spr.set_local_position({0, 3, 0});
    auto& sr = spr.add<SpriteRenderer>();
    sr.billboard = true;
    sr.size = vec2(1.5f);
    auto glow = make_material("glow", {1, 1, 0, 1});
    glow->unlit = true;
    sr.set_shared_materials({glow});
  });
  ASSERT_TRUE(game.start("Materials"));
  std::string err;
  auto window = GameWindow::open({}, game.runtime(), game.input(), game.device(), &err);
  ASSERT_TRUE(window) << err;
  const std::string path = (fs::temp_directory_path() / ("parking-mat-" + std::to_string(getpid()) + ".png")).string();
  auto shot = [&] {
    game.run_frames(1);
    window->render();
    EXPECT_TRUE(window->screenshot(path, &err)) << err;
    return load(path);
  };
  // Box centres on screen: +X is to the right, so Box0 (x = -3) is on the left.
  auto colour_at = [](const Image& im, double fx) { return im.at(static_cast<int>(fx * im.w), im.h / 2); };
  Image im = shot();
  for (double fx : {0.34, 0.5, 0.66}) EXPECT_TRUE(near(colour_at(im, fx), 255, 0, 0, 2)) << fx;
  EXPECT_TRUE(near(im.at(im.w / 2, static_cast<int>(0.24 * im.h)), 255, 255, 0, 2));  // the sprite
  boxes[1]->shared_material()->color = vec4(0, 0, 1, 1);  // the shared one: all three
  im = shot();
  for (double fx : {0.34, 0.5, 0.66}) EXPECT_TRUE(near(colour_at(im, fx), 0, 0, 255, 2)) << fx;
  boxes[2]->material()->color = vec4(0, 1, 0, 1);  // its own copy: only the right-hand box
  im = shot();
  EXPECT_TRUE(near(colour_at(im, 0.34), 0, 0, 255, 2));
  EXPECT_TRUE(near(colour_at(im, 0.5), 0, 0, 255, 2));
  EXPECT_TRUE(near(colour_at(im, 0.66), 0, 255, 0, 2));
  EXPECT_TRUE(near(colour_at(im, 0.02), 0, 0, 0, 2));  // the clear colour between and around
  fs::remove(path);
}

// Closed solids are drawn with their faces turned away skipped: the face
// towards the camera must still be the one seen, also for a node mirrored
// by a negative scale and for one merged into the static scenery; open
// meshes are seen from either side.
TEST(CullingPicture, SolidsShowTheirNearFaceMirroredOrMergedAndPlanesBothSides) {
  using namespace picture;
  if (!VirtualDisplay::get().ok()) GTEST_SKIP() << "Xvfb could not be started";
  setenv("DISPLAY", VirtualDisplay::get().name().c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Log::instance().set_echo(false);
  host::Host game;
  game.runtime().register_scene("Culling", [&](Scene& s) {
    auto& cam = s.create("Camera");
    cam.add<Camera>().clear_color = vec4(0, 0, 0, 1);
    cam.set_local_position({0, 0, -10});
    auto paint = [](const char* name, const vec4& c) {
      auto m = make_material(name, c);
      m->unlit = true;
      return m;
    };
    // Box faces: +X, -X, +Y, -Y, +Z (green), -Z (red, towards the camera).
    const auto blue = paint("side", {0, 0, 1, 1});
    const std::vector<MaterialRef> faces = {
        blue, blue, blue, blue, paint("back", {0, 1, 0, 1}), paint("front", {1, 0, 0, 1})};
    auto box = [&](const char* name, float x, float z_scale, bool merged) {
      auto& n = s.create(name);
      n.set_local_position({x, 0, 0});
      n.set_local_scale({1, 1, z_scale});  // -1: mirrored, its green face now towards the camera
      auto& r = n.add<MeshRenderer>();
      r.mesh = prim::box(vec3(2), true);
      r.set_shared_materials(faces);
      r.static_batch = merged;
    };
    box("Box", -4.5f, 1, false);
    box("Mirrored box", -1.5f, -1, false);
    box("Mirrored scenery box", 1.5f, -1, true);
    const auto yellow = paint("plane", {1, 1, 0, 1});
    for (float turn : {90.0f, -90.0f}) {  // one of them shows the camera its back
      auto& n = s.create("Plane");
      n.set_local_position({4.5f, turn > 0 ? 1.2f : -1.2f, 0});
      n.set_local_euler({turn, 0, 0});
      auto& r = n.add<MeshRenderer>();
      r.mesh = prim::plane({2, 2});
      r.set_shared_materials({yellow});
    }
  });
  ASSERT_TRUE(game.start("Culling"));
  std::string err;
  auto window = GameWindow::open({}, game.runtime(), game.input(), game.device(), &err);
  ASSERT_TRUE(window) << err;
  const std::string path = (fs::temp_directory_path() / ("parking-cull-" + std::to_string(getpid()) + ".png")).string();
  game.run_frames(1);
  window->render();
  ASSERT_TRUE(window->screenshot(path, &err)) << err;
  const Image im = load(path);
  fs::remove(path);
  // Where x (at the boxes' near faces, 9 m off) lands across the screen.
  const float half_width = 9.0f * std::tan(glm::radians(30.0f)) * static_cast<float>(im.w) / static_cast<float>(im.h);
  auto at = [&](float x, float y) {
    return im.at(static_cast<int>((0.5f + x / (2 * half_width)) * static_cast<float>(im.w)),
                 static_cast<int>((0.5f - y / (2 * half_width) * static_cast<float>(im.w) / static_cast<float>(im.h)) *
                                  static_cast<float>(im.h)));
  };
  EXPECT_TRUE(near(at(-4.5f, 0), 255, 0, 0, 2));
  EXPECT_TRUE(near(at(-1.5f, 0), 0, 255, 0, 2));
  EXPECT_TRUE(near(at(1.5f, 0), 0, 255, 0, 2));
  EXPECT_TRUE(near(at(4.5f, 1.2f), 255, 255, 0, 2));
  EXPECT_TRUE(near(at(4.5f, -1.2f), 255, 255, 0, 2));
  EXPECT_TRUE(near(at(0, 0), 0, 0, 0, 2));  // the clear colour between them
}

}  // namespace
