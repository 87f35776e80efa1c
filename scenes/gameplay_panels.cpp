// The interface of the drive: the canvas (with the effects controller and
// its street ambience), "UIManager" with the panel controller and its click
// and, below it, the drive's displays (DriveHud) and every panel: the
// game-play panel (driving controls for touch or a key card, clock, way to
// the bay, level, score, damage meter, steering toggles, parking progress,
// parked message, speed and gear, camera, pause and settings buttons), the
// damage indicator and the panels: pause, settings, exit prompt, crash,
// level failed, level complete, all levels complete, loading.
//
// Every button is named after the operation it triggers and bound to it;
// every widget a component field points at is named after that field.
#include <string>

#include "driving/audio_controllers.h"
#include "driving/car_controller.h"
#include "driving/drive_hud.h"
#include "driving/scenery_effects.h"
#include "driving/ui_controller.h"
#include "engine/audio/music.h"
#include "kit/loading/loading_screen.h"
#include "kit/vehicle/driving_controls.h"
#include "scenes/common/controls_card.h"
#include "scenes/common/ui_build.h"
#include "scenes/controls_sheet.h"
#include "scenes/gameplay.h"
#include "state/flags.h"
#include "state/scenes.h"
#include "state/switches.h"

namespace scenes::gameplay {

namespace {

using namespace scenes::ui;

// Buttons in a column in a dialog's box.
struct Column {
  eng::Node& panel;
  eng::Component& target;
  float y = -40;
  void add(const std::string& op, const std::string& label, eng::Arg arg = {}) {
    bound_button(panel, target, op, label, {0.5f, 0.5f}, {300, 60}, {0, y}, std::move(arg));
    y += 75;
  }
};

eng::Button& control(
    eng::Node& parent, const std::string& name, const std::string& label, vec2 anchor, vec2 size, vec2 offset) {
  return ui::button(parent, name, label, anchor, size, offset, {1, 1, 1, 0.55f});
}

const vec4 kGuideColor{1.0f, 0.86f, 0.25f, 1.0f};

// A child node with a rounded box; widgets below it are placed in the box.
eng::Node& box(eng::Node& parent, const std::string& name, vec2 anchor, vec2 size, vec2 offset, float radius = 12) {
  auto& n = parent.add_child(name);
  auto& p = n.add<eng::Panel>();
  place(p, anchor, size, offset);
  p.color = kPanelColor;
  p.corner_radius = radius;
  return n;
}

// A key of the keyboard on the key card: a pale cap with its name, or with
// an arrow turned by `angle` (radians clockwise from up).
void keycap(
    eng::Node& card, const std::string& name, const std::string& label, vec2 at, float width, float angle = -1) {
  auto& cap = box(card, name, {0, 0}, {width, 30}, at, 6);
  cap.get<eng::Panel>()->color = {0.88f, 0.9f, 0.94f, 1};
  if (angle >= 0) {
    auto& a = cap.add_child("Arrow").add<eng::IconImage>();
    place(a, {0.5f, 0.5f}, {20, 20});
    a.icon = eng::Icon::Arrow;
    a.angle = angle;
    a.color = {0.1f, 0.12f, 0.16f, 1};
  } else {
    auto& t = text(cap, "Key", label, 18, {0.5f, 0.5f}, {width, 30});
    t.bold = true;
    t.color = {0.1f, 0.12f, 0.16f, 1};
  }
}

// What each key does while the on-screen buttons are hidden.
eng::Node& build_key_hint(eng::Node& parent) {
  auto& card = box(parent, "KeyHint", {0, 1}, {410, 160}, {225, -100});
  card.get<eng::Panel>()->color = {0.08f, 0.11f, 0.18f, 0.8f};
  constexpr float kQuarter = 1.5707964f;
  auto row_label = [&](const std::string& name, const std::string& s, float x, float y, float w) {
    auto& t = text(card, name, s, 18, {0, 0}, {w, 30}, {x + w * 0.5f, y});
    t.align = eng::Text::Align::Left;
  };
  float y = 24;
  keycap(card, "W", "W", {24, y}, 30);
  keycap(card, "S", "S", {58, y}, 30);
  keycap(card, "Up", "", {100, y}, 30, 0);
  keycap(card, "Down", "", {134, y}, 30, 2 * kQuarter);
  row_label("DriveKeys", "accelerate, brake, reverse", 160, y, 240);
  y += 37;
  keycap(card, "A", "A", {24, y}, 30);
  keycap(card, "D", "D", {58, y}, 30);
  keycap(card, "Left", "", {100, y}, 30, 3 * kQuarter);
  keycap(card, "Right", "", {134, y}, 30, kQuarter);
  row_label("SteerKeys", "steer", 160, y, 240);
  y += 37;
  keycap(card, "Space", "Space", {44, y}, 70);
  row_label("HandbrakeKey", "handbrake", 88, y, 110);
  keycap(card, "Shift", "Shift", {236, y}, 62);
  row_label("BoostKey", "boost", 276, y, 110);
  y += 37;
  keycap(card, "C", "C", {24, y}, 30);
  row_label("CameraKey", "camera view", 48, y, 150);
  keycap(card, "Esc", "Esc", {226, y}, 46);
  row_label("EscKey", "leave", 258, y, 110);
  card.set_active(false);  // the drive's interface shows it when there is no touch
  return card;
}

// The loading screen knows the one scene it loads here, with its tips.
void configure_loading(kit::LoadingScreen& screen) {
  screen.scenes = {kit::LoadingScreen::MakeEntry(
      std::string(state::scenes::kGamePlay),
      "Get ready to park",
      {"Keep the whole vehicle inside the lines for 6 seconds.",
       "Brake at a standstill to reverse.",
       "Every hard knock on a cone or barrier costs damage: three and the vehicle is wrecked.",
       "Switch between tilt and button steering at the top left.",
       "Press C to change the camera view."})};
  screen.music_on = state::music_on;
  screen.backgroundClip = eng::music::loading_loop(eng::music::Make::OnFirstPlay);
  screen.finishClip = eng::music::finish_chime(eng::music::Make::OnFirstPlay);
}

}  // namespace

eng::Node& build_loading_panel(eng::Node& parent) {
  auto& loading = full_panel(parent, "Loading", {0.05f, 0.07f, 0.12f, 1}, 100, false);
  auto& screen = loading.add<kit::LoadingScreen>();
  auto& bg = loading.add_child("background");
  screen.background = &bg.add<eng::SpriteRenderer>();
  screen.background->size = {16, 9};
  screen.background->set_shared_materials({eng::make_material("loading picture", vec4(1))});
  screen.titleText = &text(loading, "titleText", "", 48, {0.5f, 0.3f}, {900, 80});
  screen.tipText = &text(loading, "tipText", "", 26, {0.5f, 0.75f}, {1000, 60});
  auto& bar = loading.add_child("progressBar").add<eng::FillImage>();
  place(bar, {0.5f, 0.85f}, {800, 24});
  bar.color = kButtonColor;
  screen.progressBar = &bar;
  screen.fade = &loading.add<eng::WidgetGroup>();
  configure_loading(screen);
  return loading;
}

Panels build_panels(eng::Scene& s, eng::Component* camera_views) {
  Panels out;
  auto& canvas = s.create("Canvas");
  out.canvas = &canvas;
  // The effects switch sits above "UIManager", so the pause and resume
  // messages sent upwards from there reach it; its own source is the street.
  auto& ambience = canvas.add<eng::AudioSource>();
  ambience.clip = street_ambience();
  ambience.loop = true;
  ambience.volume = 0.5f;
  canvas.add<driving::soundController>();

  auto& ui_node = canvas.add_child("UIManager");
  out.ui_manager = &ui_node;
  auto& ui = ui_node.add<driving::UIController>();
  auto& click = ui_node.add<eng::AudioSource>();
  click.clip = eng::music::click(eng::music::Make::OnFirstPlay);

  // ---------------------------------------------------------------- game-play panel
  // Every widget is anchored to the edge or the centre it belongs to, so the
  // panel holds at any window shape: the level, score, damage and steering
  // switch at the top left; the camera, settings and pause buttons at the
  // top right; the clock, the way to the bay and the parking progress at
  // the top centre; the speed and gear at the bottom centre; the driving
  // controls (buttons for touch, else a card of keys) at the bottom corners.
  auto& gp = ui_node.add_child("GamePlayUI");
  out.game_play_ui = &gp;
  auto& hud = ui_node.add_child("DriveHud").add<driving::DriveHud>();
  out.hud = &hud;

  auto& controls_node = gp.add_child("CarControls");
  out.car_controls = &controls_node;
  auto& dc = controls_node.add<kit::DrivingControls>();
  auto& touch = controls_node.add_child("TouchButtons");
  hud.TouchButtons = &touch;
  dc.left = &control(touch, "left", "<", {0, 1}, {150, 150}, {110, -110});
  dc.right = &control(touch, "right", ">", {0, 1}, {150, 150}, {290, -110});
  dc.accelerate = &control(touch, "accelerate", "GO", {1, 1}, {150, 190}, {-110, -130});
  dc.brake_button = &control(touch, "brake_button", "BRAKE", {1, 1}, {150, 150}, {-290, -110});
  auto& handbrake = control(touch, "handbrake", "", {1, 1}, {120, 90}, {-290, -255});
  handbrake.icon = eng::Icon::Handbrake;
  dc.handbrake = &handbrake;
  dc.boost = &control(touch, "boost", "BOOST", {1, 1}, {120, 80}, {-110, -290});
  hud.KeyHint = &build_key_hint(controls_node);

  auto& timer_img = gp.add_child("TimerImg");
  out.timer_img = &timer_img;
  auto& timer_bg = timer_img.add<eng::Panel>();
  place(timer_bg, {0.5f, 0}, {240, 56}, {0, 44});
  timer_bg.color = kPanelColor;
  out.timer = &text(timer_img, "Timer", "00:00:00", 34, {0.5f, 0.5f}, {240, 56});
  out.timer->bold = true;
  timer_img.set_active(false);  // the game manager shows it in timed mode

  // The way to the bay: an arrow turned towards it and how far it is.
  auto& guide = box(gp, "BayGuide", {0.5f, 0}, {210, 60}, {0, 110}, 30);
  hud.BayGuide = &guide;
  auto& arrow = guide.add_child("BayArrow").add<eng::IconImage>();
  place(arrow, {0, 0.5f}, {46, 46}, {43, 0});
  arrow.icon = eng::Icon::Arrow;
  arrow.color = kGuideColor;
  hud.BayArrow = &arrow;
  hud.BayDistance = &text(guide, "BayDistance", "", 30, {1, 0.5f}, {130, 50}, {-75, 0});
  hud.BayDistance->bold = true;
  hud.BayDistance->color = kGuideColor;

  // The level, the score and the damage so far, one box under the other.
  auto& level_box = box(gp, "LevelBox", {0, 0}, {250, 52}, {145, 44});
  hud.LevelText = &text(level_box, "LevelText", "", 28, {0.5f, 0.5f}, {230, 52});
  hud.LevelText->bold = true;

  auto& score_box = box(gp, "ScoreBox", {0, 0}, {250, 46}, {145, 100});
  text(score_box, "ScoreLabel", "Score", 22, {0, 0.5f}, {100, 46}, {60, 0});
  out.score = &text(score_box, "gameScorer", "0", 28, {1, 0.5f}, {120, 46}, {-70, 0});
  out.score->bold = true;

  auto& meter = box(gp, "DamageMeter", {0, 0}, {250, 46}, {145, 152});
  text(meter, "DamageLabel", "Damage", 20, {0, 0.5f}, {90, 40}, {52, 0});
  auto& track = meter.add_child("DamageTrack").add<eng::Panel>();
  place(track, {0, 0.5f}, {100, 14}, {152, 0});
  track.color = {1, 1, 1, 0.18f};
  track.corner_radius = 7;
  auto& bar = meter.add_child("DamageBar").add<eng::FillImage>();
  place(bar, {0, 0.5f}, {100, 14}, {152, 0});
  bar.set_fill(0);
  hud.DamageBar = &bar;
  hud.DamageValue = &text(meter, "DamageValue", "0", 22, {1, 0.5f}, {44, 40}, {-26, 0});
  hud.DamageValue->bold = true;

  // The camera view switch (its key beside the icon), settings and pause.
  if (camera_views) {
    auto& cam = bound_button(gp, *camera_views, "NextView", "C", {1, 0}, {130, 76}, {-355, 56});
    cam.icon = eng::Icon::Camera;
  }
  bound_button(gp, ui, "Settings", "Settings", {1, 0}, {150, 76}, {-200, 56});
  bound_button(gp, ui, "Pause", "", {1, 0}, {76, 76}, {-58, 56}).icon = eng::Icon::Pause;

  // The steering switch with its two toggles and its own click.
  box(gp, "SteeringBox", {0, 0}, {250, 48}, {145, 205});
  auto& steering = gp.add_child("CarController");
  auto& cc = steering.add<driving::CarController>();
  steering.add<eng::AudioSource>().clip = eng::music::click(eng::music::Make::OnFirstPlay);
  auto& tilt = steering.add_child("btnTilt").add<eng::Toggle>();
  place(tilt, {0, 0}, {100, 40}, {80, 205});
  tilt.label = "Tilt";
  tilt.on_change.push_back({&cc, "tilt", {}});
  auto& btns = steering.add_child("btncntrl").add<eng::Toggle>();
  place(btns, {0, 0}, {130, 40}, {200, 205});
  btns.label = "Buttons";
  btns.on_change.push_back({&cc, "ButtonCarCtrl", {}});
  cc.btnTilt = &tilt;
  cc.btncntrl = &btns;

  // Parking progress: the slider fills over the first 5 s of the hold; the
  // whole seconds show at the left end of the same box.
  auto& slider_root = gp.add_child("Slider");
  out.slider_root = &slider_root;
  auto& sbg = slider_root.add<eng::Panel>();
  place(sbg, {0.5f, 0}, {440, 60}, {0, 180});
  sbg.color = kPanelColor;
  auto& slider = slider_root.add_child("ParkingTimeSlider").add<eng::Slider>();
  place(slider, {1, 0.5f}, {320, 20}, {-180, 0});
  slider.set_range(0, 5);
  slider.interactable = false;
  slider.color = kGuideColor;
  out.slider = &slider;
  slider_root.set_active(false);
  out.count_down = &text(gp, "CountDownText", "0", 40, {0.5f, 0}, {60, 52}, {-180, 180});
  out.count_down->bold = true;
  out.count_down->node().set_active(false);

  // Speed and gear.
  auto& speed_box = box(gp, "SpeedBox", {0.5f, 1}, {230, 64}, {0, -50});
  hud.SpeedText = &text(speed_box, "SpeedText", "0", 40, {0, 0.5f}, {90, 56}, {55, 0});
  hud.SpeedText->bold = true;
  hud.SpeedText->align = eng::Text::Align::Right;
  text(speed_box, "SpeedUnit", "km/h", 20, {0, 0.5f}, {60, 40}, {135, 4});
  auto& gear_box = box(speed_box, "GearBox", {1, 0.5f}, {50, 50}, {-35, 0}, 10);
  gear_box.get<eng::Panel>()->color = {1, 1, 1, 0.14f};
  hud.GearText = &text(gear_box, "GearText", "1", 32, {0.5f, 0.5f}, {50, 50});
  hud.GearText->bold = true;

  // The parked message pulses while it is shown.
  auto& parked = gp.add_child("ParkingText");
  out.parked = &parked.add<eng::Text>();
  place(*out.parked, {0.5f, 0.4f}, {700, 90});
  out.parked->text = "Parked!";
  out.parked->size = 64;
  out.parked->bold = true;
  out.parked->color = {0.3f, 1.0f, 0.4f, 1};
  parked.add<eng::WidgetGroup>();
  parked.add<driving::flasher>().speed = 1.5f;
  parked.set_active(false);

  // ---------------------------------------------------------------- indicator and panels
  auto& damage = full_panel(ui_node, "DamagePanel", {0.8f, 0.05f, 0.05f, 0.25f}, 30, false);
  out.damage = &damage;
  text(damage, "DamageText", "Damage!", 56, {0.5f, 0.3f}, {500, 80}).color = {1, 0.85f, 0.85f, 1};

  auto& pause = dialog(ui_node, "PausePanel", "Paused", 40, {560, 470});
  out.pause = &pause;
  Column pc{pause, ui, -90};
  pc.add("Resume", "Resume");
  pc.add("Retry", "Retry");
  pc.add("SelectionBtn", "Levels", std::string(state::kRouteLevels));
  pc.add("MainMenu", "Main menu");
  // The controls card, from a help button in the pause panel's corner.
  auto& card = build_controls_card(ui_node, controls_sheet(), 70);
  bound_button(pause, card, "Help", "Controls", {0.5f, 0.5f}, {150, 50}, {180, -185}).color = {0.86f, 0.89f, 0.94f, 1};

  auto& settings = dialog(ui_node, "SettingPanel", "Settings", 45, {560, 500});
  out.settings = &settings;
  text(settings,
       "Help",
       "Arrows or WASD drive, space is the handbrake,\nshift boosts, C changes the camera.",
       22,
       {0.5f, 0.5f},
       {520, 80},
       {0, -125});
  // On-screen driving buttons even without a touch screen (they show by
  // themselves once the screen is touched).
  auto& touch_row = settings.add_child("touchToggle").add<eng::Toggle>();
  place(touch_row, {0.5f, 0.5f}, {440, 54}, {0, -40});
  touch_row.label = "On-screen controls";
  touch_row.on_change.push_back({&hud, "TouchControls", {}});
  hud.touchToggle = &touch_row;
  if (camera_views) bound_button(settings, *camera_views, "NextView", "Camera view", {0.5f, 0.5f}, {300, 60}, {0, 50});
  bound_button(settings, ui, "OK", "OK", {0.5f, 0.5f}, {300, 60}, {0, 150});

  auto& exit = dialog(ui_node, "ExitPanel", "Leave the game?", 60, {560, 300});
  out.exit = &exit;
  bound_button(exit, ui, "Yes", "Yes", {0.5f, 0.5f}, {200, 60}, {-120, 40});
  bound_button(exit, ui, "No", "No", {0.5f, 0.5f}, {200, 60}, {120, 40});

  auto& crash = dialog(ui_node, "CrashPanel", "Your vehicle is wrecked!", 55, {560, 300});
  out.crash = &crash;
  hud.CrashDamage = &text(crash, "CrashDamage", "", 28, {0.5f, 0.5f}, {480, 44}, {0, -35});
  hud.CrashDamage->color = {1.0f, 0.62f, 0.55f, 1};
  bound_button(crash, ui, "Crashed_ok", "OK", {0.5f, 0.5f}, {300, 60}, {0, 50});

  auto& failed = dialog(ui_node, "LevelFailed", "Level failed", 50, {560, 450});
  out.level_failed = &failed;
  hud.FailReason = &text(failed, "FailReason", "", 30, {0.5f, 0.5f}, {500, 46}, {0, -110});
  hud.FailReason->color = {1.0f, 0.62f, 0.55f, 1};
  Column fc{failed, ui, -30};
  fc.add("Retry", "Retry");
  fc.add("SelectionBtn", "Levels", std::string(state::kRouteLevels));
  fc.add("MainMenu", "Main menu");

  auto& complete = dialog(ui_node, "LevelComplete", "Level complete!", 50, {560, 550});
  out.level_complete = &complete;
  text(complete, "Reward", "+100 cash", 30, {0.5f, 0.5f}, {400, 44}, {0, -165}).color = {1.0f, 0.85f, 0.2f, 1};
  hud.CompleteTime = &text(complete, "CompleteTime", "", 26, {0.5f, 0.5f}, {250, 40}, {-130, -115});
  hud.CompleteDamage = &text(complete, "CompleteDamage", "", 26, {0.5f, 0.5f}, {250, 40}, {130, -115});
  Column cc2{complete, ui, -45};
  cc2.add("Next", "Next level");
  cc2.add("Retry", "Play again");
  cc2.add("MainMenu", "Main menu");
  cc2.add("MoreGames", "More games");

  auto& done = dialog(ui_node, "GameCompletedPanel", "Every level complete!", 50, {560, 300});
  out.game_completed = &done;

  // ---------------------------------------------------------------- loading screen
  auto& loading = build_loading_panel(ui_node);
  out.loading = &loading;

  // ---------------------------------------------------------------- the controller's fields
  ui.PausePanel = &pause;
  ui.LevelFailed = &failed;
  ui.LevelComplete = &complete;
  ui.ExitPanel = &exit;
  ui.GamePlayUI = &gp;
  ui.CrashPanel = &crash;
  ui.Loading = &loading;
  ui.DamagePanel = &damage;
  ui.SettingPanel = &settings;
  return out;
}

}  // namespace scenes::gameplay
