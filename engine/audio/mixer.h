#pragma once
// Mixer: turns the playing audio sources into interleaved stereo float
// samples. It keeps its own read position per source so the output runs on
// smoothly between frames, and resyncs to the model's position when a source
// restarts or jumps.
//
// Gain per source: volume times the distance attenuation for positional
// sources (full inside min_distance, min_distance / distance beyond it,
// distance capped at max_distance), panned by the direction of the source
// relative to the listener's right axis. Pitch resamples (linear
// interpolation); the clip's own rate is converted to the output rate.
//
// Thread use: update() on the main thread, mix() on the audio thread; an
// internal lock guards the voice list.
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/audio/audio.h"

namespace eng {

struct VoiceGains {
  float left = 0, right = 0;
};

// The stereo gains of one source for a listener (exposed for tests).
VoiceGains source_gains(const AudioSource& src,
                        const vec3& source_pos,
                        const vec3& listener_pos,
                        const quat& listener_rot);

class Mixer {
 public:
  explicit Mixer(int output_rate = 44100) : rate_(output_rate) {}
  int rate() const { return rate_; }

  // The sources playing this frame (from the audio system).
  void update(const std::vector<AudioSource*>& playing, const vec3& listener_pos, const quat& listener_rot);
  // Writes `frames` stereo frames (2 floats each) into out, replacing its contents.
  void mix(float* out, int frames);

  std::size_t voice_count() const;
  float master = 1.0f;

 private:
  struct Voice {
    const AudioSource* source = nullptr;
    ClipRef clip;
    double pos = 0;  // in clip samples
    double step = 1;  // clip samples per output frame
    bool loop = false;
    VoiceGains gains;
    double model_time = 0;  // the source's time at the last update
    bool seen = false;
  };
  int rate_;
  mutable std::mutex lock_;
  std::vector<Voice> voices_;
};

}  // namespace eng
