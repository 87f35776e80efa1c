#pragma once
// What the interface looks like and what a pointer touches, worked out from
// the widget models alone (no GL), so drawing and hit-testing can be tested
// headless.
//
// Draw order: scene roots in order, each node before its children, siblings
// by Widget::order (stable), so later and higher-order widgets are on top.
// Only widgets active in the hierarchy (and enabled) are drawn and hit; a
// WidgetGroup's alpha multiplies the opacity of everything below it.
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/ui/widgets.h"

namespace eng {

class Scene;

struct UiItem {
  Widget* widget = nullptr;
  vec4 rect{0};  // x0, y0, x1, y1 in canvas pixels, origin top-left
  float alpha = 1.0f;  // product of the WidgetGroup alphas above it
};

// Widgets in drawing order (bottom first).
std::vector<UiItem> collect_widgets(const Scene& scene, const vec2& canvas);

// The topmost widget under `point` that takes pointer input (buttons, toggles,
// sliders) or blocks it (panels, images drawn over them). Texts never block.
// Fully transparent groups (alpha 0) are not hit. Null when nothing is there.
Widget* hit_test(const Scene& scene, const vec2& canvas, const vec2& point);

// Interface scale for a canvas: reference pixels (1280x720) to canvas pixels.
float ui_scale(const vec2& canvas);

// One primitive of the interface picture.
struct UiCmd {
  enum class Kind { Rect, Text, Pie } kind = Kind::Rect;
  vec4 rect{0};
  vec4 color{1};
  float radius = 0;  // corner radius in canvas pixels (Rect)
  float angle = 0;  // Rect: turned clockwise about its centre by this many radians
  float fill = 1;  // Pie: the visible part 0..1, clockwise from the top
  std::string text;  // Text
  float size = 0;  // Text: pixel size in the canvas
  bool bold = false;
  Text::Align align = Text::Align::Center;
};

// The interface as primitives for a canvas. `pressed` is the widget a pointer
// holds down now (drawn darker), or null.
std::vector<UiCmd> build_ui(const Scene& scene, const vec2& canvas, const Widget* pressed = nullptr);

// Adds a short message over the interface, near the bottom of the canvas (a
// dark band with the text), e.g. why a store page did not open.
void add_notice(std::vector<UiCmd>& cmds, const std::string& text, const vec2& canvas);
// How long a window shows such a message.
inline constexpr double kNoticeSeconds = 4.0;

// Routes pointer and touch events to the widgets: a press captures the widget
// under it; releasing over the same button clicks it, over the same toggle
// switches it; a captured slider follows the pointer while held. The runtime
// owns the one router of a game (Runtime::pointer_router) and feeds it at its
// input point.

class PointerRouter {
 public:
  // Returns the widget the event acted on (the hit on Down), or null.
  Widget* handle(const Scene& scene, const vec2& canvas, const PointerEvent& e);
  // The widget held by pointer `id` if it still exists in the scene.
  const Widget* pressed(const Scene& scene, const vec2& canvas, int id = 0) const;
  const Widget* any_pressed(const Scene& scene, const vec2& canvas) const;
  void clear() { captures_.clear(); }

 private:
  struct Capture {
    int id;
    Widget* widget;
  };
  std::vector<Capture> captures_;
};

}  // namespace eng
