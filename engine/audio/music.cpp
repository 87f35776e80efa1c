/*
 * Synthesises music and interface sounds from notes and formulas. A sample function sizes a buffer
 * and adds notes or a waveform to it, and piece turns the result into a clip cached by name,
 * either at once or on first play. The lazy path announces a length before any sample exists, so
 * the frame count given to piece has to agree with what the sample function produces.
 */
#include "engine/audio/music.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace eng::music {

// Note 69 is 440 Hz and 12 steps double it, so 81 is 880 Hz.
double midi_hz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

float osc(Voice v, double phase) {
  // Phase counts cycles, not radians; only its fraction matters. The triangle runs from 1 at 0
  // through 0 at 0.25 to -1 at 0.5.
  const double f = phase - std::floor(phase);
  switch (v) {
    case Voice::Square: return f < 0.5 ? 0.5f : -0.5f;
    case Voice::Triangle: return static_cast<float>(4.0 * std::fabs(f - 0.5) - 1.0);
    case Voice::Sine: return static_cast<float>(std::sin(kTwoPi * f));
    case Voice::Pluck: return static_cast<float>(std::sin(kTwoPi * f) + 0.3 * std::sin(2 * kTwoPi * f));
  }
  return 0;
}

// Renders notes into the buffer with a short attack and release so loops click-free.
void render(std::vector<float>& out, const std::vector<Note>& notes, double bpm, Voice v, bool decay) {
  // At 80 bpm a beat lasts 0.75 s, so a note at beat 4 starts at 3 s, sample 66150. Notes are
  // added to what the buffer holds, and anything past its end is cut.
  const double spb = 60.0 / bpm;
  for (const Note& n : notes) {
    const auto s0 = static_cast<std::size_t>(n.start * spb * kRate);
    const auto len = static_cast<std::size_t>(n.length * spb * kRate);
    const double hz = midi_hz(n.pitch);
    for (std::size_t i = 0; i < len && s0 + i < out.size(); ++i) {
      const double t = static_cast<double>(i) / kRate;
      // Fades of 5 ms in and 10 ms out bring a note close to zero at both ends, since a sudden
      // step would click.
      const double env_a = std::min(1.0, t / 0.005);
      const double env_r = std::min(1.0, static_cast<double>(len - i) / (0.01 * kRate));
      const double env_d = decay ? std::exp(-t * 4.0) : 1.0;
      out[s0 + i] += static_cast<float>(osc(v, hz * t) * n.level * env_a * env_r * env_d);
    }
  }
}

