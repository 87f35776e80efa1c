/*
 * Translates key names to codes and back, and turns events fed between frames into edges that last
 * one frame. Feeders fill pending state, begin_frame moves it to where pressed and released read
 * it, and end_frame clears it, so code that reads edges must run between those two calls. Held
 * state changes at once.
 */
#include "engine/input/input.h"

#include <charconv>
#include <map>

namespace eng {

namespace {
const std::map<std::string_view, int>& named_keys() {
  static const std::map<std::string_view, int> m = {
      {"escape", key::kEscape},
      {"esc", key::kEscape},
      {"return", key::kReturn},
      {"enter", key::kReturn},
      {"space", key::kSpace},
      {"tab", key::kTab},
      {"backspace", key::kBackspace},
      {"up", key::kUp},
      {"down", key::kDown},
      {"left", key::kLeft},
      {"right", key::kRight},
      {"shift", key::kLeftShift},
      {"left shift", key::kLeftShift},
      {"ctrl", key::kLeftCtrl},
      {"f11", key::kF11},
      {"f12", key::kF12},
  };
  return m;
}
}  // namespace

std::optional<int> key_from_name(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (auto it = named_keys().find(name); it != named_keys().end()) return it->second;
  if (name.size() == 1) {
    char c = name[0];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c > 32 && c < 127) return static_cast<int>(c);
  }
  int code = 0;
  // The whole name must be a number: "27" gives 27, "27x" nothing. A lone digit was taken above as
  // a character, so "5" gives 53.
  auto [p, ec] = std::from_chars(name.data(), name.data() + name.size(), code);
  if (ec == std::errc() && p == name.data() + name.size() && code > 0 && code < 1024) return code;
  return std::nullopt;
}

std::string key_name(int code) {
  // Without skipping these aliases, map order would name code 13 "enter" instead of "return".
  for (auto& [n, c] : named_keys())
    if (c == code && n != "esc" && n != "enter" && n != "left shift") return std::string(n);
  if (code > 32 && code < 127) return std::string(1, static_cast<char>(code));
  return std::to_string(code);
}

void InputState::key_down(int code) {
  // A repeated down for a held key makes no second press.
  if (!held_.count(code)) pending_down_.insert(code);
  held_.insert(code);
}

void InputState::key_up(int code) {
  if (held_.erase(code)) pending_up_.insert(code);
}

void InputState::release_all() {
  // Each held key gets a release edge, as if it had come up.
  for (int k : held_) pending_up_.insert(k);
  held_.clear();
  pointer_held_ = false;
  touches_.clear();
  gamepad_.left_stick = gamepad_.right_stick = vec2(0);
  gamepad_.left_trigger = gamepad_.right_trigger = 0;
  gamepad_.buttons.clear();
}

std::vector<PointerEvent> InputState::take_pointer_events() {
  std::vector<PointerEvent> out;
  out.swap(pointer_events_);
  return out;
}

void InputState::begin_frame() {
  pressed_ = std::move(pending_down_);
  released_ = std::move(pending_up_);
  // A moved-from set is not guaranteed to be empty.
  pending_down_.clear();
  pending_up_.clear();
  pointer_pressed_now_ = pointer_pressed_;
  pointer_released_now_ = pointer_released_;
  pointer_pressed_ = pointer_released_ = false;
}

void InputState::end_frame() {
  pressed_.clear();
  released_.clear();
  pointer_pressed_now_ = pointer_released_now_ = false;
  for (auto& t : touches_) t.began = false;
  // An ended touch stays readable until the frame ends.
  std::erase_if(touches_, [](const Touch& t) { return t.ended; });
}

bool InputState::held(std::string_view name) const {
  auto k = key_from_name(name);
  return k && held(*k);
}

bool InputState::pressed(std::string_view name) const {
  auto k = key_from_name(name);
  return k && pressed(*k);
}

}  // namespace eng
