#pragma once
// The flags shared by the scenes of one running game. They live as long as
// its runtime and survive scene loads; their owners reset the yes/no ones when a drive is set
// up. Text flags are unset (no text) at start and never reset.
//
//   mode       gameManager.SelectionMode   "Free" / "TimeBased"      set by the menu's mode buttons
//   route      UIController.SelectionMode  "levels" / "Main"         set when leaving a drive
//   gameOver   gameManager                 true after a time-out
//   timeOver   gameManager                 true after a time-out
//   isPause    UIController                true while play is paused or ended
//   isParked   UIController                true once crash damage reached its limit
//   isComplete Parking                     true once a parking has completed
#include <optional>
#include <string>
#include <string_view>

namespace eng {
class Runtime;
}

namespace state {

struct Flags {
  std::optional<std::string> mode;  // gameManager.SelectionMode
  std::optional<std::string> route;  // UIController.SelectionMode
  bool gameOver = false;
  bool timeOver = false;
  bool isPause = false;
  bool isParked = false;
  bool isComplete = false;

  // Text flags compare exactly; unset equals no value.
  bool mode_is(std::string_view v) const { return mode && *mode == v; }
  bool route_is(std::string_view v) const { return route && *route == v; }
};

// The flags of the game that `rt` runs.
Flags& flags(eng::Runtime& rt);
void reset_flags(eng::Runtime& rt);  // back to the start state (tests and scenarios)

// Values the game acts on.
inline constexpr std::string_view kModeFree = "Free";
inline constexpr std::string_view kModeTimeBased = "TimeBased";
inline constexpr std::string_view kRouteLevels = "levels";
inline constexpr std::string_view kRouteMain = "Main";

}  // namespace state
