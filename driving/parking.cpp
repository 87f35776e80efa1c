/*
 * Turns the vehicle's stay in the bay into a completed level. Physics steps in `on_trigger_stay`
 * use up the hold time, and when it is gone `isUp` closes the bay and `PositionSet` starts. That
 * sequence raises the shared flags which `gameManager` polls every frame. Separately, `on_update`
 * only colours the outline.
 */
#include "driving/parking.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/core/warn.h"
#include "engine/physics/collider.h"
#include "engine/render/model.h"
#include "state/flags.h"

namespace driving {

namespace {
void set_active(eng::Node* n, bool on) {
  if (n) n->set_active(on);
}
void show_text(eng::Text* t, bool on) {
  if (t) t->node().set_active(on);
}
}  // namespace

void Parking::on_start() {
  // Missing display pieces are skipped one by one: the bay must still work.
  set_active(Slider, false);
  set_active(CarControls, true);
  show_text(ParkingText, false);
  show_text(CountDownText, false);
  isUp = false;
  sec = kHoldSeconds;
  state::flags(runtime()).isComplete = false;
}

void Parking::on_update() {
  if (!Outline) return;
  // The cached node is looked up again once it is inactive, so the glow follows whichever vehicle
  // is in use.
  if (!vehicle_ || !vehicle_->active_in_hierarchy()) vehicle_ = runtime().find_with_tag("Traffic");
  glow_ = 0.0f;
  if (vehicle_) {
    eng::vec3 d = vehicle_->position() - node().position();
    // Height is dropped, so only ground distance counts. At 24.5 m the glow is (45 - 24.5) / 41 =
    // 0.5; from 45 m outwards it is 0, within 4 m it is 1.
    d.y = 0;
    glow_ = std::clamp((kOutlineFar - glm::length(d)) / (kOutlineFar - kOutlineNear), 0.0f, 1.0f);
  }
  Outline->color = isUp ? kOutlineParked : glm::mix(kOutlineDim, kOutlineBright, glow_);
}

void Parking::on_trigger_stay(eng::Collider& other) {
  if (other.node().tag() != "Player" || isUp) return;
  const float step = runtime().fixed_delta();

  if (ParkingTimeSlider && ParkingTimeSlider->value() <= kSliderLimit && !state::flags(runtime()).isParked) {
    set_active(Slider, true);
    ParkingTimeSlider->set_value(ParkingTimeSlider->value() + step);
    if (CountDownText) {
      CountDownText->node().set_active(true);
      CountDownText->text = std::to_string(static_cast<int>(std::trunc(ParkingTimeSlider->value())));
    }
  }

  // `sec` is not reset when the vehicle leaves, which is why separate visits add up.
  sec -= step;
  if (sec <= 0.0f) {
    isUp = true;
    set_active(CarControls, false);
    start_sequence(PositionSet());
    eng::log("Trigger Enter");
    show_text(CountDownText, false);
  }
}

eng::Sequence Parking::PositionSet() {
  co_await eng::wait_seconds(kCompleteDelay);
  set_active(Slider, false);
  show_text(ParkingText, true);
  state::Flags& f = state::flags(runtime());
  // `isPause` halts the clock and the drive time in `gameManager`.
  f.isPause = true;
  if (eng::Node* gm = runtime().find("GameManager")) {
    runtime().send(*gm, "CalculateScore", eng::Arg{std::int32_t{kReward}});
  } else {
    warn(*this, "no object named \"GameManager\"; the reward is not paid");
  }
  f.isComplete = true;
}

}  // namespace driving
