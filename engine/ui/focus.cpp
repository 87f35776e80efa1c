#include "engine/ui/focus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/ui/ui_layout.h"

namespace eng {

namespace {

const vec2 kCanvas{1280.0f, 720.0f};  // focus works in reference pixels; only the geometry's shape matters

bool group_allows(const Node& n) {
  for (const Node* p = &n; p; p = p->parent())
    if (auto* g = p->get<WidgetGroup>(); g && g->enabled() && !g->interactable) return false;
  return true;
}

bool takes_focus(const Widget* w) {
  if (auto* b = dynamic_cast<const Button*>(w)) return b->interactable;
  if (auto* t = dynamic_cast<const Toggle*>(w)) return t->interactable;
  return false;
}

vec2 centre(const vec4& r) { return {(r.x + r.z) * 0.5f, (r.y + r.w) * 0.5f}; }

}  // namespace

std::vector<Widget*> FocusNavigator::candidates() const {
  std::vector<Widget*> out;
  const Scene* scene = node().scene();
  if (!scene) return out;
  for (const UiItem& it : collect_widgets(*scene, kCanvas)) {
    if (!takes_focus(it.widget) || it.alpha <= 0.0f || !group_allows(it.widget->node())) continue;
    // Reachable: the pointer would press this very control at its centre.
    if (hit_test(*scene, kCanvas, centre(it.rect)) != it.widget) continue;
    out.push_back(it.widget);
  }
  std::stable_sort(out.begin(), out.end(), [](Widget* a, Widget* b) {
    const vec2 ca = centre(a->screen_rect(kCanvas)), cb = centre(b->screen_rect(kCanvas));
    // Rows first (controls within a few pixels of one line are one row), then left to right.
    if (std::abs(ca.y - cb.y) > 8.0f) return ca.y < cb.y;
    return ca.x < cb.x;
  });
  return out;
}

bool FocusNavigator::valid(const std::vector<Widget*>& now) const {
  return focus_ && std::find(now.begin(), now.end(), focus_) != now.end();
}

namespace {
// Whether a widget is still part of the scene, shown or not (a destroyed one is not).
bool alive(const Node& n, const Widget* w) {
  for (auto& c : n.components())
    if (c.get() == w) return true;
  for (auto& ch : n.children())
    if (alive(*ch, w)) return true;
  return false;
}
bool alive(const Scene& s, const Widget* w) {
  for (auto& r : s.roots())
    if (alive(*r, w)) return true;
  return false;
}
}  // namespace

void FocusNavigator::set_focus(Widget* w) {
  if (focus_ == w) return;
  if (focus_ && node().scene() && alive(*node().scene(), focus_)) focus_->focused = false;
  focus_ = w;
  if (focus_) focus_->focused = true;
}

Widget* FocusNavigator::first(const std::vector<Widget*>& now) const {
  for (Widget* w : preferred)
    if (w && std::find(now.begin(), now.end(), w) != now.end()) return w;
  return now.empty() ? nullptr : now.front();
}

void FocusNavigator::move(int dx, int dy) {
  const std::vector<Widget*> now = candidates();
  if (!valid(now)) return set_focus(first(now));
  const vec2 from = centre(focus_->screen_rect(kCanvas));
  const vec2 dir(static_cast<float>(dx), static_cast<float>(dy));
  Widget* best = nullptr;
  float best_score = std::numeric_limits<float>::max();
  for (Widget* w : now) {
    if (w == focus_) continue;
    const vec2 d = centre(w->screen_rect(kCanvas)) - from;
    const float along = d.x * dir.x + d.y * dir.y;
    if (along <= 1.0f) continue;  // not in that direction
    const float across = std::abs(d.x * dir.y - d.y * dir.x);
    const float score = along + 2.0f * across;  // straight ahead before off to the side
    if (score < best_score) {
      best_score = score;
      best = w;
    }
  }
  if (best) set_focus(best);
}

bool FocusNavigator::press() {
  const std::vector<Widget*> now = candidates();
  if (!valid(now)) {
    set_focus(first(now));
    return false;
  }
  if (auto* b = dynamic_cast<Button*>(focus_)) return b->click();
  if (auto* t = dynamic_cast<Toggle*>(focus_)) return t->player_set(!t->is_on());
  return false;
}

bool FocusNavigator::back() {
  const std::vector<Widget*> now = candidates();
  for (Button* b : backButtons)
    if (b && std::find(now.begin(), now.end(), b) != now.end()) return b->click();
  return false;
}

void FocusNavigator::on_update() {
  const InputState& in = runtime().input();
  // Gamepad buttons are held states: a press is a button that was not held last frame.
  const GamepadState& pad = in.gamepad();
  auto pad_pressed = [&](int b) { return pad.buttons.count(b) && !pad_held_.count(b); };
  int stick = 0;
  if (pad.connected) {
    const vec2 s = pad.left_stick;
    if (std::max(std::abs(s.x), std::abs(s.y)) >= kStickThreshold)
      stick = std::abs(s.x) > std::abs(s.y) ? (s.x > 0 ? 4 : 3) : (s.y > 0 ? 2 : 1);
  }
  const bool stick_moved = stick != 0 && stick != stick_dir_;
  stick_dir_ = stick;

  int dx = 0, dy = 0;
  if (in.pressed(key::kUp) || pad_pressed(kPadUp) || (stick_moved && stick == 1)) dy = -1;
  else if (in.pressed(key::kDown) || pad_pressed(kPadDown) || (stick_moved && stick == 2)) dy = 1;
  else if (in.pressed(key::kLeft) || pad_pressed(kPadLeft) || (stick_moved && stick == 3)) dx = -1;
  else if (in.pressed(key::kRight) || pad_pressed(kPadRight) || (stick_moved && stick == 4)) dx = 1;
  const bool enter = in.pressed(kKeyPress) || pad_pressed(kPadSouth);
  const bool go_back = in.pressed(kKeyBack) || pad_pressed(kPadEast);
  pad_held_ = pad.buttons;

  if (dx || dy) {
    move(dx, dy);
  } else if (enter) {
    press();
  } else if (go_back) {
    back();
  } else {
    // Keep the focus on something that shows.
    const std::vector<Widget*> now = candidates();
    if (!valid(now)) set_focus(first(now));
  }
}

void FocusNavigator::on_disable() {
  // Switched off: no ring is left on screen.
  set_focus(nullptr);
}

}  // namespace eng
