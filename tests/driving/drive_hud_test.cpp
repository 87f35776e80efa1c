// The drive's displays in the real driving scene: the arrow turns towards
// the bay as the camera sees it, the controls show for touch or as a key
// card, the meters and the panel lines follow the drive, the bay's outline
// brightens as the vehicle nears it, and every widget of the drive stays
// inside the window, clear of the others, at any window shape.
#include "driving/drive_hud.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "driving/game_manager.h"
#include "driving/parking.h"
#include "driving/ui_controller.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/model.h"
#include "engine/ui/ui_layout.h"
#include "host/host.h"
#include "kit/camera/camera_manager.h"
#include "kit/vehicle/driving_controls.h"
#include "state/flags.h"
#include "state/keys.h"

namespace {

namespace keys = state::keys;
constexpr float kPi = 3.14159265f;

// Runs the game's own scene through the host. Vehicle, level and mode are written before the scene
// starts, because the drive is set up from them; a test that needs more settings first passes
// start = false and calls begin() itself.
struct Drive {
  host::Host h;
  explicit Drive(int vehicle = 1, int level = 0, const char* mode = "Free", bool start = true) {
    eng::Log::instance().set_echo(false);
    h.store().write(keys::kVehicle, vehicle);
    h.store().write(keys::kLevelNumber, level);
    state::flags(h.runtime()).mode = mode;
    if (start) begin();
  }
  void begin() {
    EXPECT_TRUE(h.start("GamePlay"));
    h.run_frames(2);
  }
  eng::Runtime& rt() { return h.runtime(); }
  // The accessors look up their object on every call rather than keeping a pointer, so they still
  // reach the right one after a test loads the scene again. A scene must be running.
  driving::DriveHud& hud() { return *rt().find("DriveHud")->get<driving::DriveHud>(); }
  eng::Node& car() { return *rt().find_with_tag("Traffic"); }
  eng::Node& bay() { return rt().find_all<driving::Parking>().front()->node(); }
  driving::Parking& zone() { return *rt().find_all<driving::Parking>().front(); }
  driving::UIController& ui() { return *rt().find("UIManager")->get<driving::UIController>(); }
  driving::gameManager& gm() { return *rt().find("GameManager")->get<driving::gameManager>(); }
  // Puts the vehicle `distance` metres from the bay, facing `heading` degrees, at rest.
  void put(eng::vec2 offset, float heading) {
    // Offset x and y go to world x and z, and the height is kept so that the vehicle stays on its
    // ground. With offset {0, -30} and heading 0 it stands 30 m before the bay and faces it.
    eng::Node& c = car();
    const eng::vec3 b = bay().position();
    c.set_position({b.x + offset.x, c.position().y, b.z + offset.y});
    c.set_rotation(eng::quat_from_euler_deg({0, heading, 0}));
    // Without this the speed from earlier frames would carry the vehicle off the spot.
    if (auto* rb = c.get_in_parents<eng::Rigidbody>()) rb->set_velocity(eng::vec3(0));
  }
};

// The remainder folds the difference into -pi to pi, so two angles either side of the wrap count
// as close: 3.1 and -3.1 differ by 6.2, which folds to about -0.083 and gives 0.083.
float angle_between(float a, float b) { return std::abs(std::remainder(a - b, 2 * kPi)); }

// Heading 0 faces +z, 90 faces +x. The bay stands at the origin of these offsets.
TEST(DriveHud, TheArrowPointsToTheBayAsTheCameraSeesIt) {
  struct Row {
    const char* what;
    eng::vec2 offset;  // vehicle from bay
    float heading;
    bool top_view;
    float angle;  // expected, radians clockwise from up
  };
  // The expected angle follows from offset and heading: at {-30, 0} the bay lies 30 m towards +x,
  // which is to the right when facing +z (pi / 2) and straight ahead when facing +x (0).
  const Row rows[] = {
      {"bay straight ahead", {0, -30}, 0, false, 0},
      {"bay behind", {0, -30}, 180, false, kPi},
      {"bay to the right", {-30, 0}, 0, false, kPi / 2},
      {"bay to the left", {30, 0}, 0, false, -kPi / 2},
      {"facing +x, bay ahead", {-30, 0}, 90, false, 0},
      {"looking down from above: screen up is the vehicle's heading", {30, 0}, 0, true, -kPi / 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Drive d;
    if (r.top_view) d.rt().find("Main Camera")->get<kit::CameraManager>()->set_view(kit::CameraManager::View::Top);
    for (int i = 0; i < 90; ++i) {  // the follow camera settles behind the vehicle
      // Repeated each frame, or the physics would move the vehicle while the camera is still
      // catching up.
      d.put(r.offset, r.heading);
      d.h.run_frames(1);
    }
    ASSERT_TRUE(d.hud().BayGuide->active_self());
    // 0.2 rad is about 11 degrees, room for a camera that has not quite settled.
    EXPECT_LT(angle_between(d.hud().BayArrow->angle, r.angle), 0.2f) << d.hud().BayArrow->angle;
    EXPECT_NEAR(d.hud().bay_distance(), 30.0f, 0.5f);
    EXPECT_EQ(d.hud().BayDistance->text, "30 m");
  }
}

TEST(DriveHud, OnScreenButtonsForTouchAKeyCardOtherwise) {
  struct Row {
    const char* what;
    int stored;  // "Touch Controls"
    eng::Platform platform;
    bool touch;  // the screen is touched during the drive
    bool buttons;
  };
  const Row rows[] = {
      {"a desktop without touch", 0, eng::Platform::DesktopPlayer, false, false},
      {"a touch on the screen", 0, eng::Platform::DesktopPlayer, true, true},
      {"asked for in the settings", 1, eng::Platform::DesktopPlayer, false, true},
      {"another stored value is no", 2, eng::Platform::DesktopPlayer, false, false},
      {"a phone", 0, eng::Platform::Phone, false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Not started yet: the stored choice and the platform have to be in place before the scene
    // loads.
    Drive d(1, 0, "Free", false);
    d.h.store().write(keys::kTouchControls, r.stored);
    d.h.device().set_platform(r.platform);
    d.begin();
    if (r.touch) {
      // One frame with a finger down, then one without: the buttons have to remain after the
      // finger lifts.
      d.h.input().set_touches({{1, {640, 300}, true, false}});
      d.h.run_frames(1);
      d.h.input().set_touches({});
      d.h.run_frames(1);
    }
    eng::Node* buttons = d.rt().find("CarControls")->find_child("TouchButtons");
    eng::Node* card = d.rt().find("CarControls")->find_child("KeyHint");
    ASSERT_TRUE(buttons && card);
    EXPECT_EQ(buttons->active_self(), r.buttons);
    EXPECT_EQ(card->active_self(), !r.buttons);
    // The toggle shows the stored choice, not the layout: on the phone and after a touch the
    // buttons are visible while it stays off.
    EXPECT_EQ(d.hud().touchToggle->is_on(), r.stored == 1);
  }
}

TEST(DriveHud, ATouchSeenKeepsTheButtonsForTheNextDriveAndTheToggleStoresTheChoice) {
  Drive d;
  EXPECT_FALSE(d.hud().touch_layout());
  // The settings toggle: stored at once, the buttons show.
  d.rt().find("UIManager")->get<driving::UIController>()->Settings();
  ASSERT_TRUE(d.hud().touchToggle->player_set(true));
  // Read before another frame runs, so the value must have been written by the change itself.
  EXPECT_EQ(d.h.store().read(keys::kTouchControls), 1);
  d.h.run_frames(1);
  EXPECT_TRUE(d.hud().touch_layout());
  ASSERT_TRUE(d.hud().touchToggle->player_set(false));
  EXPECT_EQ(d.h.store().read(keys::kTouchControls), 0);
  d.h.run_frames(1);
  EXPECT_FALSE(d.hud().touch_layout());
  // A touch, then a new drive in the same game: still the buttons.
  d.h.input().set_touches({{1, {300, 300}, true, true}});
  d.h.run_frames(1);
  d.h.input().set_touches({});
  EXPECT_TRUE(d.hud().touch_layout());
  d.rt().load_scene("GamePlay");
  d.h.run_frames(2);
  EXPECT_TRUE(d.hud().touch_layout());
  EXPECT_EQ(d.h.store().read(keys::kTouchControls), 0);  // the touch is remembered, not stored
}

TEST(DriveHud, TheMetersFollowTheDrive) {
  // The stored level counts from 0 and the text from 1, so 4 reads as level 5.
  Drive d(2, 4);
  driving::DriveHud& hud = d.hud();
  EXPECT_EQ(hud.LevelText->text, "Level 5 / 15");
  EXPECT_EQ(hud.DamageValue->text, "0");
  EXPECT_FLOAT_EQ(hud.DamageBar->fill(), 0.0f);
  // Speed and gear: forward on the accelerator, R once reversing.
  auto* controls = d.rt().find("CarControls")->get<kit::DrivingControls>();
  controls->drive(1, 0);
  d.h.run_frames(90);
  EXPECT_GT(std::stoi(hud.SpeedText->text), 5);
  EXPECT_NE(hud.GearText->text, "R");
  controls->drive(0, 0, 1);
  // The vehicle has to lose its forward speed before it reverses. The counter ends the wait after
  // 600 frames, ten seconds, so a gear that never changes fails the next check instead of hanging
  // the test.
  int frames = 0;
  while (hud.GearText->text != "R" && frames++ < 600) d.h.run_frames(1);
  EXPECT_EQ(hud.GearText->text, "R") << "never reversed";
  // The bar shows the total against the limit of 100: 35 fills 0.35 of it. Two more crashes make
  // 105, where the number keeps counting but the bar stays at 1.
  d.ui().Crashed(35);
  d.h.run_frames(1);
  EXPECT_EQ(hud.DamageValue->text, "35");
  EXPECT_NEAR(hud.DamageBar->fill(), 0.35f, 1e-4f);
  d.ui().Crashed(35);
  d.ui().Crashed(35);
  d.h.run_frames(1);
  EXPECT_EQ(hud.DamageValue->text, "105");
  EXPECT_FLOAT_EQ(hud.DamageBar->fill(), 1.0f);  // full at the limit, not beyond
  EXPECT_TRUE(hud.CrashDamage->node().active_in_hierarchy());
  EXPECT_EQ(hud.CrashDamage->text, "Damage 105 / 100");
}

TEST(DriveHud, ThePanelsSayHowTheDriveEnded) {
  {
    SCOPED_TRACE("completed: the time taken and the damage");
    Drive d;
    d.h.run_frames(60);  // a second of driving
    d.put({0, 0}, 0);
    d.h.run_frames(1);
    const float before = d.gm().drive_seconds();
    // Two frames from begin(), the sixty above and the one after put() make 63, and 63 / 60 is
    // 1.05 s.
    EXPECT_NEAR(before, 1.05f, 0.05f);
    for (int i = 0; i < 900 && !d.gm().MissionCompletePanel->active_self(); ++i) d.h.run_frames(1);
    ASSERT_TRUE(d.gm().MissionCompletePanel->active_self());
    const float taken = d.gm().drive_seconds();
    // Two seconds, which is less than the three between the panel and the freeze. Game time is
    // therefore still running, and an unchanged value shows that completion stopped the count.
    d.h.run_frames(120);
    EXPECT_EQ(d.gm().drive_seconds(), taken) << "the time stops at the completion";
    EXPECT_EQ(d.hud().CompleteTime->text, "Time " + driving::DriveHud::FormatDriveTime(taken));
    EXPECT_EQ(d.hud().CompleteDamage->text, "No damage");
  }
  {
    SCOPED_TRACE("the clock ran out");
    Drive d(0, 6, "TimeBased");
    // Six steps of 0.05 s a turn make 0.3 s, so the wait covers at most 60 s of game time.
    for (int i = 0; i < 200 && !d.gm().MissionFailedPanel->active_self(); ++i) d.h.run_frames(6, 0.05);
    EXPECT_EQ(d.gm().failure(), driving::gameManager::Failure::TimeRanOut);
    EXPECT_EQ(d.hud().FailReason->text, driving::DriveHud::kTimeRanOut);
  }
  {
    SCOPED_TRACE("wrecked, then the clock ran out as well: the first reason stays");
    Drive d(0, 6, "TimeBased");
    // Wrecked a second before the end: the clock runs on behind the failure
    // panel until the freeze 3 s later.
    for (int i = 0; i < 800 && d.gm().gameTime > 1.0f; ++i) d.h.run_frames(1, 0.05);
    for (int i = 0; i < 3; ++i) d.ui().Crashed(35);
    d.ui().Crashed_ok();
    d.h.run_frames(1);
    EXPECT_EQ(d.hud().FailReason->text, driving::DriveHud::kWrecked);
    // Up to 40 steps of 0.05 s, or 2 s: enough for the second left on the clock, yet short of the
    // freeze 3 s after the failure, which would stop it.
    for (int i = 0; i < 40 && !state::flags(d.rt()).timeOver; ++i) d.h.run_frames(1, 0.05);
    ASSERT_TRUE(state::flags(d.rt()).timeOver);
    d.h.run_frames(1);
    EXPECT_EQ(d.hud().FailReason->text, driving::DriveHud::kWrecked);
  }
}

// Each field points at the object of its name, and every bay has its own
// outline material (only the bay being driven brightens).
TEST(DriveHud, EveryFieldIsWiredToTheObjectOfItsName) {
  Drive d;
  driving::DriveHud& hud = d.hud();
  // Many fields share a type, so two swapped references would still compile and load; comparing
  // the field's name with its object's name finds them.
  const std::pair<const eng::Component*, const char*> widgets[] = {{hud.BayArrow, "BayArrow"},
                                                                   {hud.BayDistance, "BayDistance"},
                                                                   {hud.LevelText, "LevelText"},
                                                                   {hud.DamageBar, "DamageBar"},
                                                                   {hud.DamageValue, "DamageValue"},
                                                                   {hud.SpeedText, "SpeedText"},
                                                                   {hud.GearText, "GearText"},
                                                                   {hud.touchToggle, "touchToggle"},
                                                                   {hud.CompleteTime, "CompleteTime"},
                                                                   {hud.CrashDamage, "CrashDamage"},
                                                                   {hud.CompleteDamage, "CompleteDamage"},
                                                                   {hud.FailReason, "FailReason"}};
  for (auto [w, name] : widgets) {
    ASSERT_NE(w, nullptr) << name;
    EXPECT_EQ(w->node().name(), name);
  }
  for (auto [n, name] :
       {std::pair{hud.BayGuide, "BayGuide"}, {hud.TouchButtons, "TouchButtons"}, {hud.KeyHint, "KeyHint"}}) {
    ASSERT_NE(n, nullptr) << name;
    EXPECT_EQ(n->name(), name);
  }
  std::vector<const eng::Material*> outlines;
  // Each outline is compared with those collected before it, so a shared material shows up at the
  // second bay that uses it. An ASSERT in the lambda leaves only that call, and the visit goes on.
  d.rt().scene()->visit([&](eng::Node& n) {
    if (auto* z = n.get<driving::Parking>()) {
      ASSERT_NE(z->Outline, nullptr) << n.path();
      for (const eng::Material* m : outlines) EXPECT_NE(m, z->Outline) << n.path();
      outlines.push_back(z->Outline);
    }
  });
  // Also catches a visit that finds no bays, in which case the comparisons above would pass
  // without having run.
  EXPECT_EQ(outlines.size(), 45u);
}

// Tenths are cut off, not rounded: 9.96 gives 0:09.9 rather than 0:10.0. Minutes are not padded,
// seconds are, and a negative time counts as zero.
TEST(DriveHud, FormatsTheDriveTime) {
  const std::pair<float, const char*> rows[] = {
      {0, "0:00.0"}, {9.96f, "0:09.9"}, {65.3f, "1:05.3"}, {600, "10:00.0"}, {-1, "0:00.0"}};
  for (auto [s, want] : rows) EXPECT_EQ(driving::DriveHud::FormatDriveTime(s), want) << s;
}

TEST(DriveHud, TheBayOutlineBrightensAsTheVehicleNearsAndTurnsGreenWhenParked) {
  Drive d;
  // Puts the vehicle the given distance before the bay, facing it, and runs one frame so that the
  // glow is worked out from the new position.
  const auto glow_at = [&](float distance) {
    d.put({0, -distance}, 0);
    d.h.run_frames(1);
    return d.zone().outline_glow();
  };
  EXPECT_EQ(glow_at(80), 0.0f);
  const float far = glow_at(30), nearer = glow_at(12);
  EXPECT_GT(far, 0.0f);
  EXPECT_GT(nearer, far);
  EXPECT_EQ(glow_at(2), 1.0f);
  const eng::vec4 bright = d.zone().Outline->color;
  EXPECT_GT(bright.r + bright.g, driving::Parking::kOutlineDim.r + driving::Parking::kOutlineDim.g + 0.8f);
  // Holding the vehicle at rest in the bay each frame lets the parking finish; 900 frames, 15 s,
  // is the limit.
  for (int i = 0; i < 900 && !d.zone().isUp; ++i) {
    d.put({0, 0}, 0);
    d.h.run_frames(1);
  }
  d.h.run_frames(1);
  EXPECT_EQ(d.zone().Outline->color, driving::Parking::kOutlineParked);
  EXPECT_FALSE(d.hud().BayGuide->active_self()) << "nowhere left to go once parked";
}

// Every widget of the drive, in both control layouts, lies inside the window
// and the blocks of the game-play panel do not cover each other, at the
// window shapes players have (and after a resize, which only changes the
// canvas the layout is computed for).
TEST(DriveHud, TheLayoutHoldsAtEveryWindowShape) {
  const eng::vec2 canvases[] = {
      {1024, 768}, {1280, 720}, {2560, 1080}, {800, 600}, {1920, 1200}, {3440, 1440}, {1280, 1024}};
  const char* blocks[] = {"LevelBox",
                          "ScoreBox",
                          "DamageMeter",
                          "SteeringBox",
                          "BayGuide",
                          "Slider",
                          "SpeedBox",
                          "Settings",
                          "Pause",
                          "NextView",
                          "TimerImg",
                          "TouchButtons/left",
                          "TouchButtons/right",
                          "TouchButtons/accelerate",
                          "TouchButtons/brake_button",
                          "TouchButtons/handbrake",
                          "TouchButtons/boost",
                          "KeyHint"};
  for (bool touch : {false, true}) {
    // The timed mode is needed for the timer to be on screen, and the layout choice must be stored
    // before begin().
    Drive d(1, 0, "TimeBased", false);
    d.h.store().write(keys::kTouchControls, touch ? 1 : 0);
    d.begin();
    eng::Node* gp = d.rt().find("GamePlayUI");
    ASSERT_NE(gp, nullptr);
    // The parts that show only at times are shown for the check.
    for (const char* n : {"Slider", "CountDownText"}) gp->find_child(n)->set_active(true);
    for (const eng::vec2& canvas : canvases) {
      SCOPED_TRACE(std::to_string(static_cast<int>(canvas.x)) + "x" + std::to_string(static_cast<int>(canvas.y)) +
                   (touch ? " touch" : " keys"));
      for (const eng::UiItem& it : eng::collect_widgets(*d.rt().scene(), canvas)) {
        if (!gp->is_ancestor_of(it.widget->node())) continue;
        // x and y are the near corner and z and w the far one, not width and height.
        const eng::vec4 r = it.rect;
        EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.z <= canvas.x + 0.5f && r.w <= canvas.y + 0.5f)
            << it.widget->node().path() << " at " << r.x << "," << r.y << " - " << r.z << "," << r.w;
      }
      std::vector<std::pair<std::string, eng::vec4>> shown;
      for (const char* b : blocks) {
        const std::string name = b;
        const bool control = name.starts_with("TouchButtons") || name == "KeyHint";
        eng::Node* n = gp->find_child(control ? "CarControls/" + name : name);
        ASSERT_NE(n, nullptr) << b;
        if (!n->active_in_hierarchy()) continue;
        const auto* w = n->get<eng::Widget>();
        ASSERT_NE(w, nullptr) << b;
        shown.push_back({b, w->screen_rect(canvas)});
      }
      // Of the 18 blocks, 11 are common to both layouts. Keys add the card, which makes 12; touch
      // adds six buttons, which makes 17. Fewer means that a block is hidden and would go
      // unchecked.
      EXPECT_GE(shown.size(), 12u);
      // The parking progress keeps its count and its bar inside its box.
      const eng::vec4 progress = gp->find_child("Slider")->get<eng::Widget>()->screen_rect(canvas);
      for (const char* part : {"CountDownText", "Slider/ParkingTimeSlider"}) {
        const eng::vec4 r = gp->find_child(part)->get<eng::Widget>()->screen_rect(canvas);
        EXPECT_TRUE(r.x >= progress.x && r.y >= progress.y && r.z <= progress.z && r.w <= progress.w) << part;
      }
      for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
          const eng::vec4 a = shown[i].second, b = shown[j].second;
          // Two boxes overlap when their ranges cross on both axes. The comparisons are strict, so
          // boxes that share an edge pass: with one ending at x = 100 and the next starting there,
          // b.x < a.z is false.
          const bool overlap = a.x < b.z && b.x < a.z && a.y < b.w && b.y < a.w;
          EXPECT_FALSE(overlap) << shown[i].first << " and " << shown[j].first;
        }
    }
  }
}

}  // namespace
