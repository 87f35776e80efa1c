/*
 * Runs a showroom where paint schemes are browsed, bought with the stored cash and equipped.
 * arrayIndex is the shared state: Next and Previous move it, the buttons and price are then
 * refreshed for it, and buying and selecting act on it. The per-frame update follows the same
 * index, easing the rating bars and the camera towards the shown scheme. Ownership, the equipped
 * scheme and cash live in the settings store and are read again when needed, so writes must come
 * before the refresh that displays them.
 */
#include "frontend/store_manager.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/core/warn.h"
#include "engine/device/device.h"
#include "engine/store/settings_store.h"
#include "state/keys.h"
#include "state/saturate.h"

namespace frontend {

namespace k = state::keys;

namespace {
std::string missing(const char* op, const char* field) { return std::string(op) + ": " + field + " is not set"; }
}  // namespace

std::span<const eng::Operation> VehicleStore::operations() const {
  static const eng::Operation ops[] = {
      eng::op<&VehicleStore::Next>("Next"),
      eng::op<&VehicleStore::Previous>("Previous"),
      eng::op<&VehicleStore::Buy>("Buy"),
      eng::op<&VehicleStore::Yes>("Yes"),
      eng::op<&VehicleStore::No>("No"),
      eng::op<&VehicleStore::OKButton>("OKButton"),
      eng::op<&VehicleStore::Select>("Select"),
      eng::op<&VehicleStore::WatchVideo>("WatchVideo"),
      eng::op<&VehicleStore::adReward>("adReward"),
      eng::op<&VehicleStore::BtnSoundControl>("BtnSoundControl"),
  };
  return ops;
}

// Limiting t stops a long frame from overshooting the goal. From 0.2 to 0.8, t = 0.5 gives 0.5,
// and t = 1.5 gives 0.8, not 1.1.
float VehicleStore::lerp01(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

// --------------------------------------------------------------- helpers

bool VehicleStore::Click(const char* op) {
  // The store's click plays whatever the stored "Sound" switch holds.
  if (!BtnClickSound) {
    warn(*this, missing(op, "BtnClickSound"));
    return false;
  }
  // Callers treat a false result as a stop, so a store with no click source does not browse, buy
  // or equip.
  BtnClickSound->play();
  return true;
}

void VehicleStore::BtnSoundControl() { Click("BtnSoundControl"); }

bool VehicleStore::Set(const char* op, const char* field, eng::Node* n, bool on) {
  if (!n) {
    warn(*this, missing(op, field));
    return false;
  }
  n->set_active(on);
  return true;
}

bool VehicleStore::SetPlay(const char* op, bool on) {
  if (!Play) {
    warn(*this, missing(op, "Play"));
    return false;
  }
  // Play is a button component, so it is the node carrying it that gets switched.
  Play->node().set_active(on);
  return true;
}

bool VehicleStore::ShowCash(const char* op) {
  if (!totalCashText) {
    warn(*this, missing(op, "totalCashText"));
    return false;
  }
  // Reads the store each time instead of keeping a copy, so any change of cash must be written
  // before this call.
  totalCashText->text = std::to_string(runtime().store().read(k::kCash));
  return true;
}

bool VehicleStore::ShowPrice(const char* op, const SchemeRecord& r) {
  if (!PriceText) {
    warn(*this, missing(op, "PriceText"));
    return false;
  }
  PriceText->text = std::to_string(r.Price);
  return true;
}

// The checked way to the current record: null comes with a log line giving the index and the
// record count. on_update calls scheme directly, because it must not log every frame.
const SchemeRecord* VehicleStore::Shown(const char* op) {
  const SchemeRecord* r = scheme(arrayIndex);
  if (!r)
    warn(*this,
         std::string(op) + ": ModelSpecs has no scheme " + std::to_string(arrayIndex) + " (it holds " +
             std::to_string(scheme_count()) + ")");
  return r;
}

// Ownership is one stored switch per vehicle type and scheme index, so reordering a store's
// records would move purchases to other schemes.
bool VehicleStore::Owned(std::int32_t i) const {
  return k::yes(runtime().store().read(k::bought_key(kind_.vehicle, i)));
}

// Hides the arrow that would leave the range. With Items = 4, index 0 shows only next and index 3
// only previous; with a single scheme both are hidden.
bool VehicleStore::BrowseControls(const char* op) {
  return Set(op, "nextButton", nextButton, arrayIndex != Items - 1) &&
         Set(op, "previousButton", previousButton, arrayIndex != 0);
}

// --------------------------------------------------------------- enable and per frame

void VehicleStore::on_enable() {
  const char* op = "enable refresh";
  eng::Runtime& rt = runtime();
  eng::SettingsStore& store = rt.store();
  // Has to come before ShowCash below, or the text would show the old amount.
  if (kind_.editor_cash && rt.device().platform() == eng::Platform::WindowsEditor) store.write(k::kCash, kEditorCash);
  isVideo = false;
  rt.set_time_scale(1.0f);
  if (!ShowCash(op)) return;
  // The first scheme of every store is always owned.
  store.write(k::bought_key(kind_.vehicle, 0), 1);
  // Play starts hidden on every opening, even for the equipped scheme; Select on an owned scheme
  // brings it back.
  if (!SetPlay(op, false)) return;
  if (arrayIndex >= 0 && arrayIndex < Items) {
    const SchemeRecord* r = Shown(op);
    if (!r || !ShowPrice(op, *r)) return;
  }
  if (Owned(arrayIndex)) {
    if (!Set(op, "buyButton", buyButton, false) || !Set(op, "selectButton", selectButton, true)) return;
  }
  BrowseControls(op);
}

void VehicleStore::on_update() {
  // A missing bar, record or camera stops the easing of this frame; it is
  // reported once, not every frame.
  const float dt = runtime().delta_time();
  const SchemeRecord* r = scheme(arrayIndex);
  auto stop = [&](const std::string& what) {
    // The flag is not cleared again in this class, so one line is logged over the component's
    // life, even if a different part is missing later.
    if (!easing_warned_) warn(*this, "easing: " + what);
    easing_warned_ = true;
  };
  if (!r) return stop("ModelSpecs has no scheme " + std::to_string(arrayIndex));
  // The order must match specsSlider: bar 0 RPM, bar 1 speed, bar 2 stability.
  const float ratings[3] = {r->EngineRPM, r->Speed, r->Stability};
  for (std::size_t b = 0; b < 3; ++b) {
    if (b >= specsSlider.size() || !specsSlider[b]) return stop("specsSlider[" + std::to_string(b) + "] is not set");
    eng::FillImage& bar = *specsSlider[b];
    // Ratings run to 100 and fills to 1, so a rating of 80 aims at 0.8. Each frame closes a share
    // dt of the gap: from 0.3 with dt = 0.02 the fill moves to 0.31.
    bar.set_fill(lerp01(bar.fill(), ratings[b] / 100.0f, dt));
  }
  if (!StoreCamera) return stop("StoreCamera is not set");
  eng::Node& cam = StoreCamera->node();
  // The goal lies behind the model along the camera's own view direction, then shifted by the
  // offset. For a model at the origin and a forward of (0, 0, 1), the default offset gives (0, 1,
  // -15).
  const eng::vec3 target = r->itemPos - kCameraDistance * cam.forward() + cameraOffset;
  const eng::vec3 from = cam.position();
  // At dt = 0.02 the camera covers a tenth of the remaining way; from dt = 0.2 upwards it arrives
  // in one frame.
  const float t = dt * kCameraRate;
  cam.set_position({lerp01(from.x, target.x, t), lerp01(from.y, target.y, t), lerp01(from.z, target.z, t)});
}

// --------------------------------------------------------------- browsing

void VehicleStore::SchemeRefresh(const char* op) {
  const bool owned = Owned(arrayIndex);
  const SchemeRecord* r = Shown(op);
  if (!r || !ShowPrice(op, *r)) return;
  if (owned) {
    const std::int32_t equipped = runtime().store().read(k::equipped_key(kind_.vehicle));
    if (!Set(op, "buyButton", buyButton, false) || !Set(op, "selectButton", selectButton, true)) return;
    // Owned but not equipped: Play is hidden until this scheme is selected too.
    if (equipped != arrayIndex) {
      if (!Set(op, "selectedButton", selectedButton, false)) return;
      SetPlay(op, false);
    }
    return;
  }
  if (!Set(op, "buyButton", buyButton, true) || !Set(op, "selectButton", selectButton, false) ||
      !Set(op, "selectedButton", selectedButton, false))
    return;
  SetPlay(op, false);
}

void VehicleStore::Next() {
  const char* op = "Next";
  if (!Click(op)) return;
  eng::log("Next");
  // At the last scheme the click still sounds, but the index and the price stay as they are.
  if (arrayIndex < Items - 1) {
    ++arrayIndex;
    SchemeRefresh(op);
  }
  BrowseControls(op);
}

void VehicleStore::Previous() {
  const char* op = "Previous";
  if (!Click(op)) return;
  if (arrayIndex > 0) {
    --arrayIndex;
    SchemeRefresh(op);
  }
  BrowseControls(op);
}

// --------------------------------------------------------------- buying and equipping

void VehicleStore::Buy() {
  const char* op = "Buy";
  if (!Click(op)) return;
  const SchemeRecord* r = Shown(op);
  if (!r) return;
  // Exact cash is enough: 500 against a price of 500 opens the confirmation. Nothing is spent
  // until Yes.
  if (runtime().store().read(k::kCash) >= r->Price) Set(op, "ConfirmBuy", ConfirmBuy, true);
  else Set(op, "NECMessage", NECMessage, true);
}

void VehicleStore::Yes() {
  const char* op = "Yes";
  if (!Click(op)) return;
  const SchemeRecord* r = Shown(op);
  if (!r || !ShowPrice(op, *r)) return;
  eng::SettingsStore& store = runtime().store();
  store.write(k::bought_key(kind_.vehicle, arrayIndex), 1);
  // Cash of 1500 and a price of 600 leave 900, written before ShowCash reads it back.
  store.write(k::kCash, state::sat_sub(store.read(k::kCash), r->Price));
  if (!ShowCash(op)) return;
  if (!Set(op, "buyButton", buyButton, false) || !Set(op, "selectButton", selectButton, true) ||
      !Set(op, "selectedButton", selectedButton, false))
    return;
  Set(op, "ConfirmBuy", ConfirmBuy, false);
}

void VehicleStore::No() {
  if (!Click("No")) return;
  Set("No", "ConfirmBuy", ConfirmBuy, false);
}

void VehicleStore::OKButton() {
  if (!Click("OKButton")) return;
  Set("OKButton", "NECMessage", NECMessage, false);
}

void VehicleStore::Select() {
  const char* op = "Select";
  if (!Click(op)) return;
  // Only an owned scheme is stored as equipped and brings up Play.
  if (Owned(arrayIndex)) {
    runtime().store().write(k::equipped_key(kind_.vehicle), arrayIndex);
    if (!SetPlay(op, true)) return;
  }
  if (!Set(op, "buyButton", buyButton, false) || !Set(op, "selectButton", selectButton, false)) return;
  Set(op, "selectedButton", selectedButton, true);
}

void VehicleStore::WatchVideo() {}

// Pays out the reward: 900 becomes 1900. The cash is stored first, so a missing text or button
// afterwards does not lose it.
void VehicleStore::adReward() {
  const char* op = "adReward";
  eng::SettingsStore& store = runtime().store();
  store.write(k::kCash, state::sat_add(store.read(k::kCash), kReward));
  if (!ShowCash(op)) return;
  if (!Set(op, "videoButton", videoButton, false)) return;
  isVideo = false;
}

}  // namespace frontend
