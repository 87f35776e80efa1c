// The interface of the drive: the canvas (with the effects controller and
// its street ambience), "UIManager" with the panel controller and its click
// and, below it, every panel: the game-play panel (on-screen driving controls, clock, score, steering
// toggles, parking progress, parked message, pause and settings buttons),
// the damage indicator and the panels: pause, settings, exit prompt, crash,
// level failed, level complete, all levels complete, loading.
//
// Every button is named after the operation it triggers and bound to it;
// every widget a component field points at is named after that field.
#include <string>

#include "driving/audio_controllers.h"
#include "driving/car_controller.h"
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
  auto& gp = ui_node.add_child("GamePlayUI");
  out.game_play_ui = &gp;

  auto& controls_node = gp.add_child("CarControls");
  out.car_controls = &controls_node;
  auto& dc = controls_node.add<kit::DrivingControls>();
  dc.left = &control(controls_node, "left", "<", {0, 1}, {150, 150}, {110, -110});
  dc.right = &control(controls_node, "right", ">", {0, 1}, {150, 150}, {290, -110});
  dc.accelerate = &control(controls_node, "accelerate", "GO", {1, 1}, {150, 190}, {-110, -130});
  dc.brake_button = &control(controls_node, "brake_button", "BRAKE", {1, 1}, {150, 150}, {-290, -110});
  dc.handbrake = &control(controls_node, "handbrake", "P", {1, 1}, {120, 80}, {-290, -250});
  dc.boost = &control(controls_node, "boost", "BOOST", {1, 1}, {120, 80}, {-110, -290});

  auto& timer_img = gp.add_child("TimerImg");
  out.timer_img = &timer_img;
  auto& timer_bg = timer_img.add<eng::Panel>();
  place(timer_bg, {0.5f, 0}, {260, 64}, {0, 50});
  timer_bg.color = kPanelColor;
  out.timer = &text(timer_img, "Timer", "00:00:00", 36, {0.5f, 0}, {260, 64}, {0, 50});
  out.timer->bold = true;
  timer_img.set_active(false);  // the game manager shows it in timed mode

  auto& score_box = gp.add_child("ScoreBox");
  auto& sb = score_box.add<eng::Panel>();
  place(sb, {0, 0}, {220, 64}, {130, 50});
  sb.color = kPanelColor;
  text(score_box, "ScoreLabel", "Score", 22, {0, 0}, {90, 64}, {70, 50});
  out.score = &text(score_box, "gameScorer", "0", 32, {0, 0}, {110, 64}, {170, 50});

  bound_button(gp, ui, "Pause", "II", {1, 0}, {80, 80}, {-60, 55});
  bound_button(gp, ui, "Settings", "Settings", {1, 0}, {150, 80}, {-190, 55});

  // The steering switch with its two toggles and its own click.
  auto& steering = gp.add_child("CarController");
  auto& cc = steering.add<driving::CarController>();
  steering.add<eng::AudioSource>().clip = eng::music::click(eng::music::Make::OnFirstPlay);
  auto& tilt = steering.add_child("btnTilt").add<eng::Toggle>();
  place(tilt, {0, 0}, {150, 56}, {100, 125});
  tilt.label = "Tilt";
  tilt.on_change.push_back({&cc, "tilt", {}});
  auto& btns = steering.add_child("btncntrl").add<eng::Toggle>();
  place(btns, {0, 0}, {150, 56}, {260, 125});
  btns.label = "Buttons";
  btns.on_change.push_back({&cc, "ButtonCarCtrl", {}});
  cc.btnTilt = &tilt;
  cc.btncntrl = &btns;

  // Parking progress: the slider fills over the first 5 s of the hold.
  auto& slider_root = gp.add_child("Slider");
  out.slider_root = &slider_root;
  auto& sbg = slider_root.add<eng::Panel>();
  place(sbg, {0.5f, 0}, {420, 50}, {0, 130});
  sbg.color = kPanelColor;
  auto& slider = slider_root.add_child("ParkingTimeSlider").add<eng::Slider>();
  place(slider, {0.5f, 0}, {380, 24}, {0, 130});
  slider.set_range(0, 5);
  slider.interactable = false;
  out.slider = &slider;
  slider_root.set_active(false);
  out.count_down = &text(gp, "CountDownText", "0", 48, {0.5f, 0}, {120, 60}, {0, 190});
  out.count_down->bold = true;
  out.count_down->node().set_active(false);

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

  auto& settings = dialog(ui_node, "SettingPanel", "Settings", 45, {560, 440});
  out.settings = &settings;
  text(settings,
       "Help",
       "Arrows or WASD drive, space is the handbrake,\nshift boosts, C changes the camera.",
       22,
       {0.5f, 0.5f},
       {520, 90},
       {0, -60});
  if (camera_views) bound_button(settings, *camera_views, "NextView", "Camera view", {0.5f, 0.5f}, {300, 60}, {0, 40});
  bound_button(settings, ui, "OK", "OK", {0.5f, 0.5f}, {300, 60}, {0, 130});

  auto& exit = dialog(ui_node, "ExitPanel", "Leave the game?", 60, {560, 300});
  out.exit = &exit;
  bound_button(exit, ui, "Yes", "Yes", {0.5f, 0.5f}, {200, 60}, {-120, 40});
  bound_button(exit, ui, "No", "No", {0.5f, 0.5f}, {200, 60}, {120, 40});

  auto& crash = dialog(ui_node, "CrashPanel", "Your vehicle is wrecked!", 55, {560, 300});
  out.crash = &crash;
  bound_button(crash, ui, "Crashed_ok", "OK", {0.5f, 0.5f}, {300, 60}, {0, 50});

  auto& failed = dialog(ui_node, "LevelFailed", "Level failed", 50, {560, 400});
  out.level_failed = &failed;
  Column fc{failed, ui, -60};
  fc.add("Retry", "Retry");
  fc.add("SelectionBtn", "Levels", std::string(state::kRouteLevels));
  fc.add("MainMenu", "Main menu");

  auto& complete = dialog(ui_node, "LevelComplete", "Level complete!", 50, {560, 470});
  out.level_complete = &complete;
  text(complete, "Reward", "+100 cash", 30, {0.5f, 0.5f}, {400, 50}, {0, -130}).color = {1.0f, 0.85f, 0.2f, 1};
  Column cc2{complete, ui, -60};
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
