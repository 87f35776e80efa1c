/*
 * Builds two music loops by layering an arpeggio, a bass line and drums in one sample buffer. The
 * public functions hand the engine a name, a length and the function that makes the samples.
 */
#include "scenes/art/music.h"

#include <vector>

namespace art {

namespace m = eng::music;

namespace {

std::vector<float> menu_samples() {
  const double bpm = 120;
  auto s = m::buffer(bpm, 16);
  m::render(
      s, m::arpeggio({{72, 76, 79}, {69, 72, 76}, {65, 69, 72}, {67, 71, 74}}, 0.16f), bpm, m::Voice::Pluck, true);
  m::render(s, m::bass({48, 45, 41, 43}, 0.22f), bpm, m::Voice::Triangle, false);
  m::drums(s, bpm, 16, 0.25f, 5);
  return s;
}

std::vector<float> drive_samples() {
  const double bpm = 100;
  auto s = m::buffer(bpm, 16);
  m::render(
      s, m::arpeggio({{62, 65, 69}, {60, 64, 67}, {58, 62, 65}, {60, 64, 67}}, 0.10f), bpm, m::Voice::Square, true);
  m::render(s, m::bass({38, 36, 34, 36}, 0.26f), bpm, m::Voice::Triangle, false);
  m::drums(s, bpm, 16, 0.3f, 9);
  return s;
}

}  // namespace

// 120 and 16 repeat the values in menu_samples. Change them together, or the stated length no
// longer fits the samples.
eng::ClipRef menu_loop(m::Make when) { return m::piece("menu music", m::frames_of(120, 16), &menu_samples, when); }
eng::ClipRef drive_loop(m::Make when) { return m::piece("drive music", m::frames_of(100, 16), &drive_samples, when); }

}  // namespace art
