#pragma once
// The stored switches as the kit's hooks ask for them (kit/hooks.h): the
// builders hand these to the follow camera, the vehicles and the loading
// screen, which know no stored keys themselves.
#include <cstdint>

namespace eng {
class Runtime;
}

namespace state {

bool music_on(eng::Runtime& rt);  // "Music" reads exactly 1
std::int32_t stored_vehicle(eng::Runtime& rt);  // "Vehicle" as stored

}  // namespace state
