// On-screen driving controls: a button is held while the pointer is down on
// it or a touch lies on it; scripts add analogue values; hidden buttons
// hold nothing.
#include <gtest/gtest.h>

#include "engine/ui/widgets.h"
#include "vehicle_fixture.h"

namespace {

using Control = kit::DrivingControls::Control;

// A scene with just two of the controls wired, left and accelerate. The pointers are filled while
// the scene loads, so they are usable as soon as the constructor returns.
struct ControlsYard : physics_fixture::PhysicsWorld {
  kit::DrivingControls* dc = nullptr;
  eng::Button* gas = nullptr;
  eng::Button* left = nullptr;
  ControlsYard() {
    load("Controls", [&](eng::Scene& s) {
      auto& root = s.create("CarControls");
      dc = &root.add<kit::DrivingControls>();
      auto place = [&](const char* name, float x0, float x1) {
        auto& b = root.add_child(name).add<eng::Button>();
        // Equal anchors give a fixed size, here 150 by 150, whatever the screen. Offsets grow
        // downwards from the bottom edge, so -200 to -50 lies above it; on a screen 720 high that
        // is y 520 to 670, which holds the test points at y 600.
        b.rect.anchor_min = b.rect.anchor_max = eng::vec2(0, 1);  // bottom left corner
        b.rect.offset_min = {x0, -200.0f};
        b.rect.offset_max = {x1, -50.0f};
        return &b;
      };
      left = place("Left", 20.0f, 170.0f);
      gas = place("Accelerate", 1000.0f, 1150.0f);
      dc->left = left;
      dc->accelerate = gas;
    });
  }
};

TEST(DrivingControls, PointerAndTouchesHoldTheButtonsUnderThem) {
  struct Row {
    const char* what;
    eng::vec2 at;
    bool pointer_down;
    bool touch;
    float throttle, steer;
  };
  const Row rows[] = {
      {"pointer on accelerate", {1075, 600}, true, false, 1.0f, 0.0f},
      {"pointer up over it", {1075, 600}, false, false, 0.0f, 0.0f},
      {"pointer down elsewhere", {640, 300}, true, false, 0.0f, 0.0f},
      {"touch on left", {95, 600}, false, true, 0.0f, -1.0f},
  };
  for (const Row& r : rows) {
    // A new yard for each row, so a pointer or touch held in one row cannot leak into the next.
    ControlsYard y;
    y.input.set_pointer(r.at);
    if (r.pointer_down) y.input.pointer_down();
    if (r.touch) y.input.set_touches({eng::Touch{1, r.at, true, false}});
    y.rt->frame(1.0 / 60.0);
    EXPECT_EQ(y.dc->throttle(), r.throttle) << r.what;
    EXPECT_EQ(y.dc->steer(), r.steer) << r.what;
  }
}

TEST(DrivingControls, ScriptsAddToThePointerAndHiddenButtonsHoldNothing) {
  ControlsYard y;
  y.dc->drive(0.4f, 0.5f, 2.0f);  // brake is clamped
  y.rt->frame(1.0 / 60.0);
  EXPECT_EQ(y.dc->throttle(), 0.4f);
  EXPECT_EQ(y.dc->brake(), 1.0f);
  EXPECT_EQ(y.dc->steer(), 0.5f);
  // A held left button adds -1 to the scripted 0.5, giving -0.5, and it counts at once, without a
  // frame in between.
  y.dc->set_held(Control::Left, true);
  EXPECT_EQ(y.dc->steer(), -0.5f);
  // Must clear both the script's value and the held button: keeping either would leave 0.5 or -1.
  y.dc->release();
  EXPECT_EQ(y.dc->steer(), 0.0f);

  y.input.set_pointer({1075, 600});
  y.input.pointer_down();
  // The pointer is down where it gave full throttle in the test above, so the zero comes from
  // hiding the button.
  y.gas->node().set_active(false);
  y.rt->frame(1.0 / 60.0);
  EXPECT_EQ(y.dc->throttle(), 0.0f);
}

}  // namespace
