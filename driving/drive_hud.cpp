/*
 * Fills the driving display from the game's state by polling it, rather than by being told of
 * changes. Each update first looks up the manager, vehicle and bay again where needed, then picks
 * the touch or keyboard layout, then writes the texts and the damage bar. The late update works
 * out the distance and direction to the bay from the parts found there. Display parts left unset
 * are skipped.
 */
#include "driving/drive_hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "driving/game_manager.h"
#include "driving/parking.h"
#include "driving/ui_controller.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/render/model.h"
#include "engine/store/settings_store.h"
#include "kit/vehicle/vehicle.h"
#include "state/keys.h"

namespace driving {

namespace {

// Whether this run of the game has seen a touch: from then on every drive
// shows the on-screen buttons. It lives as long as the runtime.
struct TouchSeen {
  bool seen = false;
};

// Compares the node's own flag, not its state in the hierarchy, so a part under a hidden parent is
// not set again every frame.
void set_active(eng::Node* n, bool on) {
  if (n && n->active_self() != on) n->set_active(on);
}

void set_text(eng::Text* t, const std::string& s) {
  if (t && t->text != s) t->text = s;
}

// The horizontal direction of v at length 1, or zero when v is almost vertical, which avoids
// dividing by a length near 0.
eng::vec3 flat(eng::vec3 v) {
  v.y = 0;
  const float len = glm::length(v);
  return len > 1e-4f ? v / len : eng::vec3(0);
}

const eng::vec4 kMeterLow{0.98f, 0.80f, 0.18f, 1.0f};
const eng::vec4 kMeterHigh{0.92f, 0.18f, 0.12f, 1.0f};
const eng::vec4 kGearColour{1, 1, 1, 1};
const eng::vec4 kReverseColour{1.0f, 0.55f, 0.2f, 1.0f};

}  // namespace

std::span<const eng::Operation> DriveHud::operations() const {
  static const eng::Operation ops[] = {eng::op<&DriveHud::TouchControls>("TouchControls")};
  return ops;
}

// Cuts to whole tenths instead of rounding, so no tenth shows before it has passed: 75.38 s gives
// 753 tenths, then 753 / 600 = 1, 75 % 60 = 15 and 753 % 10 = 3, shown as "1:15.3". Negative times
// show as "0:00.0".
std::string DriveHud::FormatDriveTime(float seconds) {
  const int tenths = static_cast<int>(std::floor(std::max(0.0f, seconds) * 10.0f));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d:%02d.%d", tenths / 600, tenths / 10 % 60, tenths % 10);
  return buf;
}

void DriveHud::on_start() {
  eng::Runtime& rt = runtime();
  // Set silently so that showing the stored choice does not run TouchControls, with its click and
  // its write.
  if (touchToggle) touchToggle->set_on_silently(state::keys::yes(rt.store().read(state::keys::kTouchControls)));
  find_parts();
  refresh_layout();
}

void DriveHud::find_parts() {
  eng::Runtime& rt = runtime();
  if (!gm_)
    if (eng::Node* n = rt.find("GameManager")) gm_ = n->get<gameManager>();
  if (!ui_)
    if (eng::Node* n = rt.find("UIManager")) ui_ = n->get<UIController>();
  if (!vehicle_ || !vehicle_->active_in_hierarchy()) {
    vehicle_ = rt.find_with_tag("Traffic");
    // Cleared along with the vehicle, so the speed and gear are never read from the previous one.
    physics_ = nullptr;
    if (vehicle_) {
      physics_ = vehicle_->get<kit::Vehicle>();
      if (!physics_) physics_ = vehicle_->get_in_children<kit::Vehicle>();
    }
  }
  // The bay of the level being driven: the one active parking zone.
  if (!bay_ || !bay_->node().active_in_hierarchy()) {
    const auto bays = rt.find_all<Parking>();
    bay_ = bays.empty() ? nullptr : bays.front();
  }
}

// Any one of three reasons brings up the touch buttons: a touch seen in this run, a phone, or the
// stored switch. A touch is remembered, so turning the switch off afterwards does not hide the
// buttons.
void DriveHud::refresh_layout() {
  eng::Runtime& rt = runtime();
  TouchSeen& touch = rt.game_state<TouchSeen>();
  if (!rt.input().touches().empty()) touch.seen = true;
  const bool want = touch.seen || rt.device().platform() == eng::Platform::Phone ||
                    state::keys::yes(rt.store().read(state::keys::kTouchControls));
  // layout_set_ forces the first pass through, when touch_layout_ does not yet describe what the
  // scene shows.
  if (layout_set_ && want == touch_layout_) return;
  layout_set_ = true;
  touch_layout_ = want;
  set_active(TouchButtons, want);
  set_active(KeyHint, !want);
}

void DriveHud::TouchControls() {
  if (ui_) ui_->ButtonClick();
  if (!touchToggle) return;
  // Must come before refresh_layout(), which reads this key back from the store.
  runtime().store().write(state::keys::kTouchControls, touchToggle->is_on() ? 1 : 0);
  refresh_layout();
}

void DriveHud::on_update() {
  find_parts();
  refresh_layout();

  if (LevelText) {
    const std::int32_t level = runtime().store().read(state::keys::kLevelNumber);
    const std::size_t count =
        gm_ && !gm_->Levels.empty() ? gm_->Levels.size() : static_cast<std::size_t>(state::keys::kLevelsPerType);
    // The stored level counts from 0, so 0 shows as "Level 1". Widening before the + 1 keeps the
    // largest 32-bit value from overflowing.
    set_text(LevelText, "Level " + std::to_string(static_cast<long long>(level) + 1) + " / " + std::to_string(count));
  }

  const float damage = ui_ ? ui_->BusDamage : 0.0f;
  // The bar stops at full once damage passes the limit, while the number beside it goes on rising.
  const float share = std::clamp(damage / UIController::kDamageLimit, 0.0f, 1.0f);
  if (DamageBar) {
    DamageBar->set_fill(share);
    DamageBar->color = glm::mix(kMeterLow, kMeterHigh, share);
  }
  const std::string damage_text = std::to_string(static_cast<int>(std::round(damage)));
  set_text(DamageValue, damage_text);

  if (physics_) {
    // The factor 3.6 turns m/s into km/h, and the sign is dropped: -5 m/s shows as 18, with the
    // gear text telling that it is reverse.
    const int kmh = static_cast<int>(std::round(std::abs(physics_->forward_speed()) * 3.6f));
    set_text(SpeedText, std::to_string(kmh));
    const int gear = physics_->gear();
    set_text(GearText, gear < 0 ? "R" : std::to_string(gear));
    if (GearText) GearText->color = gear < 0 ? kReverseColour : kGearColour;
  }

  const std::string damage_line =
      damage > 0 ? "Damage " + damage_text + " / " + std::to_string(static_cast<int>(UIController::kDamageLimit))
                 : "No damage";
  set_text(CrashDamage, damage_line);
  // Written on every update, whether or not the drive has ended, so the texts are current whenever
  // they are shown.
  if (gm_) {
    set_text(CompleteTime, "Time " + FormatDriveTime(gm_->drive_seconds()));
    set_text(CompleteDamage, damage_line);
    switch (gm_->failure()) {
      case gameManager::Failure::None: set_text(FailReason, ""); break;
      case gameManager::Failure::TimeRanOut: set_text(FailReason, kTimeRanOut); break;
      case gameManager::Failure::Wrecked: set_text(FailReason, kWrecked); break;
    }
  }
}

void DriveHud::on_late_update() {
  // A negative distance means that there is no guidance at present.
  bay_distance_ = -1.0f;
  // Once parked there is nowhere left to go.
  const bool guide =
      vehicle_ && bay_ && vehicle_->active_in_hierarchy() && bay_->node().active_in_hierarchy() && !bay_->isUp;
  set_active(BayGuide, guide);
  if (!guide) return;
  eng::vec3 to_bay = bay_->node().position() - vehicle_->position();
  // Height is left out: a bay 3 m across, 4 m along and 10 m up is 5 m away.
  to_bay.y = 0;
  bay_distance_ = glm::length(to_bay);
  // At the bay a direction means nothing: the arrow goes.
  const bool here = bay_distance_ < kHereDistance;
  set_text(BayDistance, here ? kHere : std::to_string(static_cast<int>(std::round(bay_distance_))) + " m");
  if (!BayArrow) return;
  set_active(&BayArrow->node(), !here);
  // Screen up, laid on the ground: where the camera looks, or (looking
  // straight down) the top of its picture.
  if (!eye_ || !eye_->active_in_hierarchy()) {
    const auto cameras = runtime().find_all<eng::Camera>();
    eye_ = cameras.empty() ? nullptr : &cameras.front()->node();
  }
  // Without an active camera the arrow is relative to the vehicle's own heading.
  const eng::Node* eye = eye_ ? eye_ : vehicle_;
  eng::vec3 ahead = eng::vec3(eye->forward().x, 0, eye->forward().z);
  // For a forward vector of length 1, below 0.2 means within about 11.5 degrees of straight up or
  // down, where its flat part is too short to give a steady direction.
  if (glm::length(ahead) < 0.2f) ahead = eye->up();
  ahead = flat(ahead);
  const eng::vec3 right(ahead.z, 0, -ahead.x);  // a quarter turn clockwise, seen from above
  // The angle is in radians, 0 straight ahead and positive to the right: with ahead (0, 0, 1),
  // right is (1, 0, 0), and a bay at (5, 0, 5) gives atan2(5, 5), or 45 degrees. With no usable
  // direction the last angle stays.
  if (bay_distance_ > 1e-3f && glm::length(ahead) > 0)
    BayArrow->angle = std::atan2(glm::dot(to_bay, right), glm::dot(to_bay, ahead));
}

}  // namespace driving
