// The follow camera's framing of the bus, drawn by the real executable: from
// behind and above the top of its back, the bay and the road ahead show
// above the bus instead of behind it (tests/render/scenes/drive-bus.scn, the
// picture in docs/images/drive-bus.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>

#include "driving/parking.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/model.h"
#include "picture.h"
#include "scenario_pictures.h"

namespace {

using namespace picture;
using eng::vec2;
using eng::vec3;

class FramingPictures : public ScenarioPictures {
 protected:
  FramingPictures() : ScenarioPictures("framing") {}

  // Where a world point lands in the picture, as fractions of its size.
  vec2 on_screen(const Image& im, const vec3& at) {
    const eng::FrameView fv = eng::frame_view(rt(), static_cast<float>(im.w) / static_cast<float>(im.h));
    const eng::vec4 clip = fv.proj * fv.view * eng::vec4(at, 1);
    EXPECT_GT(clip.w, 0.0f) << "behind the camera";
    return {clip.x / clip.w * 0.5f + 0.5f, 0.5f - clip.y / clip.w * 0.5f};
  }

  // The part of the picture the vehicle can cover: the screen box of the
  // corners of every renderer's bounds under it (min x, min y, max x, max y).
  eng::vec4 screen_box(const Image& im, const eng::Node& vehicle) {
    eng::vec4 box(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), -1e9f, -1e9f);
    for (const eng::MeshRenderer* r : rt().find_all<eng::MeshRenderer>()) {
      if (!r->mesh || !vehicle.is_ancestor_of(r->node())) continue;
      const eng::Bounds b = eng::world_bounds(*r->mesh, r->node().world_matrix());
      for (int c = 0; c < 8; ++c) {
        const vec3 corner((c & 1) ? b.max.x : b.min.x, (c & 2) ? b.max.y : b.min.y, (c & 4) ? b.max.z : b.min.z);
        const vec2 s = on_screen(im, corner);
        box = {std::min(box.x, s.x), std::min(box.y, s.y), std::max(box.z, s.x), std::max(box.w, s.y)};
      }
    }
    return box;
  }
};

TEST_F(FramingPictures, TheBusFollowViewShowsTheBayAhead) {
  const Image im = shoot("drive-bus");
  ASSERT_FALSE(im.px.empty());
  eng::Node* bus = rt().find_with_tag("Traffic");
  ASSERT_NE(bus, nullptr);
  const auto bays = rt().find_all<driving::Parking>();
  ASSERT_FALSE(bays.empty());
  eng::Node* lines = bays.front()->node().find_child("Bay lines");
  ASSERT_NE(lines, nullptr);
  // The bay lies ahead on the road, in the picture, and above the top of
  // the bus rather than behind it.
  const eng::vec4 box = screen_box(im, *bus);
  const vec2 bay = on_screen(im, lines->position());
  EXPECT_GT(bay.x, 0.1f);
  EXPECT_LT(bay.x, 0.9f);
  EXPECT_GT(bay.y, 0.1f);
  EXPECT_LT(bay.y, box.y) << "the bay is behind the bus, whose top is at " << box.y;
  EXPECT_GT(box.w - box.y, 0.2f) << "the bus is not in view";
  // So is the road further on, 45 m ahead of the bus.
  const vec3 ahead = bus->position() + 45.0f * glm::normalize(vec3(bus->forward().x, 0, bus->forward().z));
  const vec2 road = on_screen(im, vec3(ahead.x, lines->position().y, ahead.z));
  EXPECT_LT(road.y, box.y - 0.02f) << "the road ahead is behind the bus";
  EXPECT_GT(road.y, 0.1f);
  // There the picture shows the grey bay and road, not the bus's red.
  const float w = 8.0f / static_cast<float>(im.w), h = 6.0f / static_cast<float>(im.h);
  const auto grey = [](const std::array<int, 3>& p) {
    return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) < 16;
  };
  const auto red = [](const std::array<int, 3>& p) { return p[0] > 2 * p[1] + 20 && p[0] > 2 * p[2] + 20; };
  for (const vec2& at : {bay, road}) {
    EXPECT_GT(im.share(at.x - w, at.y - h, at.x + w, at.y + h, grey), 0.8) << at.x << ", " << at.y;
    EXPECT_LT(im.share(at.x - w, at.y - h, at.x + w, at.y + h, red), 0.05) << at.x << ", " << at.y;
  }
  // The bus itself is drawn where it stands: its red back fills the lower middle of its box.
  EXPECT_GT(im.share(box.x + 0.2f * (box.z - box.x),
                     box.w - 0.2f * (box.w - box.y),
                     box.z - 0.2f * (box.z - box.x),
                     box.w - 0.05f * (box.w - box.y),
                     red),
            0.3);
}

}  // namespace
