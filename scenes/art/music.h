#pragma once
// The game's two music loops, made by the engine's note synthesiser: a bright
// one for the menus and a steadier, lower groove for driving. Both seamless.
// Once per process each; Make::OnFirstPlay (what the scenes use) makes the
// samples when a sound device first plays the loop.
#include "engine/audio/music.h"

namespace art {

eng::ClipRef menu_loop(eng::music::Make when = eng::music::Make::Now);
eng::ClipRef drive_loop(eng::music::Make when = eng::music::Make::Now);

}  // namespace art
