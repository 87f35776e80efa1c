#pragma once
// Whether the house adverts the player did not ask for go up: the banner and
// the interstitials and rewarded videos the game shows at its set moments.
// Off unless the stored "Adverts" reads 1 (the menu's settings page) or this
// run was started with --adverts. The watch-video control of a store does not
// ask here: the player asked for that one.
namespace eng {
class Runtime;
class SettingsStore;
}  // namespace eng

namespace state {

bool unasked_adverts_on(eng::Runtime& rt);  // the hook the builders give kit::Adverts
bool stored_unasked_adverts(eng::SettingsStore& store);
void set_unasked_adverts(eng::SettingsStore& store, bool on);
// --adverts: on for this run whatever is stored (the stored choice is kept).
void force_unasked_adverts(eng::Runtime& rt, bool on);

}  // namespace state
