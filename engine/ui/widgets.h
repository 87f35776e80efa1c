#pragma once
// Widget models: the state and behaviour of interface controls, complete
// without any drawing. The renderer draws them from this state; the pointer,
// touch and scripts act on them through the same calls.
//
// Layout: every widget has a rectangle anchored in its parent's rectangle
// (anchors 0..1 of the parent, offsets in reference pixels of a 1280x720
// canvas), so the interface scales with the window.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/message.h"
#include "engine/ui/icons.h"

namespace eng {

// A call bound in the scene: an operation of a component, with its argument.
struct Binding {
  Component* target = nullptr;
  std::string operation;
  Arg arg;
  std::string describe() const;  // "UIController.Retry" for the scene dump
};

struct UiRect {
  vec2 anchor_min{0.5f}, anchor_max{0.5f};
  vec2 offset_min{-50.0f}, offset_max{50.0f};  // pixels from the anchors
};

// Base of everything drawn in the interface.
class Widget : public Component {
 public:
  UiRect rect;
  vec4 color{1.0f};
  int order = 0;  // drawing order among siblings (higher on top)
  bool focused = false;  // holds the keyboard and gamepad focus (FocusNavigator): drawn with a ring

  // Pixel rectangle (x0, y0, x1, y1) in a canvas of the given size, origin top-left.
  vec4 screen_rect(const vec2& canvas) const;
};

// A filled rectangle behind other widgets (panels, backgrounds).
class Panel : public Widget {
 public:
  float corner_radius = 12.0f;
};

class Text : public Widget {
 public:
  std::string text;
  float size = 28.0f;  // pixels in the reference canvas
  enum class Align { Left, Center, Right } align = Align::Center;
  bool bold = false;
};

// An image whose visible part is `fill` (0..1), for bars and indicators.
class FillImage : public Widget {
 public:
  float fill() const { return fill_; }
  void set_fill(float f);
  enum class Method { Horizontal, Vertical, Radial } method = Method::Horizontal;

 private:
  float fill_ = 1.0f;
};

// An icon drawn by code (icons.h) in the widget's colour, turned clockwise by
// `angle` radians. Like a text, it never blocks the pointer.
class IconImage : public Widget {
 public:
  Icon icon = Icon::None;
  float angle = 0;
};

class Button : public Widget {
 public:
  bool interactable = true;
  std::string label;
  // Drawn in the button's ink: alone, in the middle; with a label, on the
  // left of it (or above it in a button taller than wide).
  Icon icon = Icon::None;
  std::vector<Binding> on_click;
  // Presses the button as the player would: nothing when not interactable or
  // not active in the hierarchy. Returns whether it was pressed.
  bool click();
};

class Toggle : public Widget {
 public:
  bool interactable = true;
  std::string label;
  bool is_on() const { return on_; }
  // Switches it; the change notification fires only on a real change.
  void set_on(bool on);
  // Sets the state without notifying (scene set-up).
  void set_on_silently(bool on) { on_ = on; }
  // As the player: refused when not interactable or not active.
  bool player_set(bool on);
  std::vector<Binding> on_change;  // operations called on a change
  std::function<void(bool)> on_change_callback;  // for code that listens

 private:
  bool on_ = false;
};

class Slider : public Widget {
 public:
  bool interactable = true;
  bool vertical = false;  // bottom (min) to top (max) instead of left to right
  float min_value() const { return min_; }
  float max_value() const { return max_; }
  void set_range(float lo, float hi);
  // One end at a time, as a slider's inspector sets them: the other end
  // follows when it would cross, and the value is kept within the range.
  void set_max_value(float hi);
  void set_min_value(float lo);
  float value() const { return value_; }
  // Kept within the range; the change notification fires on a real change.
  void set_value(float v);
  float normalized() const;
  bool player_set(float v);
  std::vector<Binding> on_change;
  std::function<void(float)> on_change_callback;

 private:
  float min_ = 0, max_ = 1, value_ = 0;
};

// A common opacity for a node's widgets and everything below it.
class WidgetGroup : public Component {
 public:
  float alpha = 1.0f;
  bool interactable = true;
};

// Calls a binding (logs when its target cannot take it).
void fire(const Binding& b);
void fire_all(const std::vector<Binding>& bs);

}  // namespace eng
