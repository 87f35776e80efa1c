/*
 * Keeps one tally of advert calls per running game in the runtime's game state, so code handed the
 * same runtime shares one record.
 */
#include "kit/adverts/advert_log.h"

#include "engine/core/runtime.h"

namespace kit {

int AdvertCalls::count(std::string_view call) const {
  auto it = counts.find(call);
  return it == counts.end() ? 0 : it->second;
}

void AdvertCalls::record(std::string_view call) { ++counts[std::string(call)]; }

// Leaves `allowed` alone: clearing the tally must not turn adverts back on.
void AdvertCalls::reset() {
  counts.clear();
  shown = 0;
  last_shown_at = -1.0;
}

AdvertCalls& advert_calls(eng::Runtime& rt) { return rt.game_state<AdvertCalls>(); }

bool adverts_allowed(eng::Runtime& rt) { return advert_calls(rt).allowed; }
void set_adverts_allowed(eng::Runtime& rt, bool on) { advert_calls(rt).allowed = on; }

}  // namespace kit
