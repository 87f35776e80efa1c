/*
 * Checks that the chosen steering mode, tilt or on-screen buttons, is stored, applied to the
 * vehicle and shown by the two toggles. The shared scene is configured through its two bool fields
 * and the store, then loaded, which also runs the frame after which set-up can be checked. Tests
 * then either call a handler directly, having put its toggle in the matching state first, or let a
 * simulated player change reach the handler through a binding.
 */
#include "driving/car_controller.h"

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "fixture.h"
#include "kit/vehicle/vehicle.h"
#include "state/keys.h"

namespace {

using driving::CarController;
using drive_fixture::World;
namespace keys = state::keys;

// Kept apart from the test fixture so that the table test can make a fresh world for each row.
struct SteeringScene {
  World w;
  CarController* cc = nullptr;
  kit::Vehicle* vehicle = nullptr;
  eng::Toggle *tilt = nullptr, *buttons = nullptr;
  eng::AudioSource* click = nullptr;
  bool with_vehicle = true;
  bool bind_toggles = false;

  void load() {
    w.load("GamePlay", [this](eng::Scene& s) {
      if (with_vehicle) {
        eng::Node& car = s.create("Car");
        car.set_tag("Traffic");
        vehicle = &car.add_child("Body").add<kit::Vehicle>();
      }
      eng::Node& ui = s.create("Steering");
      cc = &ui.add<CarController>();
      click = &ui.add<eng::AudioSource>();
      // 22050 samples at a rate of 22050 make one second of silence, long enough for is_playing()
      // to be seen right after a click.
      click->clip = std::make_shared<eng::AudioClip>(eng::AudioClip{"click", 22050, std::vector<float>(22050, 0.0f)});
      tilt = &ui.add_child("Tilt").add<eng::Toggle>();
      buttons = &ui.add_child("Buttons").add<eng::Toggle>();
      cc->btnTilt = tilt;
      cc->btncntrl = buttons;
      if (bind_toggles) {
        tilt->on_change.push_back(eng::Binding{cc, "tilt", {}});
        buttons->on_change.push_back(eng::Binding{cc, "ButtonCarCtrl", {}});
      }
    });
    w.frames(1);
  }
};

struct SteeringTest : ::testing::Test, SteeringScene {};

TEST_F(SteeringTest, SetUpShowsAndAppliesTheStoredMode) {
  struct Case {
    int tilt, btn;  // stored before
    bool tilt_on;  // toggles after set-up
    int btn_after;  // "Btn_controls" after set-up
  };
  const Case cases[] = {
      {0, 0, false, 1},  // fresh install: on-screen buttons
      {1, 0, true, 0},
      {0, 1, false, 1},
      {1, 1, true, 1},  // both 1: tilt wins
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tilt) + "/" + std::to_string(c.btn));
    SteeringScene s;
    // Both keys must be in the store before load(), because set-up picks the mode from them.
    s.w.store.write(keys::kTilt, c.tilt);
    s.w.store.write(keys::kBtnControls, c.btn);
    s.load();
    EXPECT_EQ(s.tilt->is_on(), c.tilt_on);
    EXPECT_EQ(s.buttons->is_on(), !c.tilt_on);
    EXPECT_EQ(s.w.store.read(keys::kTilt), c.tilt);
    EXPECT_EQ(s.w.store.read(keys::kBtnControls), c.btn_after);
    EXPECT_EQ(s.cc->CarControllerScript, s.vehicle);
    EXPECT_EQ(s.vehicle->steer_by_tilt, c.tilt_on);
    EXPECT_EQ(s.vehicle->find_controls, !c.tilt_on);
    EXPECT_EQ(s.cc->ClickSound, s.click);
    EXPECT_FALSE(s.click->is_playing());  // set-up clicks nothing
  }
}

TEST_F(SteeringTest, ChoosingTiltThenButtonsStoresTheModeAndSwapsTheInteractableToggle) {
  w.store.write(keys::kSound, 1);
  load();
  // tilt() changes the mode only while its own toggle is on, so the toggle is switched first, as a
  // real change would have done.
  tilt->set_on_silently(true);
  cc->tilt();
  EXPECT_TRUE(click->is_playing());
  EXPECT_EQ(w.store.read(keys::kTilt), 1);
  EXPECT_EQ(w.store.read(keys::kBtnControls), 0);
  EXPECT_TRUE(vehicle->steer_by_tilt);
  EXPECT_FALSE(vehicle->find_controls);
  EXPECT_FALSE(buttons->is_on());
  EXPECT_FALSE(tilt->interactable);
  EXPECT_TRUE(buttons->interactable);

  buttons->set_on_silently(true);
  cc->ButtonCarCtrl();
  EXPECT_EQ(w.store.read(keys::kTilt), 0);
  EXPECT_EQ(w.store.read(keys::kBtnControls), 1);
  EXPECT_FALSE(vehicle->steer_by_tilt);
  EXPECT_TRUE(vehicle->find_controls);
  EXPECT_FALSE(tilt->is_on());
  EXPECT_TRUE(tilt->interactable);
  EXPECT_FALSE(buttons->interactable);
}

TEST_F(SteeringTest, AHandlerWhoseToggleIsOffOnlyClicks) {
  load();
  w.store.write(keys::kSound, 0);
  const bool tilt_before = vehicle->steer_by_tilt;
  tilt->set_on_silently(false);
  cc->tilt();
  EXPECT_EQ(w.store.read(keys::kTilt), 0);
  EXPECT_EQ(vehicle->steer_by_tilt, tilt_before);
  EXPECT_FALSE(click->is_playing());  // "Sound" off: not even the click
}

TEST_F(SteeringTest, BoundToValueChangesThePlayerSwitchesModes) {
  bind_toggles = true;
  load();
  ASSERT_TRUE(buttons->is_on());
  // Makes the player's change possible whatever set-up left; the stored 1 can then only come
  // through the binding, since no handler is called here.
  tilt->interactable = true;
  EXPECT_TRUE(tilt->player_set(true));
  EXPECT_EQ(w.store.read(keys::kTilt), 1);
  EXPECT_FALSE(buttons->is_on());
  EXPECT_TRUE(vehicle->steer_by_tilt);
  EXPECT_FALSE(tilt->player_set(false));  // the current mode's toggle is locked
}

TEST_F(SteeringTest, WithoutAVehicleTheChoiceIsStoredButNothingElseChanges) {
  // Must be cleared before load(), which is what builds the car; vehicle then stays null.
  with_vehicle = false;
  load();
  EXPECT_EQ(cc->CarControllerScript, nullptr);
  EXPECT_GE(drive_fixture::log_count("no vehicle component"), 1u);
  tilt->set_on_silently(true);
  cc->tilt();
  EXPECT_EQ(w.store.read(keys::kTilt), 1);
  EXPECT_EQ(w.store.read(keys::kBtnControls), 0);
  EXPECT_TRUE(buttons->is_on());  // step 5 not reached
  // Still unlocked: the missing vehicle ends the handler after the store is written and before the
  // toggles swap.
  EXPECT_TRUE(tilt->interactable);
}

}  // namespace
