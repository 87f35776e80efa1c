// Pictures of the vehicles from the real executable: the seat view looks out
// through the windscreen at the street, the brake lamps light up when the
// driver brakes, and each vehicle seen close up shows its paint (the scripts
// are in tests/render/scenes/; see scenario_pictures.h).
#include <gtest/gtest.h>

#include <string>

#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/model.h"
#include "picture.h"
#include "scenario_pictures.h"
#include "scenes/art/vehicle_models.h"

namespace {

using namespace picture;

class VehiclePictures : public ScenarioPictures {
 protected:
  VehiclePictures() : ScenarioPictures("vehicles") {}

  eng::vec2 on_screen(const Image& im, const eng::vec3& at) {
    const eng::FrameView fv = eng::frame_view(rt(), static_cast<float>(im.w) / static_cast<float>(im.h));
    const eng::vec4 clip = fv.proj * fv.view * eng::vec4(at, 1);
    EXPECT_GT(clip.w, 0.0f) << "behind the camera";
    return {clip.x / clip.w * 0.5f + 0.5f, 0.5f - clip.y / clip.w * 0.5f};
  }

  // The middle of one slot of the driven vehicle's lamps on its right-hand
  // side (or in the middle), in the world.
  eng::vec3 lamp(art::LampSlot slot) {
    eng::Node* car = rt().find_with_tag("Traffic");
    EXPECT_NE(car, nullptr);
    eng::Node* lamps = car ? car->find_child("Model/Lamps") : nullptr;
    EXPECT_NE(lamps, nullptr);
    if (!lamps) return {};
    const auto& mesh = *lamps->get<eng::MeshRenderer>()->mesh;
    const auto& range = mesh.submeshes.at(static_cast<std::size_t>(slot));
    eng::vec3 sum(0);
    int n = 0;
    for (std::uint32_t i = range.first; i < range.first + range.count; ++i) {
      const eng::vec3 p = mesh.positions[mesh.indices[i]];
      if (p.x < 0) continue;
      sum += p;
      ++n;
    }
    EXPECT_GT(n, 0);
    const eng::vec3 local = sum / static_cast<float>(std::max(1, n));
    return eng::vec3(lamps->world_matrix() * eng::vec4(local, 1));
  }
};

bool dark(const std::array<int, 3>& p) { return std::max({p[0], p[1], p[2]}) < 50; }
// Asphalt and pavement: greys.
bool road(const std::array<int, 3>& p) {
  return std::abs(p[0] - p[1]) < 14 && std::abs(p[1] - p[2]) < 18 && p[0] > 30 && p[0] < 200;
}
// Sky, and buildings' walls and windows in the light (seen through tinted glass).
bool lit(const std::array<int, 3>& p) { return std::max({p[0], p[1], p[2]}) > 65; }

TEST_F(VehiclePictures, EachSeatViewLooksOutThroughTheWindscreenAtTheStreet) {
  for (const char* script : {"seat-rickshaw", "seat-jeep", "seat-bus"}) {
    SCOPED_TRACE(script);
    const Image im = shoot(script);
    ASSERT_FALSE(im.px.empty());
    // Ahead of the driver, above the dashboard: the street, not the inside of a box.
    EXPECT_LT(im.share(0.3, 0.3, 0.7, 0.6, dark), 0.25);
    EXPECT_GT(im.share(0.3, 0.3, 0.7, 0.45, lit), 0.5) << "the buildings and the sky ahead";
    EXPECT_GT(im.share(0.4, 0.5, 0.6, 0.6, road), 0.5) << "the road ahead";
  }
}

TEST_F(VehiclePictures, BrakeLampsLightUpWhileBraking) {
  auto lamp_brightness = [&](const char* script) {
    const Image im = shoot(script);
    EXPECT_FALSE(im.px.empty());
    const eng::vec2 s = on_screen(im, lamp(art::kBrakeLamps));
    EXPECT_GT(s.x, 0.05f);
    EXPECT_LT(s.x, 0.95f);
    const int cx = static_cast<int>(s.x * static_cast<float>(im.w)),
              cy = static_cast<int>(s.y * static_cast<float>(im.h));
    int sum = 0, n = 0;
    for (int y = cy - 2; y <= cy + 2; ++y)
      for (int x = cx - 2; x <= cx + 2; ++x) {
        const auto p = im.at(x, y);
        sum += p[0];
        ++n;
      }
    return static_cast<float>(sum) / static_cast<float>(n);
  };
  const float rolling = lamp_brightness("drive-bus");
  const float braking = lamp_brightness("drive-bus-braking");
  EXPECT_GT(braking, rolling + 60.0f) << "red of the brake lamps: rolling " << rolling << ", braking " << braking;
  EXPECT_GT(braking, 200.0f);
}

TEST_F(VehiclePictures, EachVehicleCloseUpIsDrawnInFrontOfTheStreet) {
  for (const char* script : {"near-rickshaw", "near-jeep", "near-bus"}) {
    SCOPED_TRACE(script);
    const Image im = shoot(script);
    ASSERT_FALSE(im.px.empty());
    eng::Node* car = rt().find_with_tag("Traffic");
    ASSERT_NE(car, nullptr);
    // The head lamps face the camera and glow.
    const eng::vec2 s = on_screen(im, lamp(art::kHeadLamps));
    ASSERT_GT(s.x, 0.05f);
    ASSERT_LT(s.x, 0.95f);
    EXPECT_GT(im.share(s.x - 0.006,
                       s.y - 0.006,
                       s.x + 0.006,
                       s.y + 0.006,
                       [](const std::array<int, 3>& p) { return p[0] > 200 && p[1] > 200 && p[2] > 150; }),
              0.15)
        << "at " << s.x << ", " << s.y;
    EXPECT_GT(im.distinct_colours(), 40u);
  }
}

}  // namespace
