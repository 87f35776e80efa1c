/*
 * Merges scripted input and on-screen button presses into the values a vehicle reads. on_update
 * rebuilds the touched flags from the pointer and touches on every call, whereas scripted holds
 * and analogue values stay until they are changed or release() clears them. The two are stored
 * apart, so lifting a finger never cancels a scripted hold.
 */
#include "kit/vehicle/driving_controls.h"

#include <algorithm>

#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/widgets.h"

namespace kit {

namespace {
std::size_t idx(DrivingControls::Control c) { return static_cast<std::size_t>(c); }
}  // namespace

void DrivingControls::set_held(Control c, bool on) { scripted_[idx(c)] = on; }

void DrivingControls::drive(float throttle, float steer, float brake) {
  drive_throttle_ = std::clamp(throttle, 0.0f, 1.0f);
  drive_steer_ = std::clamp(steer, -1.0f, 1.0f);
  drive_brake_ = std::clamp(brake, 0.0f, 1.0f);
}

void DrivingControls::release() {
  scripted_.fill(false);
  drive_throttle_ = drive_steer_ = drive_brake_ = 0;
}

bool DrivingControls::held(Control c) const { return scripted_[idx(c)] || touched_[idx(c)]; }

// A held button means full throttle whatever drive() set; the analogue value counts only while the
// button is up.
float DrivingControls::throttle() const { return held(Control::Accelerate) ? 1.0f : drive_throttle_; }
float DrivingControls::brake() const { return held(Control::Brake) ? 1.0f : drive_brake_; }
float DrivingControls::steer() const {
  // Left and right held together cancel out, leaving the analogue value. Right held with
  // drive_steer_ at -0.4 gives 0.6.
  const float buttons = (held(Control::Right) ? 1.0f : 0.0f) - (held(Control::Left) ? 1.0f : 0.0f);
  return std::clamp(buttons + drive_steer_, -1.0f, 1.0f);
}

eng::Widget* DrivingControls::widget(Control c) const {
  switch (c) {
    case Control::Accelerate: return accelerate;
    case Control::Brake: return brake_button;
    case Control::Left: return left;
    case Control::Right: return right;
    case Control::Handbrake: return handbrake;
    case Control::Boost: return boost;
  }
  return nullptr;
}

void DrivingControls::on_update() {
  const eng::InputState& in = runtime().input();
  const eng::vec2 size = canvas.x > 0 && canvas.y > 0 ? canvas : in.canvas();
  for (int i = 0; i < kControls; ++i) {
    const auto c = static_cast<Control>(i);
    eng::Widget* w = widget(c);
    bool on = false;
    // A missing, hidden or disabled button falls through with on still false, so hiding the
    // controls mid-press releases them at the next update.
    if (w && w->active_and_enabled()) {
      const eng::vec4 r = w->screen_rect(size);
      auto inside = [&](const eng::vec2& p) { return p.x >= r.x && p.x <= r.z && p.y >= r.y && p.y <= r.w; };
      on = in.pointer_held() && inside(in.pointer());
      for (const eng::Touch& t : in.touches())
        if (!t.ended && inside(t.position)) on = true;
    }
    touched_[idx(c)] = on;
  }
}

}  // namespace kit
