#pragma once
// The running game's record of advert calls: how often the game asked for each
// request and show ("request-banner", "request-interstitial",
// "request-rewarded", "show-interstitial", "show-rewarded"), and how many
// adverts were really put on screen. Tests and the scenario runner read it.
#include <map>
#include <string>
#include <string_view>

namespace eng {
class Runtime;
}

namespace kit {

struct AdvertCalls {
  std::map<std::string, int, std::less<>> counts;  // per call name
  int shown = 0;  // adverts actually displayed (after the cap and the switch)
  // Real time of the last displayed interstitial or rewarded video; it
  // outlives scene loads so the cap holds across drives. <0: none yet.
  double last_shown_at = -1.0;
  // The switch for showing adverts at all (`--no-adverts` clears it). The
  // calls are recorded either way.
  bool allowed = true;
  int count(std::string_view call) const;
  void record(std::string_view call);
  void reset();
};

// The record of the game that `rt` runs; it lives as long as that runtime,
// across scene loads.
AdvertCalls& advert_calls(eng::Runtime& rt);
bool adverts_allowed(eng::Runtime& rt);
void set_adverts_allowed(eng::Runtime& rt, bool on);

}  // namespace kit
