/*
 * Turns anchors, sizes and offsets into widget rectangles and creates the nodes that carry them.
 * place and fill do the rectangle arithmetic; the other helpers add a named child with its widget
 * and go through one of the two. They return references, so a scene's builder can go on setting
 * fields or hang more children below.
 */
#include "scenes/common/ui_build.h"

namespace scenes::ui {

// Both anchors meet in one point, so the parent's size moves the rectangle but never stretches it.
// Size {560, 420} without an offset gives corners {-280, -210} and {280, 210}.
void place(eng::Widget& w, vec2 anchor, vec2 size, vec2 offset) {
  w.rect.anchor_min = w.rect.anchor_max = anchor;
  w.rect.offset_min = offset - size * 0.5f;
  w.rect.offset_max = offset + size * 0.5f;
}

void fill(eng::Widget& w) {
  w.rect.anchor_min = vec2(0);
  w.rect.anchor_max = vec2(1);
  w.rect.offset_min = w.rect.offset_max = vec2(0);
}

eng::Node& full_panel(eng::Node& parent, const std::string& name, vec4 color, int order, bool active) {
  auto& n = parent.add_child(name);
  auto& p = n.add<eng::Panel>();
  fill(p);
  p.color = color;
  p.corner_radius = 0;
  p.order = order;
  n.set_active(active);
  return n;
}

eng::Node& dialog(eng::Node& parent, const std::string& name, const std::string& title, int order, vec2 size) {
  auto& n = full_panel(parent, name, {0, 0, 0, 0.45f}, order, false);
  auto& box = n.add_child("Box");
  auto& p = box.add<eng::Panel>();
  place(p, {0.5f, 0.5f}, size);
  p.color = kPanelColor;
  auto& t = n.add_child("Title").add<eng::Text>();
  // The title is a sibling of the box, so it is measured from the shared centre: at height 420,
  // -210 + 50 puts it 160 above.
  place(t, {0.5f, 0.5f}, {size.x - 40, 60}, {0, -size.y * 0.5f + 50});
  t.text = title;
  t.size = 40;
  t.bold = true;
  return n;
}

eng::Text& text(
    eng::Node& parent, const std::string& name, const std::string& s, float size, vec2 anchor, vec2 box, vec2 offset) {
  auto& t = parent.add_child(name).add<eng::Text>();
  place(t, anchor, box, offset);
  t.text = s;
  t.size = size;
  return t;
}

eng::Button& button(eng::Node& parent,
                    const std::string& name,
                    const std::string& label,
                    vec2 anchor,
                    vec2 size,
                    vec2 offset,
                    vec4 color) {
  auto& b = parent.add_child(name).add<eng::Button>();
  place(b, anchor, size, offset);
  b.label = label;
  b.color = color;
  return b;
}

eng::Button& bound_button(eng::Node& parent,
                          eng::Component& target,
                          const std::string& operation,
                          const std::string& label,
                          vec2 anchor,
                          vec2 size,
                          vec2 offset,
                          eng::Arg arg) {
  auto& b = button(parent, operation, label, anchor, size, offset);
  // The binding holds target's address, so the component must still exist when the button is
  // clicked.
  b.on_click.push_back({&target, operation, std::move(arg)});
  return b;
}

}  // namespace scenes::ui
