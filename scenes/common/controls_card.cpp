#include "scenes/common/controls_card.h"

#include "scenes/common/ui_build.h"

namespace scenes::ui {

std::span<const eng::Operation> ControlsCard::operations() const {
  static const eng::Operation ops[] = {
      eng::op<&ControlsCard::Help>("Help"),
      eng::op<&ControlsCard::Close>("Close"),
  };
  return ops;
}

void ControlsCard::Help() {
  if (card) card->set_active(true);
}

void ControlsCard::Close() {
  if (card) card->set_active(false);
}

bool ControlsCard::is_open() const { return card && card->active_self(); }

namespace {

constexpr float kRowHeight = 27.0f;
constexpr float kSectionGap = 10.0f;
// Column left edges and widths inside the box, in reference pixels.
constexpr float kColumnX[4] = {40, 250, 480, 690};
constexpr float kColumnW[4] = {200, 220, 200, 300};
const vec4 kHeadColor{0.95f, 0.80f, 0.30f, 1.0f};
const vec4 kCellColor{0.90f, 0.92f, 0.96f, 1.0f};
const vec4 kActionColor{0.72f, 0.78f, 0.88f, 1.0f};

void cell(eng::Node& box, const std::string& name, const std::string& s, int column, float y, vec4 color, bool bold) {
  auto& t = box.add_child(name).add<eng::Text>();
  t.rect.anchor_min = t.rect.anchor_max = {0, 0};
  t.rect.offset_min = {kColumnX[column], y};
  t.rect.offset_max = {kColumnX[column] + kColumnW[column], y + kRowHeight};
  t.text = s.empty() ? "-" : s;
  t.size = bold ? 20.0f : 18.0f;
  t.bold = bold;
  t.align = eng::Text::Align::Left;
  t.color = color;
  t.order = 1;
}

}  // namespace

ControlsCard& build_controls_card(eng::Node& parent, const std::vector<ControlsSection>& sections, int order) {
  auto& root = parent.add_child("ControlsCard");
  auto& c = root.add<ControlsCard>();
  // Siblings draw by their widget's order: an empty text (which draws
  // nothing and takes no pointer) gives the root its place among them.
  root.add<eng::Text>().order = order;
  // One line for the column heads (with the first section's title), one
  // for each later section's title, one per row.
  std::size_t lines = sections.empty() ? 1 : sections.size();
  for (const auto& s : sections) lines += s.rows.size();
  const float gaps = kSectionGap * static_cast<float>(sections.empty() ? 0 : sections.size() - 1);
  const vec2 size{1040, 90.0f + kRowHeight * static_cast<float>(lines) + gaps + 90.0f};
  auto& card = dialog(root, "Card", "Controls", order, size);
  c.card = &card;
  auto& box = *card.find_child("Box");
  box.get<eng::Panel>()->color.a = 1.0f;  // the page behind would show through the small print

  float y = 85;
  const char* heads[4] = {"", "Keyboard", "Gamepad", "Mouse, touch"};
  for (int i = 1; i < 4; ++i) cell(box, std::string("Head ") + heads[i], heads[i], i, y, kHeadColor, true);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const ControlsSection& s = sections[i];
    if (i > 0) y += kRowHeight + kSectionGap;
    cell(box, s.title, s.title, 0, y, kHeadColor, true);
    for (const auto& r : s.rows) {
      y += kRowHeight;
      const std::string base = s.title + " " + r.action;  // no "/": names are path parts
      cell(box, base, r.action, 0, y, kActionColor, false);
      cell(box, base + " keys", r.keys, 1, y, kCellColor, false);
      cell(box, base + " gamepad", r.gamepad, 2, y, kCellColor, false);
      cell(box, base + " pointer", r.pointer, 3, y, kCellColor, false);
    }
  }
  bound_button(card, c, "Close", "Close", {0.5f, 0.5f}, {220, 60}, {0, size.y * 0.5f - 50});
  return c;
}

}  // namespace scenes::ui
