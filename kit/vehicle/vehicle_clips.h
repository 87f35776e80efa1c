#pragma once
// The vehicle's sound clips, synthesized by code (no recorded assets). Each
// call builds the same samples every time (fixed seeds), so runs and replays
// are repeatable. The four driving clips are made once and shared.
#include "engine/audio/audio.h"

namespace kit::clips {

eng::ClipRef engine_note();  // a loopable engine hum; pitch follows the revs
eng::ClipRef skid_noise();  // a loopable tyre squeal
eng::ClipRef engine_start();  // starter whine and catch, ~1 s
eng::ClipRef gear_change();  // a short mechanical clunk
eng::ClipRef crash(int variant);  // a noisy bang; variants differ in body and length

}  // namespace kit::clips
