#pragma once
// Every scene of the game, registered by name with its builder.
#include "engine/core/runtime.h"

namespace scenes {

void register_all(eng::Runtime& rt);

// Individual builders (also used by tests).
void build_boot(eng::Scene& s);

}  // namespace scenes
