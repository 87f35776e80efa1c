#pragma once
// The controls card: a dialog listing what each key, gamepad control and the
// mouse or touch do. The menu opens it by itself once per installation and
// from its help button; the drive's pause panel has a help button too.
//
// The card's rows come from the caller (scenes/controls_sheet.h assembles
// them from the bindings the game really uses), so the card never tells a
// key the game does not answer to.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/node.h"

namespace scenes::ui {

struct ControlsRow {
  std::string action;
  std::string keys;  // empty: no key does it
  std::string gamepad;
  std::string pointer;  // mouse and touch
};

struct ControlsSection {
  std::string title;  // "Driving", "Menu", ...
  std::vector<ControlsRow> rows;
};

// Opens and closes the card. It sits on the card's root, which stays active;
// the dialog is its child "Card".
class ControlsCard : public eng::Component {
 public:
  eng::Node* card = nullptr;
  void Help();  // opens it
  void Close();
  bool is_open() const;
  std::span<const eng::Operation> operations() const override;
};

// Builds parent/"ControlsCard" (with the component) and its inactive dialog
// "ControlsCard/Card", drawn at `order` among the parent's children, with a
// "Close" button.
ControlsCard& build_controls_card(eng::Node& parent, const std::vector<ControlsSection>& sections, int order);

}  // namespace scenes::ui
