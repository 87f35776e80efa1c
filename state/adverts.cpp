/*
 * Answers whether unasked adverts show, from a stored setting and an override held in the
 * runtime's game state; either one is enough.
 */
#include "state/adverts.h"

#include "engine/core/runtime.h"
#include "engine/store/settings_store.h"
#include "state/keys.h"

namespace state {

namespace {
struct AdvertOverride {
  bool forced = false;
};
}  // namespace

bool stored_unasked_adverts(eng::SettingsStore& store) { return keys::yes(store.read(keys::kAdverts)); }

void set_unasked_adverts(eng::SettingsStore& store, bool on) { store.write(keys::kAdverts, on ? 1 : 0); }

// Passing false only lifts the override; a stored yes still counts.
void force_unasked_adverts(eng::Runtime& rt, bool on) { rt.game_state<AdvertOverride>().forced = on; }

bool unasked_adverts_on(eng::Runtime& rt) {
  return rt.game_state<AdvertOverride>().forced || stored_unasked_adverts(rt.store());
}

}  // namespace state
