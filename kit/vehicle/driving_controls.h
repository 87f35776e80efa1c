#pragma once
// DrivingControls: the state of the scene's on-screen driving buttons
// (accelerate, brake, left, right, handbrake, boost). The scene puts it on the
// root of its on-screen controls; a vehicle connects to it when it starts if
// its find-controls setting is on.
//
// A button counts as held while the pointer is down on it or a touch lies on
// it. Scripts and tests hold buttons with set_held(), or drive with analogue
// values through drive(); both add to what the pointer holds.
#include <array>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {
class Widget;
}

namespace kit {

class DrivingControls : public eng::Component {
 public:
  enum class Control { Accelerate, Brake, Left, Right, Handbrake, Boost };
  static constexpr int kControls = 6;

  // The button widgets (any may be null; boost is optional).
  eng::Widget* accelerate = nullptr;
  eng::Widget* brake_button = nullptr;
  eng::Widget* left = nullptr;
  eng::Widget* right = nullptr;
  eng::Widget* handbrake = nullptr;
  eng::Widget* boost = nullptr;
  // Pixel size the pointer and touches are measured in; zero means the
  // input's canvas (the window's current one), so a resized or
  // fullscreen window still hits the buttons.
  eng::vec2 canvas{0.0f, 0.0f};

  // --- for scripts (the scenario runner's "drive THROTTLE STEER [BRAKE]")
  void set_held(Control c, bool held);
  // Throttle and brake 0..1, steer -1 (left) .. 1 (right); values outside are clamped.
  void drive(float throttle, float steer, float brake = 0.0f);
  void release();  // nothing scripted is held any more

  // --- read by the vehicle: pointer, touches and scripts together
  bool held(Control c) const;
  float throttle() const;  // 0..1
  float brake() const;  // 0..1
  float steer() const;  // -1..1
  bool handbrake_held() const { return held(Control::Handbrake); }
  bool boost_held() const { return held(Control::Boost); }

  void on_update() override;

 private:
  eng::Widget* widget(Control c) const;
  std::array<bool, kControls> scripted_{};
  std::array<bool, kControls> touched_{};
  float drive_throttle_ = 0, drive_steer_ = 0, drive_brake_ = 0;
};

}  // namespace kit
