#pragma once
// Music and interface sounds made by code: short loops for the menu and the
// drive, the loading screen's loop and its finish chime, the button click.
// Deterministic: the same call gives the same samples.
#include "engine/audio/audio.h"

namespace eng::music {

ClipRef menu_loop();      // a bright four-bar loop, seamless
ClipRef drive_loop();     // a steady, lower groove for driving, seamless
ClipRef loading_loop();   // a soft pulsing pad while a scene loads, seamless
ClipRef finish_chime();   // a rising three-note chime when loading (or a level) completes
ClipRef click();          // a short tick for buttons and toggles

}  // namespace eng::music
