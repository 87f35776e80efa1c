#pragma once
// The small components the machine scenes are built with besides the
// controllers: the selector's further buttons, the way back to the selector,
// on-screen controls held down, gamepad levers, the orbiting camera and the
// crane's hook tackle.
#include <array>
#include <span>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/widgets.h"

namespace eng {
class Node;
class Slider;
struct GamepadState;
}  // namespace eng

namespace machines {

class testing;

// The selector's buttons for the machine scenes its MainController has no
// operation for; Escape in the selector quits the game.
class MoreMachines : public eng::Component {
 public:
  void DumperControls();
  void CarrierControls();
  void LoaderControls();
  void on_update() override;
  std::span<const eng::Operation> operations() const override;
};

// In every machine scene: Escape, and the scene's Back button where its
// controller has no MainMenu, load the selector "Main".
class YardReturn : public eng::Component {
 public:
  void Back();
  void on_update() override;
  std::span<const eng::Operation> operations() const override;
};

// Makes its button a control held down: while the pointer is pressed on it
// or a touch lies on it, `on_press` has been called (once, when it went
// down) and `on_release` is called when it comes up.
class HoldControl : public eng::Component {
 public:
  std::vector<eng::Binding> on_press, on_release;
  bool held() const { return held_; }
  void on_update() override;
  void on_disable() override;

 private:
  bool held_ = false;
};

// Works the scene's lever sliders from a gamepad: each lever follows one
// stick axis, the triggers or the d-pad. Deflected,
// the lever goes into the band of that direction; let go, it returns to the
// middle. A lever the pad has not touched keeps what the pointer gave it.
class LeverPad : public eng::Component {
 public:
  enum class Source { LeftStickY, LeftStickX, Triggers, DpadY };
  struct Lever {
    eng::Slider* slider = nullptr;
    Source source = Source::LeftStickY;
  };
  std::vector<Lever> levers;
  // For the loader arm worked by keys and held controls: the left stick turns
  // its base through right()/left() and the d-pad or the stick's Y works its
  // arm as the arrow keys do.
  testing* arm = nullptr;

  void on_update() override;

  // -1 (lower band), 0 (middle) or +1 (upper band) that a source asks for now.
  static int direction(const eng::GamepadState& pad, Source s);

 private:
  std::vector<int> last_;
  int arm_x_ = 0, arm_y_ = 0;
};

// A camera orbiting a point of the machine: dragging the pointer (or one
// finger) over the scene, away from the controls, or the right stick turns
// it around; its pitch stays between 5 and 80 degrees.
class OrbitCamera : public eng::Component {
 public:
  eng::vec3 target{0, 1.5f, 0};
  float distance = 12.0f;
  float yaw = 30.0f;  // degrees about the vertical, 0 looking towards -Z
  float pitch = 20.0f;  // degrees above the horizon
  // The camera looks at a point this far (scene units) to the right of the
  // target, so the target stands left of the picture's centre, clear of the
  // levers on the right of the screen.
  float shift = 0.0f;
  float degrees_per_pixel = 0.3f;
  float stick_degrees_per_second = 90.0f;

  void on_start() override;
  void on_late_update() override;
  void place();

 private:
  bool dragging_ = false;
  eng::vec2 last_{0};
};

// The crane's hook tackle, on the node the hook hangs from: keeps that node
// at the boom tip, hangs the released hook from the tip on its joint (paying
// the cable out under the hook's weight down to the length that keeps the
// load just above the ground), and draws the cable.
class HookTackle : public eng::Component {
 public:
  eng::Node* tip = nullptr;  // the boom tip
  eng::Node* hook = nullptr;  // the hook's body (with its PointJoint)
  eng::Node* cable = nullptr;  // a unit-length cable mesh along its Y, scaled to length
  float ground_clearance = 1.6f;  // from the hook's origin down to the load's bottom, and a little more
  float pay_out_speed = 1.5f;  // units per second of game time

  void on_late_update() override;
};

}  // namespace machines
