// The first frame a window draws of a drive is one after its set-up: a scene
// that comes in at the end of a frame waits for the next frame's start phase
// (Runtime::awaiting_set_up, which the executable's window loop skips
// drawing on). Before it, the camera stands where the scene put it, far from
// the vehicle, and both steering toggles are off; after it, the camera is
// behind the vehicle on its start point and one toggle shows the stored
// steering.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "driving/car_controller.h"
#include "driving/ui_controller.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/render/gl_renderer.h"
#include "host/host.h"
#include "kit/camera/follow_camera.h"
#include "state/flags.h"
#include "state/keys.h"

namespace {

// What a picture of the drive would show now.
struct Shown {
  bool tilt_on = false, buttons_on = false;
  eng::vec3 eye{0};
  float camera_off = 0;  // metres between the drawn eye and where the follow camera puts it
};

Shown shown(eng::Runtime& rt) {
  Shown s;
  for (const driving::CarController* c : rt.find_all<driving::CarController>()) {
    s.tilt_on = s.tilt_on || (c->btnTilt && c->btnTilt->is_on());
    s.buttons_on = s.buttons_on || (c->btncntrl && c->btncntrl->is_on());
  }
  eng::Node* cam = rt.find("Main Camera");
  const auto* follow = cam ? cam->get<kit::FollowCamera>() : nullptr;
  s.eye = eng::frame_view(rt, 16.0f / 9.0f).eye;
  s.camera_off = follow && follow->target ? glm::length(s.eye - follow->desired_position()) : 1e9f;
  return s;
}

TEST(FirstFrame, ADriveIsFirstDrawnSetUp) {
  struct Row {
    const char* what;
    std::function<void(host::Host&)> leave;  // leaves the running scene for a new drive
  };
  const Row rows[] = {
      {"retry through the loading screen",
       [](host::Host& h) { h.runtime().find("UIManager")->get<driving::UIController>()->Retry(); }},
      {"a direct load", [](host::Host& h) { h.runtime().load_scene("GamePlay"); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    eng::Log::instance().set_echo(false);
    host::Host h;
    h.store().write(state::keys::kVehicle, 2);
    h.store().write(state::keys::kLevelNumber, 0);
    state::flags(h.runtime()).mode = "Free";
    ASSERT_TRUE(h.start("GamePlay"));
    h.run_frames(30);
    const eng::Scene* first = h.runtime().scene();
    r.leave(h);
    int waited = 0, drawn = 0;
    eng::vec3 eye_waiting{0};
    for (int i = 0; i < 600 && drawn < 3; ++i) {
      h.run_frames(1);
      if (h.runtime().scene() == first) continue;
      const Shown s = shown(h.runtime());
      if (h.runtime().awaiting_set_up()) {
        ++waited;
        // Not set up: this is the picture the window must not draw.
        EXPECT_FALSE(s.tilt_on || s.buttons_on);
        eye_waiting = s.eye;
        continue;
      }
      ++drawn;
      EXPECT_TRUE(s.buttons_on) << "drawn frame " << drawn;  // a fresh store steers with the buttons
      EXPECT_FALSE(s.tilt_on) << "drawn frame " << drawn;
      EXPECT_LT(s.camera_off, 0.5f) << "drawn frame " << drawn;
      if (drawn == 1) {
        EXPECT_GT(glm::length(s.eye - eye_waiting), 5.0f) << "the camera did not move at set-up";
      }
    }
    EXPECT_EQ(waited, 1) << "the new scene waits for its set-up exactly one frame";
    EXPECT_EQ(drawn, 3) << "the new drive never came in";
  }
}

}  // namespace
