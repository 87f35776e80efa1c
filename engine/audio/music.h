#pragma once
// Sounds made by code: a small note synthesiser (voices, notes, drums) for
// music, and the interface sounds every game uses: the loading screen's loop
// and its finish chime, the button click. Deterministic: the same call gives
// the same samples. The game's own music lives with its art.
//
// Each clip exists once per process. Make::Now synthesises it at the first
// call; Make::OnFirstPlay gives a clip of the same length whose samples are
// made when a sound device first plays it (never, headless).
#include <cstddef>
#include <vector>

#include "engine/audio/audio.h"

namespace eng::music {

inline constexpr int kRate = 22050;
inline constexpr double kTwoPi = 6.283185307179586;

enum class Make { Now, OnFirstPlay };

ClipRef loading_loop(Make when = Make::Now);  // a soft pulsing pad while a scene loads, seamless
ClipRef finish_chime(Make when = Make::Now);  // a rising three-note chime when loading (or a level) completes
ClipRef click(Make when = Make::Now);  // a short tick for buttons and toggles

// ---- the synthesiser

struct Note {
  double start, length;  // in beats
  int pitch;  // MIDI note number
  float level;
};
enum class Voice { Square, Triangle, Sine, Pluck };

double midi_hz(int note);
float osc(Voice v, double phase);
// Samples in `beats` beats at `bpm`, and a silent buffer of that length.
std::size_t frames_of(double bpm, int beats);
std::vector<float> buffer(double bpm, int beats);
// Renders notes into the buffer with a short attack and release so loops click-free.
void render(std::vector<float>& out, const std::vector<Note>& notes, double bpm, Voice v, bool decay);
// Kick, snare and hats on eighth notes.
void drums(std::vector<float>& out, double bpm, int beats, float level, unsigned seed);
// A chord progression as arpeggios, one chord per bar of four beats; a bass
// line of one root per bar.
std::vector<Note> arpeggio(const std::vector<std::vector<int>>& chords, float level);
std::vector<Note> bass(const std::vector<int>& roots, float level);
// A clip of the samples (clamped to -1..1).
ClipRef make_clip(const char* name, std::vector<float> s);
// The one clip of this name in the process: made now, or on first play with
// `frames` samples from `render_samples`.
ClipRef piece(const char* name, std::size_t frames, std::vector<float> (*render_samples)(), Make when);

}  // namespace eng::music
