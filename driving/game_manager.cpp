/*
 * Runs one drive from the shared `state::Flags` and the settings store. `on_create` activates the
 * vehicle first, so that `SetUp` can later find it by its "Traffic" tag and place it. `SetUp`
 * clears the flags an earlier drive may have left, then the game mode decides whether a time limit
 * is taken before the level opens. In `on_update` the clock and the completion watch turn flags
 * into the two end sequences, which show a panel and then set the time scale to 0. `failure_` and
 * `isMissionCompleted` record how the drive ended.
 */
#include "driving/game_manager.h"

#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/core/warn.h"
#include "engine/store/settings_store.h"
#include "state/flags.h"
#include "state/keys.h"
#include "state/saturate.h"

namespace driving {

namespace {

void set_active(eng::Node* n, bool on) {
  // A null node is skipped, so a panel left empty in the scene does not stop the set-up.
  if (n) n->set_active(on);
}

// Children of a container in child order.
std::vector<eng::Node*> children_of(eng::Node& container) {
  // The pointers are borrowed: the container still owns its children, and the list holds good only
  // while they exist. The stored level number indexes these lists directly, so reordering the
  // children in the scene changes which level or start point a number means.
  std::vector<eng::Node*> out;
  out.reserve(container.children().size());
  for (const auto& c : container.children()) out.push_back(c.get());
  return out;
}

}  // namespace

std::span<const eng::Operation> gameManager::operations() const {
  // The table is static because the returned span only points at it. "MissionFailed" is bound to
  // `StartMissionFailed`, not to the sequence of that name, since a sequence has to be handed to
  // `start_sequence`. `Parking` and `UIController` send "CalculateScore" and "MissionFailed" as
  // plain strings, so a name changed here must change there too.
  static const eng::Operation ops[] = {
      eng::op<&gameManager::EnivormnetSetting>("EnivormnetSetting"),
      eng::op<&gameManager::FreeGamePlay>("FreeGamePlay"),
      eng::op<&gameManager::TimeBasedGamePlay>("TimeBasedGamePlay"),
      eng::op<&gameManager::SetPlayerPosition>("SetPlayerPosition"),
      eng::op<&gameManager::CalculateScore>("CalculateScore"),
      eng::op<&gameManager::StartMissionFailed>("MissionFailed"),
  };
  return ops;
}

std::string gameManager::FormatClock(float m, float s, float h) {
  // Each value as a whole number of at least two digits ("{0:00}"): the
  // fraction is rounded half away from zero, as that format does.
  auto two = [](float v) {
    // 41.5 gives "42", 5 gives "05" and -5 gives "-05". The sign is written apart so that the two
    // digits are padded without it; -0.4 rounds to 0 and so shows "00" with no sign.
    const long long r = std::llround(static_cast<double>(v));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%02lld", r < 0 ? "-" : "", r < 0 ? -r : r);
    return std::string(buf);
  };
  return two(m) + ":" + two(s) + ":" + two(h);
}

// --------------------------------------------------------------- creation

void gameManager::on_create() { VehicleAndPaint(); }

// The stored vehicle type (0, 1 or 2) picks the root, the paint list and the equipped-paint key
// together. A paint number outside its list only costs the paint: the vehicle and the environment
// still appear. `EnivormnetSetting` is called from inside the cases, so an unknown type leaves the
// environment off as well.
void gameManager::VehicleAndPaint() {
  eng::SettingsStore& store = runtime().store();
  const std::int32_t vehicle = store.read(state::keys::kVehicle);
  switch (vehicle) {
    case 0: {
      if (!AutoMode) return warn(*this, "AutoMode is not set; no vehicle activated");
      AutoMode->set_active(true);
      const std::int32_t paint = store.read(state::keys::equipped_key(0));
      if (!rikshawMaterial) {
        warn(*this, "rikshawMaterial is not set; paint not applied");
      } else if (paint < 0 || static_cast<std::size_t>(paint) >= RikshawTexture.size()) {
        warn(*this, "RikshawTexture has no paint " + std::to_string(paint) + "; paint not applied");
      } else {
        rikshawMaterial->main_texture = RikshawTexture[static_cast<std::size_t>(paint)];
      }
      EnivormnetSetting();
      return;
    }
    case 1: {
      if (!JeepMode) return warn(*this, "JeepMode is not set; no vehicle activated");
      JeepMode->set_active(true);
      const std::int32_t paint = store.read(state::keys::equipped_key(1));
      // Slot 3 is the fourth material, hence the test for at least 4 before it is read.
      if (!JeepMesh || JeepMesh->material_count() < 4) {
        warn(*this, "JeepMesh has no material slot 3; paint not applied");
      } else {
        eng::log("mat_name==" + JeepMesh->shared_material(3)->name);
        if (paint < 0 || static_cast<std::size_t>(paint) >= JeepColor.size()) {
          warn(*this, "JeepColor has no paint " + std::to_string(paint) + "; paint not applied");
        } else {
          JeepMesh->material(3)->color = JeepColor[static_cast<std::size_t>(paint)];
        }
      }
      EnivormnetSetting();
      return;
    }
    case 2: {
      // Here the paint comes before the root check, so the bus material gets its texture even when
      // `BusMode` is empty; the other two types stop at the missing root first.
      const std::int32_t paint = store.read(state::keys::equipped_key(2));
      if (!bussMaterials) {
        warn(*this, "bussMaterials is not set; paint not applied");
      } else if (paint < 0 || static_cast<std::size_t>(paint) >= BusTexture.size()) {
        warn(*this, "BusTexture has no paint " + std::to_string(paint) + "; paint not applied");
      } else {
        bussMaterials->main_texture = BusTexture[static_cast<std::size_t>(paint)];
      }
      eng::log(std::string(state::keys::equipped_key(2)) + std::to_string(paint));
      if (!BusMode) return warn(*this, "BusMode is not set; no vehicle activated");
      BusMode->set_active(true);
      EnivormnetSetting();
      return;
    }
    default: return;  // an unknown vehicle type: no vehicle, no environment
  }
}

// Levels 1, 4, 6 and 8 use `Environment2` and the other levels from 0 to 14 use `Environment1`. A
// number outside that range activates nothing and logs nothing. The chosen node is only switched
// on; the other one is left as the scene has it.
void gameManager::EnivormnetSetting() {
  const std::int32_t level = runtime().store().read(state::keys::kLevelNumber);
  eng::Node* env = nullptr;
  const char* which = nullptr;
  switch (level) {
    case 1:
    case 4:
    case 6:
    case 8:
      env = Environment2;
      which = "Environment2";
      break;
    case 0:
    case 2:
    case 3:
    case 5:
    case 7:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
      env = Environment1;
      which = "Environment1";
      break;
    default: return;
  }
  if (!env) return warn(*this, std::string(which) + " is not set; no environment activated");
  env->set_active(true);
}

// --------------------------------------------------------------- set-up

void gameManager::on_start() { SetUp(); }

void gameManager::SetUp() {
  eng::Runtime& rt = runtime();
  state::Flags& f = state::flags(runtime());
  // The end sequences leave the time scale at 0, so a new drive has to set it back before anything
  // can move.
  rt.set_time_scale(1.0f);

  if (eng::Node* levels = rt.find_with_tag("Levels")) {
    LevelContainer = levels;
    // Both lists must be filled before the mode branch below, because `FreeGamePlay` and
    // `SetPlayerPosition` index them. If a container is not found, the list keeps its scene
    // contents and the set-up goes on.
    Levels = children_of(*levels);
  } else {
    warn(*this, "no active object tagged \"Levels\"");
  }
  if (eng::Node* positions = rt.find_with_tag("Position")) {
    PlayerPositionsContainer = positions;
    PlayerPositions = children_of(*positions);
  } else {
    warn(*this, "no active object tagged \"Position\"");
  }
  if (eng::Node* traffic = rt.find_with_tag("Traffic")) Player = traffic;

  isMissionCompleted = false;
  f.gameOver = false;
  f.timeOver = false;
  // A completion left over from an earlier drive must not complete this one:
  // the flag is only raised again by a bay of this scene.
  f.isComplete = false;

  set_active(MissionCompletePanel, false);
  set_active(MissionFailedPanel, false);

  // `TimeBasedGamePlay` ends by calling `FreeGamePlay`, so both modes place the vehicle and open
  // the level the same way. In any other mode neither happens and the timer image stays as it was.
  if (f.mode_is(state::kModeFree)) {
    FreeGamePlay();
    set_active(TimerImg, false);
  } else if (f.mode_is(state::kModeTimeBased)) {
    TimeBasedGamePlay();
    set_active(TimerImg, true);
  }

  if (state::keys::yes(rt.store().read(state::keys::kMusic))) {
    if (!BgSounds) return warn(*this, "BgSounds is not set; no background sound");
    BgSounds->play();
  }
}

void gameManager::FreeGamePlay() {
  const std::int32_t level = runtime().store().read(state::keys::kLevelNumber);
  if (level < 0) return;
  // The vehicle is placed before the level root is checked, so it still gets its start point when
  // the root is missing.
  SetPlayerPosition();
  if (static_cast<std::size_t>(level) >= Levels.size()) {
    return warn(*this, "no level root " + std::to_string(level) + " (" + std::to_string(Levels.size()) + " levels)");
  }
  Levels[static_cast<std::size_t>(level)]->set_active(true);
}

void gameManager::TimeBasedGamePlay() {
  eng::SettingsStore& store = runtime().store();
  const std::vector<float>* list = nullptr;
  // Time limits are kept per vehicle type: vehicle 1 on level 4 takes `JeepTimeMode[4]`. With a
  // list too short, or an unknown vehicle, `gameTime` keeps the value set in the scene and the
  // level still opens.
  switch (store.read(state::keys::kVehicle)) {
    case 0: list = &AutoTimeMode; break;
    case 1: list = &JeepTimeMode; break;
    case 2: list = &BusTimeMode; break;
    default: break;
  }
  if (list) {
    const std::int32_t level = store.read(state::keys::kLevelNumber);
    if (level >= 0 && static_cast<std::size_t>(level) < list->size()) {
      gameTime = (*list)[static_cast<std::size_t>(level)];
    } else {
      warn(*this, "no time limit for level " + std::to_string(level) + "; gameTime stays " + std::to_string(gameTime));
    }
  }
  FreeGamePlay();
}

void gameManager::SetPlayerPosition() {
  const std::int32_t n = runtime().store().read(state::keys::kLevelNumber);
  // Numbers outside 0 to 14 are ignored silently; one inside the range but past the end of the
  // list is logged.
  if (n < 0 || n > 14) return;
  if (!Player) return warn(*this, "no Player to place");
  if (static_cast<std::size_t>(n) >= PlayerPositions.size()) {
    return warn(
        *this,
        "no start point " + std::to_string(n) + " (" + std::to_string(PlayerPositions.size()) + " start points)");
  }
  const eng::Node& start = *PlayerPositions[static_cast<std::size_t>(n)];
  Player->set_position(start.position());
  Player->set_rotation(start.rotation());
}

// --------------------------------------------------------------- every frame

void gameManager::on_update() {
  // This runs before `Clock`, so the frame in which time runs out still counts towards the drive's
  // time.
  if (!isMissionCompleted && failure_ == Failure::None && !state::flags(runtime()).isPause)
    drive_seconds_ += runtime().delta_time();
  // The clock goes first: if it raises `timeOver`, the completion watch in the same frame no
  // longer starts a completion.
  if (state::flags(runtime()).mode_is(state::kModeTimeBased)) Clock();
  CompletionWatch();
}

void gameManager::Clock() {
  state::Flags& f = state::flags(runtime());
  if (!f.gameOver && !f.isPause && !isMissionCompleted) {
    const float dt = runtime().delta_time();
    gameTime -= dt;
    // With 75.4 seconds left, minutes is 1 and seconds is floor(15.4) = 15.
    minutes = std::floor(gameTime / 60.0f);
    seconds = std::floor(gameTime - minutes * 60.0f);
    miliseconds += 100.0f * dt;
    // Going back to 0 above 99 keeps this part of the text at two digits.
    if (miliseconds > 99.0f) miliseconds = 0.0f;
    if (Timer) Timer->text = FormatClock(minutes, seconds, miliseconds);
  }
  // The test is strict, so a time of exactly 0 runs for one more frame. On the frame that crosses
  // zero the split above gives negative minutes, which the zero text replaces at once. `timeOver`
  // makes the failure start once, and `gameOver` stops the countdown so the zeros stay.
  if (gameTime < 0.0f && !f.timeOver) {
    if (Timer) Timer->text = FormatClock(0, 0, 0);
    f.timeOver = true;
    f.gameOver = true;
    if (failure_ == Failure::None) failure_ = Failure::TimeRanOut;
    start_sequence(MissionFailed());
  }
}

void gameManager::CompletionWatch() {
  const state::Flags& f = state::flags(runtime());
  // `MissionCompleted` raises `isMissionCompleted` before its first wait; from then on this test
  // fails, although `isComplete` stays up.
  if (!isMissionCompleted && f.isComplete && !f.timeOver) start_sequence(MissionCompleted());
}

// --------------------------------------------------------------- sequences

eng::Sequence gameManager::MissionCompleted() {
  isMissionCompleted = true;
  eng::SettingsStore& store = runtime().store();
  const std::int32_t n = store.read(state::keys::kLevelNumber);
  const std::string key = state::keys::level_key(store.read(state::keys::kVehicle), state::sat_add(n, 1));
  // Finishing level 4 writes 1 under this vehicle's key for level 5. It is stored before the waits
  // and the panel check, so neither a missing panel nor leaving early loses it. An empty key
  // writes nothing.
  if (!key.empty()) store.write(key, 1);
  co_await eng::wait_seconds(1.0);
  if (!MissionCompletePanel) {
    warn(*this, "MissionCompletePanel is not set");
    co_return;
  }
  MissionCompletePanel->set_active(true);
  co_await eng::wait_seconds(3.0);
  runtime().set_time_scale(0.0f);
}

// Shows the panel without the one-second lead of a completion. It sets neither `failure_` nor any
// flag; the callers record the reason before starting it.
eng::Sequence gameManager::MissionFailed() {
  if (!MissionFailedPanel) {
    warn(*this, "MissionFailedPanel is not set");
    co_return;
  }
  MissionFailedPanel->set_active(true);
  co_await eng::wait_seconds(3.0);
  runtime().set_time_scale(0.0f);
}

void gameManager::StartMissionFailed() {
  // The first reason stands: if the clock has already run out, a later crash message does not turn
  // it into `Wrecked`.
  if (failure_ == Failure::None) failure_ = Failure::Wrecked;
  start_sequence(MissionFailed());
}

// Reached by the message `Parking::PositionSet` sends with its reward. From a score of 0 and 250
// stored cash, a reward of 100 gives a score of 100 and 350 cash.
void gameManager::CalculateScore(std::int32_t counter) {
  // The score and the stored cash stop at the integer limits rather than wrap.
  gameScore = state::sat_add(gameScore, counter);
  eng::SettingsStore& store = runtime().store();
  store.write(state::keys::kCash, state::sat_add(store.read(state::keys::kCash), gameScore));
  if (gameScorer) gameScorer->text = std::to_string(gameScore);
}

}  // namespace driving
