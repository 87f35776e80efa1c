/*
 * Combines a per-run permission, off until something allows it, with a stored mark. The card is
 * due only while the permission is on and the mark does not read exactly 1.
 */
#include "state/controls_card.h"

#include "engine/core/runtime.h"
#include "engine/store/settings_store.h"
#include "state/keys.h"

namespace state {

namespace {
struct FirstRunCard {
  bool allowed = false;
};
}  // namespace

bool controls_card_due(eng::Runtime& rt) {
  return rt.game_state<FirstRunCard>().allowed && !keys::yes(rt.store().read(keys::kControlsSeen));
}

void mark_controls_card_seen(eng::Runtime& rt) { rt.store().write(keys::kControlsSeen, 1); }

void allow_first_run_card(eng::Runtime& rt, bool on) { rt.game_state<FirstRunCard>().allowed = on; }

}  // namespace state
