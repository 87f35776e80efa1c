#pragma once
// "ScenarioTest": a small scene that exercises every command of the scenario
// language without the game's own scenes (buttons bound to operations,
// a toggle, a slider and a fill, duplicate names and tags, key, pointer,
// tilt and gamepad input, an audio source, device calls, rigid bodies).
#include <memory>
#include <span>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/runtime.h"
#include "engine/ui/widgets.h"

namespace fixture_scenes {

inline constexpr const char* kTestScene = "ScenarioTest";

void build_scenario_test(eng::Scene& s);

// The fixture's control panel: operations for the buttons and for `send`.
class ScenarioProbe : public eng::Component {
 public:
  eng::Text* score = nullptr;
  eng::FillImage* bar = nullptr;
  eng::Slider* volume = nullptr;
  eng::Toggle* sound = nullptr;
  eng::AudioSource* beep = nullptr;
  int count = 0;

  void on_create() override;
  void on_start() override;
  void on_update() override;

  void Increment();  // counts, shows the count, beeps and vibrates
  void Say(const std::string& text);  // writes the text to the log
  void SetLevel(std::int32_t level);  // stores "Level Number"
  void Slow(float scale);  // sets the time scale
  void Rate();  // opens the store page
  void Quit();
  void LoadMenu();  // begins an asynchronous load of the menu
  void Later(float seconds);  // logs "later done" after that much game time

  std::span<const eng::Operation> operations() const override;

 private:
  eng::Sequence LaterSequence(float seconds);
};

// Moves its node with the arrow keys and WASD, the tilt and the left stick
// at `speed` metres per second of game time; logs pointer presses and new touches.
class KeyMover : public eng::Component {
 public:
  float speed = 2.0f;
  void on_update() override;
};

// Pushes its rigid body with I/J/K/L in every physics step.
class ForcePusher : public eng::Component {
 public:
  float force = 20.0f;
  void on_physics_step() override;
};

}  // namespace fixture_scenes
