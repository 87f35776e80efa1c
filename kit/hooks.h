#pragma once
// Decisions the game makes for a kit component, asked at the moment the
// component needs them (the kit knows no stored keys): whether music is on,
// which of its configured entries the player chose. Builders set them; an
// unset hook takes the documented default of the field that holds it.
#include <cstdint>
#include <functional>

namespace eng {
class Node;
class Runtime;
}  // namespace eng

namespace kit {

using Decision = std::function<bool(eng::Runtime&)>;
using Choice = std::function<std::int32_t(eng::Runtime&)>;
using NodeLookup = std::function<eng::Node*(eng::Runtime&)>;  // nullptr: none now

// The hook's answer, or `fallback` when it is unset.
inline bool decide(const Decision& d, eng::Runtime& rt, bool fallback) { return d ? d(rt) : fallback; }

}  // namespace kit
