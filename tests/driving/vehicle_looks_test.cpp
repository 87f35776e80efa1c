// The vehicles of the driving scene as they look while driven: lamps that
// follow the pedals, wheels that steer and roll, the auto-rickshaw on three
// wheels, and a driver's seat whose view out of the windscreen is clear.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/input/input.h"
#include "engine/render/model.h"
#include "host/host.h"
#include "kit/vehicle/vehicle.h"
#include "kit/vehicle/vehicle_lights.h"
#include "scenes/art/vehicle_models.h"
#include "state/flags.h"
#include "state/keys.h"

namespace {

namespace keys = state::keys;
using eng::vec3;

const char* kNames[] = {"auto-rickshaw", "jeep", "bus"};

struct Drive {
  host::Host h;
  explicit Drive(int vehicle) {
    eng::Log::instance().set_echo(false);
    h.store().write(keys::kVehicle, vehicle);
    h.store().write(keys::kLevelNumber, 0);
    state::flags(h.runtime()).mode = "Free";
    EXPECT_TRUE(h.start("GamePlay"));
    h.run_frames(30);  // settled on its wheels
  }
  eng::Node& car() {
    eng::Node* n = h.runtime().find_with_tag("Traffic");
    if (!n) throw std::runtime_error("no vehicle");
    return *n;
  }
  kit::Vehicle& vehicle() { return *car().get<kit::Vehicle>(); }
  // Holds one key for `frames` frames (the others let go).
  void hold(int key, int frames) {
    for (int i = 0; i < frames; ++i) {
      h.input().key_down(key);
      h.run_frames(1);
    }
    h.input().key_up(key);
  }
};

float brightness(const eng::Material& m) { return m.color.r + m.color.g + m.color.b; }

TEST(VehicleLooks, BrakeAndReversingLampsFollowThePedals) {
  for (int type = 0; type < 3; ++type) {
    SCOPED_TRACE(kNames[type]);
    Drive d(type);
    auto* lights = d.car().get<kit::VehicleLights>();
    ASSERT_NE(lights, nullptr);
    ASSERT_TRUE(lights->brake.material && lights->reverse.material && lights->head.material);
    const eng::Material& brake = *lights->brake.material;
    const eng::Material& reverse = *lights->reverse.material;

    d.hold('w', 90);  // driving forward
    ASSERT_GT(d.vehicle().forward_speed(), 2.0f);
    const float driving = brightness(brake);
    EXPECT_FALSE(brake.unlit) << "no brake lamps while accelerating";
    EXPECT_FALSE(reverse.unlit);
    EXPECT_TRUE(lights->head.material->unlit) << "head lamps on while the engine runs";

    d.hold('s', 5);  // braking at speed
    d.h.input().key_down('s');
    d.h.run_frames(1);
    EXPECT_GT(d.vehicle().forward_speed(), 0.5f);
    EXPECT_TRUE(brake.unlit);
    EXPECT_GT(brightness(brake), driving + 0.3f) << "the brake lamps are brighter while braking";
    EXPECT_FALSE(reverse.unlit);

    // Held on at a standstill the brake becomes reverse: the reversing lamps
    // light and the brake lamps go out.
    for (int i = 0; i < 600 && d.vehicle().gear() >= 0; ++i) {
      d.h.input().key_down('s');
      d.h.run_frames(1);
    }
    ASSERT_EQ(d.vehicle().gear(), -1);
    for (int i = 0; i < 600 && d.vehicle().forward_speed() > -1.0f; ++i) {
      d.h.input().key_down('s');
      d.h.run_frames(1);
    }
    ASSERT_LT(d.vehicle().forward_speed(), -1.0f) << "backing up";
    EXPECT_TRUE(reverse.unlit);
    EXPECT_GT(brightness(reverse), brightness(brake));
    EXPECT_FALSE(brake.unlit);
    // Backing up, the accelerator brakes: the brake lamps light again.
    d.h.input().key_up('s');
    d.h.input().key_down('w');
    d.h.run_frames(3);  // a physics step or two take the new input
    ASSERT_EQ(d.vehicle().gear(), -1);
    EXPECT_TRUE(brake.unlit);
    d.h.input().key_up('w');
  }
}

// The node and everything below it.
template <class F>
void each_node(eng::Node& n, const F& f) {
  f(n);
  for (const auto& c : n.children()) each_node(*c, f);
}

// Wheel nodes that carry a wheel mesh (the jeep's spare among them).
std::vector<eng::Node*> wheels_of(eng::Node& car) {
  std::vector<eng::Node*> out;
  each_node(car, [&](eng::Node& n) {
    if (auto* r = n.get<eng::MeshRenderer>(); r && r->mesh && r->mesh->name == "wheel") out.push_back(&n);
  });
  return out;
}

TEST(VehicleLooks, TheAutoRickshawRunsOnThreeWheelsAndTheWheelsSteerAndRoll) {
  const std::size_t wheels[] = {3, 5, 4};  // the jeep has its spare too
  for (int type = 0; type < 3; ++type) {
    SCOPED_TRACE(kNames[type]);
    Drive d(type);
    EXPECT_EQ(wheels_of(d.car()).size(), wheels[type]);
    kit::Vehicle& v = d.vehicle();
    ASSERT_EQ(v.wheel_nodes.size(), v.settings.wheels.size());
    for (eng::Node* w : v.wheel_nodes) ASSERT_NE(w->get<eng::MeshRenderer>(), nullptr) << "every wheel is drawn";

    // Steering right turns the steered wheels right, the others stay straight.
    d.h.input().key_down('w');
    d.hold('d', 30);
    for (std::size_t i = 0; i < v.wheel_nodes.size(); ++i) {
      const vec3 ahead = v.wheel_nodes[i]->local_rotation() * vec3(1, 0, 0);  // the axle
      const float turn = std::atan2(-ahead.z, ahead.x);  // about +Y from the car's +X
      if (v.settings.wheels[i].steered) EXPECT_GT(std::fabs(turn), 0.1f) << "wheel " << i;
      else EXPECT_NEAR(turn, 0.0f, 1e-3f) << "wheel " << i;
    }
    // ... and driving on rolls every wheel about its axle.
    std::vector<eng::quat> before;
    for (eng::Node* w : v.wheel_nodes) before.push_back(w->local_rotation());
    d.h.run_frames(3);
    for (std::size_t i = 0; i < v.wheel_nodes.size(); ++i) {
      const vec3 a = before[i] * vec3(0, 1, 0), b = v.wheel_nodes[i]->local_rotation() * vec3(0, 1, 0);
      EXPECT_GT(glm::length(a - b), 0.05f) << "wheel " << i << " does not roll";
    }
    d.h.input().key_up('w');
  }
}

// ---------------------------------------------------------------- the seat view

struct Triangles {
  std::vector<vec3> points;  // three per triangle, in the car's space
};

// Every triangle the renderers below `root` draw, in the space of `car`.
void collect(eng::Node& car, eng::Node& root, bool transparent, Triangles& out) {
  const glm::mat4 to_car = glm::inverse(car.world_matrix());
  each_node(root, [&](eng::Node& n) {
    auto* r = n.get<eng::MeshRenderer>();
    if (!r || !r->mesh || r->materials().empty()) return;
    const bool glass = r->materials()[0]->transparent;
    if (glass != transparent) return;
    const glm::mat4 m = to_car * n.world_matrix();
    for (std::uint32_t i : r->mesh->indices) out.points.push_back(vec3(m * glm::vec4(r->mesh->positions[i], 1.0f)));
  });
}

// Distance along the ray to the nearest triangle, if any.
std::optional<float> first_hit(const Triangles& t, const vec3& from, const vec3& dir) {
  std::optional<float> best;
  for (std::size_t i = 0; i + 2 < t.points.size(); i += 3) {
    const vec3 a = t.points[i], e1 = t.points[i + 1] - a, e2 = t.points[i + 2] - a;
    const vec3 p = glm::cross(dir, e2);
    const float det = glm::dot(e1, p);
    if (std::fabs(det) < 1e-9f) continue;
    const vec3 s = from - a;
    const float u = glm::dot(s, p) / det;
    if (u < 0 || u > 1) continue;
    const vec3 q = glm::cross(s, e1);
    const float v = glm::dot(dir, q) / det;
    if (v < 0 || u + v > 1) continue;
    const float d = glm::dot(e2, q) / det;
    if (d > 1e-4f && (!best || d < *best)) best = d;
  }
  return best;
}

// From the driver's eye, looking ahead within the middle of the view, the
// first thing in the way is the windscreen's glass: nothing of the body or
// the interior stands between the driver and the road.
TEST(VehicleLooks, TheDriverLooksOutThroughTheWindscreen) {
  for (int type = 0; type < 3; ++type) {
    SCOPED_TRACE(kNames[type]);
    Drive d(type);
    eng::Node* eye = d.car().find_child("DriverEye");
    ASSERT_NE(eye, nullptr);
    eng::Node* model = d.car().find_child("Model");
    ASSERT_NE(model, nullptr);
    Triangles solid, glass;
    collect(d.car(), *model, false, solid);
    collect(d.car(), *model, true, glass);
    ASSERT_FALSE(solid.points.empty());
    ASSERT_FALSE(glass.points.empty());
    const vec3 from = eye->local_position();
    // The eye sits inside the cabin, under the roof and behind the windscreen.
    const auto above = first_hit(solid, from, {0, 1, 0});
    EXPECT_TRUE(above.has_value()) << "a roof over the driver";
    for (float yaw = -15; yaw <= 15; yaw += 5)
      for (float pitch = -10; pitch <= 10; pitch += 5) {
        const vec3 dir = glm::normalize(
            vec3(std::sin(glm::radians(yaw)), std::tan(glm::radians(pitch)), std::cos(glm::radians(yaw))));
        const auto pane = first_hit(glass, from, dir);
        ASSERT_TRUE(pane.has_value()) << "no windscreen at yaw " << yaw << ", pitch " << pitch;
        const auto body = first_hit(solid, from, dir);
        if (body) {
          EXPECT_GT(*body, *pane) << "the view is blocked at yaw " << yaw << ", pitch " << pitch;
        }
      }
  }
}

}  // namespace