void drums(std::vector<float>& out, double bpm, int beats, float level, unsigned seed) {
  const double spb = 60.0 / bpm;
  unsigned s = seed;
  for (int b = 0; b < beats * 2; ++b) {  // eighth notes
    const auto s0 = static_cast<std::size_t>(b * spb * 0.5 * kRate);
    // Of every four eighths the first is a kick, the third a snare and the other two hats, so
    // kicks and snares alternate on the beats.
    const bool kick = b % 4 == 0, snare = b % 4 == 2;
    const auto len = static_cast<std::size_t>((kick ? 0.18 : 0.06) * kRate);
    for (std::size_t i = 0; i < len && s0 + i < out.size(); ++i) {
      const double t = static_cast<double>(i) / kRate;
      // Unsigned overflow wraps by definition, so a given seed repeats the same noise. The top 24
      // bits are scaled to -1..1.
      s = s * 1664525u + 1013904223u;
      const double noise = static_cast<double>(s >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
      double v;
      // The phase is the integral of a pitch that falls from 100 Hz towards 60 Hz.
      if (kick) v = std::sin(kTwoPi * (60.0 * t + 40.0 * (1 - std::exp(-t * 30)) / 30)) * std::exp(-t * 18);
      else if (snare) v = noise * std::exp(-t * 35) * 0.8;
      else v = noise * std::exp(-t * 90) * 0.3;
      out[s0 + i] += static_cast<float>(v * level);
    }
  }
}

ClipRef make_clip(const char* name, std::vector<float> s) {
  auto c = std::make_shared<AudioClip>();
  c->name = name;
  c->rate = kRate;
  for (float& x : s) x = std::fmax(-1.0f, std::fmin(1.0f, x));
  c->samples = std::move(s);
  return c;
}

// 8 beats at 80 bpm are 6 s, or 132300 frames.
std::size_t frames_of(double bpm, int beats) { return static_cast<std::size_t>(beats * 60.0 / bpm * kRate); }

std::vector<float> buffer(double bpm, int beats) { return std::vector<float>(frames_of(bpm, beats), 0.0f); }

// A chord progression as arpeggios, one chord per bar of four beats.
std::vector<Note> arpeggio(const std::vector<std::vector<int>>& chords, float level) {
  // Eight half-beat steps cycle through the chord, so three pitches play as 0 1 2 0 1 2 0 1 and
  // start over at the next bar. A chord needs at least one pitch because of the modulo.
  std::vector<Note> n;
  for (std::size_t bar = 0; bar < chords.size(); ++bar)
    for (int k = 0; k < 8; ++k)
      n.push_back({static_cast<double>(bar) * 4 + k * 0.5,
                   0.45,
                   chords[bar][static_cast<std::size_t>(k) % chords[bar].size()],
                   level});
  return n;
}

std::vector<Note> bass(const std::vector<int>& roots, float level) {
  std::vector<Note> n;
  for (std::size_t bar = 0; bar < roots.size(); ++bar)
    for (int k = 0; k < 4; ++k) n.push_back({static_cast<double>(bar) * 4 + k, 0.9, roots[bar], level});
  return n;
}

ClipRef piece(const char* name, std::size_t frames, std::vector<float> (*render_samples)(), Make when) {
  // One of each per process: the clip made at once, and the one made on first play.
  static std::map<std::string, ClipRef> made, lazy;
  // A clip already made is returned whatever `when` asks for. The name alone is the key, so a
  // later call with the same name but another renderer still gets the first clip.
  auto& now = made[name];
  if (now) return now;
  if (when == Make::Now) return now = make_clip(name, render_samples());
  auto& later = lazy[name];
  if (!later)
    later = clip_on_first_play(name, kRate, frames, [render_samples] {
      std::vector<float> s = render_samples();
      // This path does not go through make_clip, so it applies the same clamp itself.
      for (float& x : s) x = std::fmax(-1.0f, std::fmin(1.0f, x));
      return s;
    });
  return later;
}

namespace {

std::vector<float> loading_samples() {
  const double bpm = 80;
  auto s = buffer(bpm, 8);
  render(s, {{0, 4, 60, 0.12f}, {0, 4, 67, 0.10f}, {4, 4, 58, 0.12f}, {4, 4, 65, 0.10f}}, bpm, Voice::Sine, false);
  // A gentle pulse on every beat.
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The gain is 1.0 on the beat and 0.4 halfway between. Eight whole cycles fit the buffer, so
    // the pulse joins up where the loop wraps.
    const double beat = static_cast<double>(i) / kRate * bpm / 60.0;
    s[i] *= static_cast<float>(0.7 + 0.3 * std::cos(kTwoPi * beat));
  }
  return s;
}

std::vector<float> finish_samples() {
  // A beat is 0.25 s here: the notes enter at 0, 0.25 and 0.5 s, and the last ends with the buffer
  // at 1.5 s.
  const double bpm = 240;
  auto s = buffer(bpm, 6);
  render(s, {{0, 2, 72, 0.3f}, {1, 2, 76, 0.3f}, {2, 4, 84, 0.3f}}, bpm, Voice::Sine, true);
  return s;
}

std::vector<float> click_samples() {
  std::vector<float> s(static_cast<std::size_t>(0.03 * kRate));
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The decay is down to about 0.25% after 30 ms, so the tick needs no separate fade out.
    s[i] = static_cast<float>(std::sin(kTwoPi * 1800 * t) * std::exp(-t * 200) * 0.6);
  }
  return s;
}

}  // namespace

// Tempo and beats repeat those in loading_samples and must change with them; otherwise
// AudioClip::data() cuts the clip or pads it with silence.
ClipRef loading_loop(Make when) { return piece("loading music", frames_of(80, 8), &loading_samples, when); }
ClipRef finish_chime(Make when) { return piece("finish chime", frames_of(240, 6), &finish_samples, when); }
ClipRef click(Make when) { return piece("click", static_cast<std::size_t>(0.03 * kRate), &click_samples, when); }

}  // namespace eng::music
