#pragma once
// Audio model: clips, sources on nodes, one-shots, and the system that keeps
// their play state. A backend (SDL mixer, or none) turns playing sources into
// sound; without one the model still advances, so tests see the same state.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {

// Mono float samples at `rate` Hz, made by code (see audio/music.h). A clip
// made on first play (clip_on_first_play) knows its length at once and
// synthesises its samples when a sound device first plays it (data()), so a
// headless run never pays for them.
struct AudioClip {
  std::string name;
  int rate = 22050;
  mutable std::vector<float> samples;
  std::size_t frames_when_made = 0;  // the length of a clip not made yet
  mutable std::function<std::vector<float>()> make_{};
  bool made() const { return !make_; }
  const std::vector<float>& data() const;
  double duration() const {
    const std::size_t n = make_ ? frames_when_made : samples.size();
    return rate > 0 ? static_cast<double>(n) / rate : 0.0;
  }
};
using ClipRef = std::shared_ptr<const AudioClip>;
ClipRef clip_on_first_play(std::string name, int rate, std::size_t frames, std::function<std::vector<float>()> make);

class AudioSource : public Component {
 public:
  ClipRef clip;
  bool loop = false;
  float volume = 1.0f;
  float pitch = 1.0f;
  bool spatial = false;  // positional: attenuated by distance to the listener
  float min_distance = 1.0f;  // full volume inside this distance
  float max_distance = 500.0f;
  bool play_on_enable = false;

  void play();  // from the start
  void stop();  // back to the start; unpause does not continue a stopped source
  void pause();
  void unpause();  // continues a paused source only
  bool is_playing() const { return playing_ && !paused_; }
  bool is_paused() const { return paused_; }
  double time() const { return time_; }  // seconds into the clip

  // Advanced by the audio system with real time (sounds do not follow the
  // time scale); a non-looping clip stops at its end.
  void advance(double dt);

  void on_enable() override;
  void on_disable() override;

  bool one_shot = false;  // created by AudioSystem::play_at; removed when finished

 private:
  bool playing_ = false;
  bool paused_ = false;
  double time_ = 0;
};

// Turns playing sources into sound. The SDL backend mixes; NullAudioBackend does nothing.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual bool has_device() const = 0;
  // Once a frame: the sources playing now and the listener.
  virtual void update(const std::vector<AudioSource*>& playing, const vec3& listener_pos, const quat& listener_rot) = 0;
};

class NullAudioBackend final : public AudioBackend {
 public:
  bool has_device() const override { return false; }
  void update(const std::vector<AudioSource*>&, const vec3&, const quat&) override {}
};

class Runtime;
class Scene;
class Node;

class AudioSystem {
 public:
  explicit AudioSystem(AudioBackend* backend = nullptr);
  ~AudioSystem();
  void set_backend(AudioBackend* b) { backend_ = b ? b : &null_; }  // null: silent
  AudioBackend* backend() const { return backend_; }

  // A positional one-shot at a point: a temporary node with a source that is
  // removed when the clip has finished.
  AudioSource* play_at(Runtime& rt, ClipRef clip, const vec3& position, float volume, float min_distance);

  // A one-shot that belongs to no scene, so a scene load does not cut it
  // (a loading screen's finish sound). Not positional; removed when finished.
  AudioSource* play_detached(ClipRef clip, const vec3& position, float volume);
  const std::vector<std::unique_ptr<Node>>& detached() const { return detached_; }

  // Every audio source on an active node of the loaded scene.
  std::vector<AudioSource*> all_sources(const Runtime& rt) const;
  int playing_count(const Runtime& rt) const;

  // Listener pose (the camera's); set by whoever owns the camera.
  void set_listener(const vec3& p, const quat& r) {
    listener_pos_ = p;
    listener_rot_ = r;
  }
  const vec3& listener_position() const { return listener_pos_; }

  // Once a frame, after the per-frame handlers.
  void update(Runtime& rt, double real_dt);

 private:
  AudioBackend* backend_;
  NullAudioBackend null_;
  std::unique_ptr<Scene> detached_scene_;  // owner of detached one-shots; never live
  std::vector<std::unique_ptr<Node>> detached_;
  vec3 listener_pos_{0};
  quat listener_rot_{1, 0, 0, 0};
};

}  // namespace eng
