/*
 * Keeps a pair of toggles, two stored keys and the vehicle's steering flags agreed on one steering
 * mode. At the start of a drive the stored keys decide, and the toggles and the vehicle follow
 * them. Later a toggle's handler decides: it writes the keys, then the vehicle, then switches the
 * other toggle off.
 */
#include "driving/car_controller.h"

#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/core/warn.h"
#include "engine/store/settings_store.h"
#include "kit/vehicle/vehicle.h"
#include "state/keys.h"

namespace driving {

std::span<const eng::Operation> CarController::operations() const {
  static const eng::Operation ops[] = {
      eng::op<&CarController::tilt>("tilt"),
      eng::op<&CarController::ButtonCarCtrl>("ButtonCarCtrl"),
      eng::op<&CarController::ButtonClick>("ButtonClick"),
  };
  return ops;
}

namespace {
void show(eng::Toggle* t, bool on) {
  // Silently: set-up shows the mode and applies it to the vehicle itself, so
  // the bound handlers (and their clicks) do not run at the start of a drive.
  if (t) t->set_on_silently(on);
}
}  // namespace

void CarController::on_start() {
  eng::Runtime& rt = runtime();
  eng::SettingsStore& store = rt.store();
  ClickSound = node().get<eng::AudioSource>();

  if (store.read(state::keys::kBtnControls) == 0 && store.read(state::keys::kTilt) == 0) {
    store.write(state::keys::kBtnControls, 1);  // fresh install: on-screen buttons
    show(btnTilt, false);
    show(btncntrl, true);
  }
  // Stays empty when neither key is on; the vehicle then keeps the settings it came with. Tilt is
  // tested first, so it wins if both keys are on.
  std::optional<bool> stored_tilt;
  if (state::keys::yes(store.read(state::keys::kTilt))) {
    show(btnTilt, true);
    show(btncntrl, false);
    stored_tilt = true;
  } else if (state::keys::yes(store.read(state::keys::kBtnControls))) {
    show(btnTilt, false);
    show(btncntrl, true);
    stored_tilt = false;
  }

  // A vehicle assigned beforehand stays in use when this search finds none.
  if (eng::Node* traffic = rt.find_with_tag("Traffic")) {
    if (auto* v = traffic->get_in_children<kit::Vehicle>()) CarControllerScript = v;
  }
  if (!CarControllerScript) return warn(*this, "no vehicle component on an active object tagged \"Traffic\"");
  // The stored mode reaches the vehicle from the first frame of the drive,
  // whatever the toggles' bindings in the scene.
  if (stored_tilt) ApplyMode(*stored_tilt);
}

// Needs CarControllerScript to be set; each caller checks it first.
void CarController::ApplyMode(bool tilt_mode) {
  CarControllerScript->steer_by_tilt = tilt_mode;
  CarControllerScript->find_controls = !tilt_mode;
}

void CarController::ButtonClick() {
  if (!state::keys::yes(runtime().store().read(state::keys::kSound))) return;
  if (!ClickSound) return warn(*this, "no click sound");
  ClickSound->play();
}

void CarController::tilt() {
  ButtonClick();
  // Only switching on counts: with the toggle off the call ends here, after the click, and stores
  // nothing.
  if (!btnTilt || !btnTilt->is_on()) return;
  eng::SettingsStore& store = runtime().store();
  // Stored before the vehicle check, so the choice is kept even when there is no vehicle to apply
  // it to.
  store.write(state::keys::kTilt, 1);
  store.write(state::keys::kBtnControls, 0);
  if (!CarControllerScript) return warn(*this, "no vehicle; tilt steering stored only");
  ApplyMode(true);
  if (!btncntrl) return warn(*this, "btncntrl is not set");
  // Not silent: if this toggle is bound to ButtonCarCtrl, that nested call stops at its own
  // is_on() check and cannot undo the keys just written.
  btncntrl->set_on(false);
  if (state::keys::yes(store.read(state::keys::kTilt)) && store.read(state::keys::kBtnControls) == 0) {
    // The chosen toggle is locked and the other one opened, so the way to leave a mode is to pick
    // the other.
    btnTilt->interactable = false;
    btncntrl->interactable = true;
  }
}

void CarController::ButtonCarCtrl() {
  ButtonClick();
  if (!btncntrl || !btncntrl->is_on()) return;
  eng::SettingsStore& store = runtime().store();
  store.write(state::keys::kBtnControls, 1);
  store.write(state::keys::kTilt, 0);
  if (!CarControllerScript) return warn(*this, "no vehicle; button steering stored only");
  ApplyMode(false);
  if (!btnTilt) return warn(*this, "btnTilt is not set");
  btnTilt->set_on(false);
  if (state::keys::yes(store.read(state::keys::kBtnControls)) && store.read(state::keys::kTilt) == 0) {
    btncntrl->interactable = false;
    btnTilt->interactable = true;
  }
}

}  // namespace driving
