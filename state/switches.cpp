/*
 * Reads the store at each call and keeps no copy; the vehicle index is handed on without a range
 * check.
 */
#include "state/switches.h"

#include "engine/core/runtime.h"
#include "engine/store/settings_store.h"
#include "state/keys.h"

namespace state {

bool music_on(eng::Runtime& rt) { return keys::yes(rt.store().read(keys::kMusic)); }

std::int32_t stored_vehicle(eng::Runtime& rt) { return rt.store().read(keys::kVehicle); }

}  // namespace state
