/*
 * Keeps the play state of sounds and makes no sound itself. An AudioSource is a clock over its
 * clip; AudioSystem::update steps the clocks by real time, clears away finished one-shots and
 * hands the sources still playing to the backend. One-shots from play_at are nodes of the loaded
 * scene, while play_detached keeps its nodes in a list of its own that update steps separately.
 */
#include "engine/audio/audio.h"

#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"

namespace eng {

const std::vector<float>& AudioClip::data() const {
  if (make_) {
    // Clearing make_ switches duration() from the promised length to samples.size(), so the resize
    // below must keep the two equal. The clear is explicit because a moved-from std::function has
    // no defined content.
    auto make = std::move(make_);
    make_ = nullptr;
    samples = make();
    samples.resize(frames_when_made, 0.0f);  // the length it promised
  }
  return samples;
}

ClipRef clip_on_first_play(std::string name, int rate, std::size_t frames, std::function<std::vector<float>()> make) {
  auto c = std::make_shared<AudioClip>();
  c->name = std::move(name);
  c->rate = rate;
  c->frames_when_made = frames;
  c->make_ = std::move(make);
  return c;
}

void AudioSource::play() {
  playing_ = true;
  paused_ = false;
  time_ = 0;
}

void AudioSource::stop() {
  playing_ = false;
  paused_ = false;
  time_ = 0;
}

void AudioSource::pause() {
  // playing_ stays true during a pause, so unpause carries on from the same time_.
  if (playing_) paused_ = true;
}

void AudioSource::unpause() { paused_ = false; }

void AudioSource::advance(double dt) {
  if (!is_playing()) return;
  const double len = clip ? clip->duration() : 0.0;
  time_ += dt * static_cast<double>(pitch < 0 ? -pitch : pitch);
  // An empty clip has no end to reach, and the wrap loop below would not finish with a length of
  // 0.
  if (len <= 0) {
    if (!loop) stop();
    return;
  }
  if (time_ >= len) {
    // A 1 s loop at 0.9 s stepped by 0.3 s goes to 1.2 and wraps to 0.2, keeping the remainder.
    if (loop) {
      while (time_ >= len) time_ -= len;
    } else {
      stop();
    }
  }
}

void AudioSource::on_enable() {
  if (play_on_enable) play();
}

void AudioSource::on_disable() {
  // A source on a hidden node falls silent, as it would on a real device.
  if (playing_) stop();
}

AudioSystem::AudioSystem(AudioBackend* backend) : backend_(backend ? backend : &null_) {}

// Defined here because the header only forward-declares Scene and Node, and the unique_ptr members
// need the full types to delete them.
AudioSystem::~AudioSystem() = default;

AudioSource* AudioSystem::play_detached(ClipRef clip, const vec3& position, float volume) {
  if (!clip) return nullptr;
  if (!detached_scene_) detached_scene_ = std::make_unique<Scene>(nullptr, "Detached audio");
  auto n = std::make_unique<Node>(detached_scene_.get(), "One shot audio");
  n->set_position(position);
  auto& src = n->add<AudioSource>();
  src.clip = std::move(clip);
  src.volume = volume;
  src.loop = false;
  src.one_shot = true;
  src.play();
  detached_.push_back(std::move(n));
  return &src;
}

AudioSource* AudioSystem::play_at(Runtime& rt, ClipRef clip, const vec3& position, float volume, float min_distance) {
  Scene* s = rt.scene();
  if (!s || !clip) return nullptr;
  Node& n = s->create("One shot audio");
  n.set_position(position);
  auto& src = n.add<AudioSource>();
  src.clip = std::move(clip);
  src.volume = volume;
  src.spatial = true;
  src.min_distance = min_distance;
  src.loop = false;
  src.one_shot = true;
  src.play();
  return &src;
}

std::vector<AudioSource*> AudioSystem::all_sources(const Runtime& rt) const { return rt.find_all<AudioSource>(); }

int AudioSystem::playing_count(const Runtime& rt) const {
  int n = 0;
  for (auto* s : all_sources(rt))
    if (s->is_playing()) ++n;
  return n;
}

void AudioSystem::update(Runtime& rt, double real_dt) {
  std::vector<AudioSource*> playing;
  for (AudioSource* s : all_sources(rt)) {
    s->advance(real_dt);
    if (s->is_playing()) playing.push_back(s);
    // A one-shot that finished, or that something stopped, is gone.
    if (s->one_shot && !s->is_playing() && !s->is_paused()) rt.destroy(s->node());
  }
  for (auto& n : detached_) {
    AudioSource* s = n->get<AudioSource>();
    s->advance(real_dt);
    if (s->is_playing()) playing.push_back(s);
  }
  // The playing list holds raw pointers, but only sources that are not playing are erased, and the
  // nodes themselves stay put on the heap.
  std::erase_if(detached_, [](const std::unique_ptr<Node>& n) {
    const AudioSource* s = n->get<AudioSource>();
    return !s->is_playing() && !s->is_paused();
  });
  backend_->update(playing, listener_pos_, listener_rot_);
}

}  // namespace eng
