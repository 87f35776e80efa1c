/*
 * Holds one voice for each playing source and mixes the voices to stereo. Mixer::update matches
 * voices to sources by pointer, copies over what the mix needs and drops voices whose source was
 * not passed in. Mixer::mix works from those copies and does not read an AudioSource.
 */
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"

namespace eng {

VoiceGains source_gains(const AudioSource& src,
                        const vec3& source_pos,
                        const vec3& listener_pos,
                        const quat& listener_rot) {
  const float vol = std::max(0.0f, src.volume);
  if (!src.spatial) return {vol, vol};
  const vec3 d = source_pos - listener_pos;
  const float dist = glm::length(d);
  // The floor keeps the division below away from zero. With min_distance 2, a source 8 away gets 2
  // / 8 = 0.25.
  const float min_d = std::max(1e-3f, src.min_distance);
  const float capped = std::min(dist, std::max(min_d, src.max_distance));
  const float att = capped <= min_d ? 1.0f : min_d / capped;
  float pan = 0.0f;
  // At almost no distance the direction is undefined, so the pan stays centred.
  if (dist > 1e-4f) pan = glm::clamp(glm::dot(d / dist, listener_rot * vec3(1, 0, 0)), -1.0f, 1.0f);
  // Linear pan that keeps the near side at full level and lowers the far side.
  const float g = vol * att;
  // A pan of 0.5 gives left 0.5 and right 1.
  return {g * std::min(1.0f, 1.0f - pan), g * std::min(1.0f, 1.0f + pan)};
}

void Mixer::update(const std::vector<AudioSource*>& playing, const vec3& listener_pos, const quat& listener_rot) {
  std::lock_guard<std::mutex> g(lock_);
  for (auto& v : voices_) v.seen = false;
  for (const AudioSource* s : playing) {
    // A clip made on first play is synthesised here, on the game's thread,
    // before the device thread reads it.
    if (!s || !s->clip || !s->is_playing() || s->clip->data().empty()) continue;
    auto it = std::find_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.source == s; });
    if (it == voices_.end() || it->clip != s->clip) {
      if (it == voices_.end()) it = voices_.insert(voices_.end(), Voice{});
      it->source = s;
      it->clip = s->clip;
      it->pos = s->time() * s->clip->rate;
    } else {
      // A restart (time went back without a loop wrap) or a jump: follow the model.
      const double len = s->clip->duration();
      const double t = s->time();
      // In a 4 s loop, going from 3.9 to 0.1 is a step back of more than half the length, so it
      // counts as a wrap and the voice runs on. Going from 1.0 to 0 is a restart and moves the
      // voice. Drift up to 0.25 s is left alone, since correcting it would be heard as a jump.
      const bool wrapped = s->loop && t < it->model_time && (it->model_time - t) > len * 0.5;
      if (!wrapped && (t < it->model_time - 1e-6 || std::fabs(t - it->pos / s->clip->rate) > 0.25))
        it->pos = t * s->clip->rate;
    }
    it->model_time = s->time();
    it->loop = s->loop;
    // A 22050 Hz clip at pitch 1 on a 44100 Hz output moves 0.5 samples per frame.
    it->step = static_cast<double>(s->clip->rate) / rate_ * std::fabs(static_cast<double>(s->pitch));
    it->gains = source_gains(*s, s->node().position(), listener_pos, listener_rot);
    it->seen = true;
  }
  // A paused source loses its voice here too; after unpause a new one starts at the model's time.
  std::erase_if(voices_, [](const Voice& v) { return !v.seen; });
}

void Mixer::mix(float* out, int frames) {
  std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * 2, 0.0f);
  std::lock_guard<std::mutex> g(lock_);
  for (auto& v : voices_) {
    const auto& smp = v.clip->samples;
    const auto n = static_cast<double>(smp.size());
    for (int i = 0; i < frames; ++i) {
      if (v.pos >= n) {
        if (!v.loop) break;
        // Keeps the fraction past the end so the loop stays in time; n is above 0 because update
        // skips empty clips.
        v.pos = std::fmod(v.pos, n);
      }
      const auto i0 = static_cast<std::size_t>(v.pos);
      // The last sample blends into the first in a loop, and into itself otherwise.
      const std::size_t i1 = i0 + 1 < smp.size() ? i0 + 1 : (v.loop ? 0 : i0);
      const float f = static_cast<float>(v.pos - static_cast<double>(i0));
      const float s = smp[i0] + (smp[i1] - smp[i0]) * f;
      out[i * 2] += s * v.gains.left * master;
      out[i * 2 + 1] += s * v.gains.right * master;
      v.pos += v.step;
    }
  }
  // Clamped after all voices are summed, as the sum can leave the range even when each voice is
  // within it.
  for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

std::size_t Mixer::voice_count() const {
  std::lock_guard<std::mutex> g(lock_);
  return voices_.size();
}

}  // namespace eng
