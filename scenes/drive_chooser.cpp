// The stand-in menu page (see drive_chooser.h) and its scene.
#include "scenes/drive_chooser.h"

#include <algorithm>
#include <array>

#include "engine/core/runtime.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/render/model.h"
#include "engine/store/settings_store.h"
#include "scenes/common/ui_build.h"
#include "scenes/registry.h"
#include "state/flags.h"
#include "state/keys.h"
#include "state/scenes.h"

namespace scenes {

namespace k = state::keys;

namespace {
// Indexed by vehicle type. A type added to kVehicleTypes needs a name here, because the array
// would fill the gap with a null pointer.
constexpr std::array<const char*, k::kVehicleTypes> kVehicleNames = {"Auto-rickshaw", "Jeep", "Bus"};
}

// The buttons built below name their operation by these strings, so the two must match. The array
// is static because the returned span only points at it.
std::span<const eng::Operation> DriveChooser::operations() const {
  static const eng::Operation ops[] = {
      eng::op<&DriveChooser::ChooseVehicle>("ChooseVehicle"),
      eng::op<&DriveChooser::NextLevel>("NextLevel"),
      eng::op<&DriveChooser::PreviousLevel>("PreviousLevel"),
      eng::op<&DriveChooser::Drive>("Drive"),
      eng::op<&DriveChooser::Quit>("Quit"),
  };
  return ops;
}

void DriveChooser::on_create() {
  // A drive may have left the game frozen; the menu always runs.
  runtime().set_time_scale(1.0f);
  eng::SettingsStore& store = runtime().store();
  // The first level of every vehicle type is always open, as in the level grid.
  // The stored choices are shown as they are; only the player's own picks
  // below change them.
  for (std::int32_t v = 0; v < k::kVehicleTypes; ++v) store.write(k::level_key(v, 0), 1);
  show();
}

// The tests are independent: keys pressed in the same frame all act, in this order. Enter starts
// the free mode.
void DriveChooser::on_update() {
  const eng::InputState& in = runtime().input();
  if (in.pressed(eng::key::kEscape)) Quit();
  if (in.pressed(eng::key::kReturn)) Drive(std::string(state::kModeFree));
  if (in.pressed(eng::key::kRight)) NextLevel();
  if (in.pressed(eng::key::kLeft)) PreviousLevel();
}

// Levels are opened per vehicle type, so the answer depends on the vehicle stored at the time of
// the call.
bool DriveChooser::unlocked(std::int32_t level) const {
  const std::int32_t vehicle = runtime().store().read(k::kVehicle);
  return k::yes(runtime().store().read(k::level_key(vehicle, level)));
}

void DriveChooser::show() {
  eng::SettingsStore& store = runtime().store();
  const std::int32_t vehicle = store.read(k::kVehicle);
  // The vehicle_keys test guards the array index: a stored type it rejects shows the prompt
  // instead of a name.
  if (VehicleText)
    VehicleText->text = k::vehicle_keys(vehicle) ? kVehicleNames[static_cast<std::size_t>(vehicle)] : "Pick a vehicle";
  // Levels are stored from 0 and shown from 1.
  if (LevelText) LevelText->text = "Level " + std::to_string(store.read(k::kLevelNumber) + 1);
  if (CashText) CashText->text = "Cash " + std::to_string(store.read(k::kCash));
}

void DriveChooser::ChooseVehicle(std::int32_t vehicle) {
  if (!k::vehicle_keys(vehicle)) return;
  eng::SettingsStore& store = runtime().store();
  store.write(k::kVehicle, vehicle);
  // The new vehicle must be stored first, because unlocked reads it. A level that is open for the
  // old vehicle but not for the new one drops back to level 0.
  if (!unlocked(store.read(k::kLevelNumber))) store.write(k::kLevelNumber, 0);
  show();
}

void DriveChooser::NextLevel() {
  eng::SettingsStore& store = runtime().store();
  // A negative stored level is pulled up to 0: from -5 the next is 0, not -4. From the last level,
  // 14, next is 15 and nothing is written.
  const std::int32_t next = std::max(0, store.read(k::kLevelNumber) + 1);
  if (next < kLevels && unlocked(next)) store.write(k::kLevelNumber, next);
  show();
}

void DriveChooser::PreviousLevel() {
  eng::SettingsStore& store = runtime().store();
  // A stored level past the end comes back to the last one: from 20 this gives 14, if that is
  // unlocked. From 0 it gives -1 and the level stays.
  const std::int32_t prev = std::min(kLevels - 1, store.read(k::kLevelNumber) - 1);
  if (prev >= 0 && unlocked(prev)) store.write(k::kLevelNumber, prev);
  show();
}

void DriveChooser::Drive(std::string mode) {
  if (mode != state::kModeFree && mode != state::kModeTimeBased) return;
  eng::SettingsStore& store = runtime().store();
  // A stored choice outside what can be driven (a level one past the last,
  // left by the completion panel's Next) starts from the first level.
  const std::int32_t level = store.read(k::kLevelNumber);
  // The vehicle is put right before the level, since unlocked looks the level up for the stored
  // vehicle. The range tests come first, so unlocked is asked only about levels 0 to 14.
  if (!k::vehicle_keys(store.read(k::kVehicle))) store.write(k::kVehicle, 0);
  if (level < 0 || level >= kLevels || !unlocked(level)) store.write(k::kLevelNumber, 0);
  // The mode is set before the load is requested, so that it is in place when the drive scene
  // starts.
  state::flags(runtime()).mode = std::move(mode);
  runtime().load_scene_async(state::scenes::kGamePlay);
}

void DriveChooser::Quit() { runtime().device().quit(); }

// ---------------------------------------------------------------- the scene

namespace {

using eng::vec2;
using eng::vec4;

eng::Text& text(eng::Node& parent, const std::string& name, const std::string& value, float size, vec2 offset) {
  return ui::text(parent, name, value, size, {0.5f, 0.5f}, {900, size * 1.6f}, offset);
}

// Node name and operation are separate here, unlike in ui::bound_button, so several buttons can
// share one operation with different arguments, as the vehicle and mode buttons do.
eng::Button& button(eng::Node& parent, const std::string& name, const std::string& label, vec2 offset,
                    DriveChooser& target, const std::string& op, eng::Arg arg = {}, vec2 size = {220, 76}) {
  auto& b = ui::button(parent, name, label, {0.5f, 0.5f}, size, offset);
  b.on_click.push_back({&target, op, std::move(arg)});
  return b;
}

}  // namespace

void build_main_menu_placeholder(eng::Scene& s) {
  auto& cam = s.create("Main Camera");
  cam.add<eng::Camera>().clear_color = vec4(0.12f, 0.20f, 0.30f, 1.0f);

  auto& canvas = s.create("Canvas");
  auto& page = canvas.add_child("MenuPage");
  auto& bg = page.add<eng::Panel>();
  ui::fill(bg);
  bg.color = ui::kPageColor;
  bg.corner_radius = 0;

  // The chooser has to exist before the widgets: the buttons keep its address, and its text fields
  // are filled as the texts are created.
  auto& chooser = s.create("MenuManager").add<DriveChooser>();
  text(page, "Title", "Parking Challenge", 56, {0, -270}).bold = true;
  chooser.CashText = &text(page, "Cash", "", 26, {0, -210});

  chooser.VehicleText = &text(page, "Vehicle", "", 36, {0, -140});
  // Types 0, 1 and 2 land at x = -260, 0 and 260; with buttons 220 wide that leaves gaps of 40.
  // The type is also the argument passed to ChooseVehicle.
  for (std::int32_t v = 0; v < k::kVehicleTypes; ++v)
    button(page, kVehicleNames[static_cast<std::size_t>(v)], kVehicleNames[static_cast<std::size_t>(v)],
           {static_cast<float>(v - 1) * 260.0f, -60}, chooser, "ChooseVehicle", v);

  chooser.LevelText = &text(page, "Level", "", 36, {0, 40});
  button(page, "PreviousLevel", "<", {-200, 40}, chooser, "PreviousLevel", {}, {90, 76});
  button(page, "NextLevel", ">", {200, 40}, chooser, "NextLevel", {}, {90, 76});

  button(page, "Free", "Free drive", {-140, 160}, chooser, "Drive", std::string(state::kModeFree), {260, 84});
  button(page, "TimeBased", "Against the clock", {140, 160}, chooser, "Drive", std::string(state::kModeTimeBased),
         {260, 84});
  button(page, "Quit", "Quit", {0, 270}, chooser, "Quit", {}, {180, 64});
}

}  // namespace scenes
