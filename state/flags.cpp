/*
 * Hands out the runtime's one Flags value; a reset assigns a fresh one, which unsets both text
 * flags too.
 */
#include "state/flags.h"

#include "engine/core/runtime.h"

namespace state {

Flags& flags(eng::Runtime& rt) { return rt.game_state<Flags>(); }

void reset_flags(eng::Runtime& rt) { flags(rt) = Flags{}; }

}  // namespace state
