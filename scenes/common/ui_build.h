#pragma once
// Building blocks for scene interfaces: placing widgets, texts, buttons bound
// to an operation, full-screen panels and dialogs. Every scene's builder
// lays out its pages with these so the pages of different scenes look alike.
//
// Sizes and offsets are reference pixels of the 1280x720 canvas (see
// eng::UiRect); anchors are 0..1 of the parent's rectangle.
#include <string>

#include "engine/core/message.h"
#include "engine/core/node.h"
#include "engine/ui/widgets.h"

namespace scenes::ui {

using eng::vec2;
using eng::vec4;

inline const vec4 kPanelColor{0.08f, 0.11f, 0.18f, 0.92f};
inline const vec4 kPageColor{0.10f, 0.14f, 0.22f, 1.0f};
inline const vec4 kButtonColor{0.95f, 0.70f, 0.12f, 1.0f};
inline const vec4 kWhite{1, 1, 1, 1};

// A rectangle of `size` pixels centred `offset` from an anchor point.
void place(eng::Widget& w, vec2 anchor, vec2 size, vec2 offset = vec2(0));
// The whole of the parent's rectangle.
void fill(eng::Widget& w);

// A child node with a panel covering its parent, square-cornered.
eng::Node& full_panel(eng::Node& parent, const std::string& name, vec4 color, int order, bool active);

// A dialog: an inactive child node that dims the screen, with a box of `size`
// in the middle and a bold title at the top of the box.
eng::Node& dialog(
    eng::Node& parent, const std::string& name, const std::string& title, int order, vec2 size = {560, 420});

// A child node named `name` with a text.
eng::Text& text(eng::Node& parent,
                const std::string& name,
                const std::string& s,
                float size,
                vec2 anchor,
                vec2 box,
                vec2 offset = vec2(0));

// A child node named `name` with a button; no binding yet.
eng::Button& button(eng::Node& parent,
                    const std::string& name,
                    const std::string& label,
                    vec2 anchor,
                    vec2 size,
                    vec2 offset = vec2(0),
                    vec4 color = kButtonColor);

// A button named after the operation it triggers, bound to it on `target`.
eng::Button& bound_button(eng::Node& parent,
                          eng::Component& target,
                          const std::string& operation,
                          const std::string& label,
                          vec2 anchor,
                          vec2 size,
                          vec2 offset = vec2(0),
                          eng::Arg arg = {});

}  // namespace scenes::ui
