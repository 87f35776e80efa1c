#pragma once
// Host: assembles one running game: the services, the runtime with every
// scene registered, and the headless frame driver. The executable, the
// scenario runner and the tests all start the game through it.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/store/settings_store.h"

namespace host {

struct Options {
  std::unique_ptr<eng::SettingsStore> store;  // an in-memory store when empty
  bool adverts = true;  // false (--no-adverts): no advert is ever shown
  bool unasked_adverts = false;  // --adverts: the unasked ones too, whatever the setting says
  bool verbose = false;  // every diagnostic line on the terminal, not only warnings
  // Registers scenes beside the game's own (test and benchmark builds add
  // their fixture scenes here; the shipped game adds none).
  std::function<void(eng::Runtime&)> extra_scenes;
};

class Host {
 public:
  explicit Host(Options opts = {});
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  eng::Runtime& runtime() { return *runtime_; }
  eng::Log& log() { return log_; }
  eng::SettingsStore& store() { return *store_; }
  eng::InputState& input() { return input_; }
  eng::DeviceServices& device() { return device_; }
  eng::AudioSystem& audio() { return audio_; }
  bool adverts_enabled() const { return adverts_; }

  // Loads the first scene; false when no scene has that name.
  bool start(const std::string& scene);
  // Runs n frames of dt seconds of real time each.
  void run_frames(int n, double dt = 1.0 / 60.0);
  // Called after every frame run_frames runs (the benchmark mode draws there).
  void set_after_frame(std::function<void()> hook) { after_frame_ = std::move(hook); }
  // Flushes the store (exit).
  void shutdown();
  // Plugs a sound device (the host keeps it); without one the game is silent.
  void set_audio_backend(std::unique_ptr<eng::AudioBackend> backend);

 private:
  // First, so everything the game builds writes to this game's log.
  eng::Log log_;
  eng::Log::Scope log_scope_;
  std::unique_ptr<eng::SettingsStore> store_;
  eng::InputState input_;
  eng::DeviceServices device_;
  eng::AudioSystem audio_;
  std::unique_ptr<eng::PhysicsWorld> physics_;
  std::unique_ptr<eng::Runtime> runtime_;
  bool adverts_ = true;
  std::unique_ptr<eng::AudioBackend> audio_backend_;
  std::function<void()> after_frame_;
};

// True while a drive is being played: the driving scene's panel controller
// is up and nothing stands in front of the drive: no pause, settings or exit
// prompt (play is paused), no crash panel, no loading screen of a retry, the
// bay not yet held to the end, no completion or failure panel.
bool drive_in_play(eng::Runtime& rt);
// What losing the window focus does: a drive being played pauses as with its
// pause button ("Pause" to "UIManager"); anything else is left as it is.
void pause_on_focus_loss(eng::Runtime& rt);

}  // namespace host
