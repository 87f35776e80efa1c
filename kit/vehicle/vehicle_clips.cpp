/*
 * Synthesizes the vehicle's sounds sample by sample from sines, seeded noise and exponential
 * decays. A shared helper allocates each clip at one sample rate, and the maker functions then
 * fill it. The four driving clips are kept in function-local statics, built on the first request
 * and handed out again afterwards, while crash builds a new clip on each call.
 */
#include "kit/vehicle/vehicle_clips.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>

namespace kit::clips {

namespace {

constexpr int kRate = 22050;
constexpr float kTau = 2.0f * std::numbers::pi_v<float>;

// A small deterministic noise source (xorshift), in -1..1.
struct Noise {
  std::uint32_t s;
  // Xorshift never leaves a state of 0, so a zero seed is replaced by 1.
  explicit Noise(std::uint32_t seed) : s(seed ? seed : 1) {}
  float next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    // The state runs up to 2^32, so dividing by 2^31 gives 0..2, and taking away 1 centres it on
    // zero.
    return static_cast<float>(s) / 2147483648.0f - 1.0f;
  }
};

std::shared_ptr<eng::AudioClip> make(std::string name, double seconds) {
  auto c = std::make_shared<eng::AudioClip>();
  c->name = std::move(name);
  c->rate = kRate;
  // 0.4 s at 22050 samples per second gives 8820 samples.
  c->samples.resize(static_cast<std::size_t>(seconds * kRate));
  return c;
}

float t_of(std::size_t i) { return static_cast<float>(i) / static_cast<float>(kRate); }

}  // namespace

static eng::ClipRef make_engine_note() {
  // Whole cycles of 55 Hz and its harmonics in 0.4 s, so the loop has no seam.
  auto c = make("engine note", 0.4);
  // The partial and noise weights add up to 1.02, so after the 0.8 gain the peak stays below 0.82
  // and cannot clip.
  Noise n(11);
  for (std::size_t i = 0; i < c->samples.size(); ++i) {
    const float t = t_of(i);
    const float f = 55.0f;
    float v = 0.55f * std::sin(kTau * f * t) + 0.25f * std::sin(kTau * 2 * f * t) + 0.12f * std::sin(kTau * 3 * f * t) +
              0.06f * std::sin(kTau * 5 * f * t);
    v += 0.04f * n.next();
    c->samples[i] = 0.8f * v;
  }
  return c;
}

static eng::ClipRef make_skid_noise() {
  auto c = make("skid noise", 0.5);
  Noise n(23);
  float lp = 0;
  for (std::size_t i = 0; i < c->samples.size(); ++i) {
    const float t = t_of(i);
    // A one-pole low-pass: each sample moves 35% of the way to the new noise value, which dulls
    // the hiss. The 1200 Hz tone and its 10 Hz tremolo fit 600 and 5 whole cycles into 0.5 s, so
    // they loop cleanly.
    lp += 0.35f * (n.next() - lp);
    c->samples[i] = 0.5f * lp + 0.3f * std::sin(kTau * 1200.0f * t) * (0.6f + 0.4f * std::sin(kTau * 10.0f * t));
  }
  return c;
}

static eng::ClipRef make_engine_start() {
  auto c = make("engine start", 1.1);
  Noise n(37);
  for (std::size_t i = 0; i < c->samples.size(); ++i) {
    const float t = t_of(i);
    float v;
    if (t < 0.6f) {  // the starter motor: a rising whine, chopped
      // The 180 Hz tone is steady and the chopping speeds up. As f itself grows with t, the chop
      // rate is 18 + 40t, from 18 to 42 per second at 0.6 s.
      const float f = 18.0f + 20.0f * t;
      v = 0.35f * std::sin(kTau * 180.0f * t) * (0.5f + 0.5f * std::sin(kTau * f * t));
    } else {  // the engine catches and settles
      const float k = std::exp(-(t - 0.6f) * 3.0f);
      v = (0.5f + 0.3f * k) * std::sin(kTau * 55.0f * (1.0f + k) * t) + 0.1f * n.next() * k;
    }
    c->samples[i] = v;
  }
  return c;
}

static eng::ClipRef make_gear_change() {
  auto c = make("gear change", 0.15);
  Noise n(41);
  for (std::size_t i = 0; i < c->samples.size(); ++i) {
    const float t = t_of(i);
    // By the end of the clip k is about exp(-6), or 0.0025, so the sound stops without a click.
    const float k = std::exp(-t * 40.0f);
    c->samples[i] = k * (0.6f * std::sin(kTau * 140.0f * t) + 0.3f * n.next());
  }
  return c;
}

eng::ClipRef crash(int variant) {
  // Length repeats every 3 variants and body pitch every 4, so a pair recurs only after 12; the
  // noise seed still differs then.
  const double len = 0.6 + 0.15 * (variant % 3);
  auto c = make("crash " + std::to_string(variant), len);
  Noise n(101u + static_cast<std::uint32_t>(variant) * 7919u);
  const float body = 70.0f + 25.0f * static_cast<float>(variant % 4);
  float lp = 0;
  for (std::size_t i = 0; i < c->samples.size(); ++i) {
    const float t = t_of(i);
    const float k = std::exp(-t * 7.0f);
    lp += 0.5f * (n.next() - lp);
    c->samples[i] = k * (0.7f * lp + 0.4f * std::sin(kTau * body * t));
  }
  return c;
}

eng::ClipRef engine_note() {
  static const eng::ClipRef clip = make_engine_note();
  return clip;
}

eng::ClipRef skid_noise() {
  static const eng::ClipRef clip = make_skid_noise();
  return clip;
}

eng::ClipRef engine_start() {
  static const eng::ClipRef clip = make_engine_start();
  return clip;
}

eng::ClipRef gear_change() {
  static const eng::ClipRef clip = make_gear_change();
  return clip;
}

}  // namespace kit::clips
