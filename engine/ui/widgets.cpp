/*
 * Works out widget rectangles, keeps control values in range and turns changes into calls on bound
 * components. Player input enters through click and player_set, which refuse a disabled control;
 * code that calls set_on or set_value skips that check. A change is stored first, then told to the
 * callback, then to the bindings through fire_all.
 */
#include "engine/ui/widgets.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"

namespace eng {

std::string Binding::describe() const {
  std::string s = (target ? target->type_name() : std::string("(none)")) + "." + operation;
  const std::string a = eng::describe(arg);
  if (!a.empty()) s += "(" + a + ")";
  return s;
}

void fire(const Binding& b) {
  if (!b.target) {
    log_warning("binding " + b.operation + " has no target");
    return;
  }
  b.target->runtime().invoke(*b.target, b.operation, b.arg);
}

void fire_all(const std::vector<Binding>& bs) {
  // A copy: an operation may rewire or destroy the widget.
  const std::vector<Binding> copy = bs;
  for (const Binding& b : copy) fire(b);
}

// Offsets scale with the canvas, not the parent. On 1920x1080 the scale is 1.5, so a root widget
// with the default rectangle spans 885, 465 to 1035, 615.
vec4 Widget::screen_rect(const vec2& canvas) const {
  // Parent rectangle: the nearest ancestor widget's, else the whole canvas.
  vec4 parent(0, 0, canvas.x, canvas.y);
  for (Node* p = node().parent(); p; p = p->parent())
    if (auto* w = p->get<Widget>()) {
      parent = w->screen_rect(canvas);
      break;
    }
  const float scale = std::min(canvas.x / 1280.0f, canvas.y / 720.0f);
  const vec2 size(parent.z - parent.x, parent.w - parent.y);
  const vec2 a0 = vec2(parent.x, parent.y) + rect.anchor_min * size;
  const vec2 a1 = vec2(parent.x, parent.y) + rect.anchor_max * size;
  return {a0.x + rect.offset_min.x * scale,
          a0.y + rect.offset_min.y * scale,
          a1.x + rect.offset_max.x * scale,
          a1.y + rect.offset_max.y * scale};
}

void FillImage::set_fill(float f) { fill_ = std::clamp(f, 0.0f, 1.0f); }

// One non-interactable group on the node itself or on any ancestor is enough to refuse.
static bool group_allows(const Node& n) {
  for (const Node* p = &n; p; p = p->parent())
    if (auto* g = p->get<WidgetGroup>(); g && !g->interactable) return false;
  return true;
}

bool Button::click() {
  if (!interactable || !active_and_enabled() || !group_allows(node())) return false;
  fire_all(on_click);
  return true;
}

void Toggle::set_on(bool on) {
  // A listener that sets the same state again stops here instead of notifying in a loop.
  if (on_ == on) return;
  on_ = on;
  if (on_change_callback) on_change_callback(on_);
  fire_all(on_change);
}

bool Toggle::player_set(bool on) {
  if (!interactable || !active_and_enabled() || !group_allows(node())) return false;
  set_on(on);
  return true;
}

// The ends may come in either order. The value is clamped without notifying anyone, as in the two
// setters below.
void Slider::set_range(float lo, float hi) {
  min_ = std::min(lo, hi);
  max_ = std::max(lo, hi);
  value_ = std::clamp(value_, min_, max_);
}

void Slider::set_max_value(float hi) {
  // With a range of 0..1, setting the maximum to -5 moves the minimum and the value to -5 too.
  max_ = hi;
  if (min_ > max_) min_ = max_;
  value_ = std::clamp(value_, min_, max_);
}

void Slider::set_min_value(float lo) {
  min_ = lo;
  if (max_ < min_) max_ = min_;
  value_ = std::clamp(value_, min_, max_);
}

void Slider::set_value(float v) {
  v = std::clamp(v, min_, max_);
  if (v == value_) return;
  value_ = v;
  if (on_change_callback) on_change_callback(value_);
  fire_all(on_change);
}

// An empty range gives 0 rather than a division by zero.
float Slider::normalized() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0f; }

bool Slider::player_set(float v) {
  if (!interactable || !active_and_enabled() || !group_allows(node())) return false;
  set_value(v);
  return true;
}

}  // namespace eng
