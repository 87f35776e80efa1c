#pragma once
// The controls card opens by itself once per installation: at the first
// menu visit, remembered under "Controls Seen". Only runs that allow it do
// so: the executable's play runs allow it; scripted runs and tests, whose
// pages must stay as the script expects, leave it to the help button.
namespace eng {
class Runtime;
}

namespace state {

bool controls_card_due(eng::Runtime& rt);  // allowed in this run and never shown
void mark_controls_card_seen(eng::Runtime& rt);
void allow_first_run_card(eng::Runtime& rt, bool on);

}  // namespace state
