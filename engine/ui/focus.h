#pragma once
// FocusNavigator: lets keyboard and gamepad work a scene's interface as the
// pointer does. One widget holds the focus and is drawn with a ring; the
// arrow keys or the D-pad (or the left stick) move it to the nearest control
// in that direction, Enter or the gamepad's south button presses it (a
// button clicks, a toggle switches), and Backspace or the east button presses
// the first of `backButtons` that the player can reach now.
//
// The controls that can take the focus are the buttons and toggles the
// pointer could press at their centre: active, interactable, not behind a
// dialog or another page drawn over them. When the focused control goes
// (its page was hidden) the focus moves to the first preferred control that
// shows, else to the first in reading order.
#include <set>
#include <vector>

#include "engine/core/component.h"
#include "engine/input/input.h"
#include "engine/ui/widgets.h"

namespace eng {

class FocusNavigator : public Component {
 public:
  // SDL game controller button indices.
  static constexpr int kPadSouth = 0, kPadEast = 1;
  static constexpr int kPadUp = 11, kPadDown = 12, kPadLeft = 13, kPadRight = 14;
  static constexpr float kStickThreshold = 0.6f;
  // Keys: the arrows move the focus; these press and go back.
  static constexpr int kKeyPress = key::kReturn, kKeyBack = key::kBackspace;

  std::vector<Button*> backButtons;  // each page's back control
  // Where the focus goes when it has to be placed anew (the page changed):
  // the first of these that can take it, else the first control in reading order.
  std::vector<Widget*> preferred;

  void on_update() override;
  void on_disable() override;

  Widget* focused() const { return focus_; }
  // The controls that can take the focus now, in reading order.
  std::vector<Widget*> candidates() const;
  // Moves the focus one step in a direction (dx, dy: -1, 0 or 1; +y down).
  void move(int dx, int dy);
  // Presses the focused control; false when there is none.
  bool press();
  // Presses the first reachable back button; false when none is.
  bool back();

 private:
  void set_focus(Widget* w);
  Widget* first(const std::vector<Widget*>& now) const;
  bool valid(const std::vector<Widget*>& now) const;
  Widget* focus_ = nullptr;
  std::set<int> pad_held_;
  int stick_dir_ = 0;  // last stick direction as 1..4, 0 centred
};

}  // namespace eng
