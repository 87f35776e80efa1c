// A drive drawn at 60 frames a second while physics steps every 0.02 s. While
// the runtime interpolates, the vehicle and its wheels as drawn (the matrices
// the renderer draws them with, seen through the renderer's frame view) move
// on in every frame and the vehicle sits steadily on screen behind the
// following camera; without, they stand still in every sixth frame while the
// camera moves on, and the vehicle jerks on screen. The simulation is the
// same either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/model.h"
#include "host/host.h"
#include "kit/vehicle/vehicle.h"
#include "state/flags.h"
#include "state/keys.h"

namespace {

namespace keys = state::keys;
using eng::vec2;
using eng::vec3;

constexpr float kWidth = 1280, kHeight = 720;

struct Frame {
  vec3 body, wheel;  // where the body and a wheel are drawn
  vec2 screen;  // where the body lands in a 1280 x 720 picture
};

// The bus under way on the first level, accelerator held.
struct Drive {
  host::Host h;
  const eng::Node* body = nullptr;
  const eng::Node* wheel = nullptr;
  eng::Node* vehicle = nullptr;

  explicit Drive(bool interpolate) {
    eng::Log::instance().set_echo(false);
    h.store().write(keys::kVehicle, 2);
    h.store().write(keys::kLevelNumber, 0);
    state::flags(h.runtime()).mode = "Free";
    EXPECT_TRUE(h.start("GamePlay"));
    h.runtime().set_interpolation(interpolate);
    h.run_frames(30);
    vehicle = h.runtime().find_with_tag("Traffic");
    if (!vehicle) return;
    float biggest = 0;  // the body: the largest renderer under the vehicle
    for (const eng::MeshRenderer* r : h.runtime().find_all<eng::MeshRenderer>()) {
      if (!r->mesh || !vehicle->is_ancestor_of(r->node())) continue;
      const vec3 size = (r->mesh->bounds_max - r->mesh->bounds_min) * r->node().lossy_scale();
      if (size.x * size.y * size.z > biggest) {
        biggest = size.x * size.y * size.z;
        body = &r->node();
      }
    }
    if (auto* v = vehicle->get<kit::Vehicle>(); v && !v->wheel_nodes.empty())
      if (auto* r = v->wheel_nodes[0]->get_in_children<eng::MeshRenderer>()) wheel = &r->node();
    h.input().key_down('w');
    h.run_frames(60);  // under way
  }

  Frame frame() {
    h.run_frames(1);
    Frame f;
    f.body = vec3(eng::drawn_matrix(h.runtime(), *body)[3]);
    f.wheel = vec3(eng::drawn_matrix(h.runtime(), *wheel)[3]);
    const eng::FrameView fv = eng::frame_view(h.runtime(), kWidth / kHeight);
    const eng::vec4 clip = fv.proj * fv.view * eng::vec4(f.body, 1);
    f.screen = {(clip.x / clip.w * 0.5f + 0.5f) * kWidth, (0.5f - clip.y / clip.w * 0.5f) * kHeight};
    return f;
  }

  // 60 consecutive frames: per frame, how far the body and the wheel moved as
  // drawn, and how far the body moved on screen.
  struct Run {
    std::vector<float> body_moves, wheel_moves, screen_moves;
    float mean_body_move = 0;
  };
  Run run60() {
    Run r;
    Frame last = frame();
    for (int i = 0; i < 60; ++i) {
      const Frame f = frame();
      r.body_moves.push_back(glm::length(f.body - last.body));
      r.wheel_moves.push_back(glm::length(f.wheel - last.wheel));
      r.screen_moves.push_back(glm::length(f.screen - last.screen));
      r.mean_body_move += r.body_moves.back() / 60.0f;
      last = f;
    }
    return r;
  }
};

float min_of(const std::vector<float>& v) { return *std::min_element(v.begin(), v.end()); }
float max_of(const std::vector<float>& v) { return *std::max_element(v.begin(), v.end()); }

TEST(SmoothMotion, TheVehicleMovesOnInEveryDrawnFrame) {
  Drive smooth(true);
  ASSERT_NE(smooth.body, nullptr);
  ASSERT_NE(smooth.wheel, nullptr);
  const Drive::Run r = smooth.run60();
  ASSERT_GT(r.mean_body_move, 0.05f) << "the bus is not under way";  // 3 m/s and more
  // Every frame carries it on by about its speed times the frame time...
  EXPECT_GT(min_of(r.body_moves), 0.7f * r.mean_body_move);
  EXPECT_LT(max_of(r.body_moves), 1.3f * r.mean_body_move);
  EXPECT_GT(min_of(r.wheel_moves), 0.7f * r.mean_body_move);
  // ... and the camera keeps it still on screen: no frame jerks it.
  EXPECT_LT(max_of(r.screen_moves), 0.25f);

  // Drawn as the last step left it, the same drive stands still in some
  // frames while the camera moves on, and the bus jumps on screen.
  Drive stepped(false);
  const Drive::Run s = stepped.run60();
  EXPECT_LT(min_of(s.body_moves), 1e-6f);
  EXPECT_GT(max_of(s.screen_moves), 0.5f);

  // What is simulated does not depend on what is drawn.
  EXPECT_EQ(smooth.vehicle->position(), stepped.vehicle->position());
  EXPECT_EQ(smooth.vehicle->rotation(), stepped.vehicle->rotation());
  auto* a = smooth.vehicle->get<eng::Rigidbody>();
  auto* b = stepped.vehicle->get<eng::Rigidbody>();
  EXPECT_EQ(a->velocity(), b->velocity());
  EXPECT_EQ(a->angular_velocity(), b->angular_velocity());
}

}  // namespace
