#pragma once
// Icons drawn by code from the interface's own primitives (rounded, possibly
// turned rectangles and discs), so they scale with the window and need no
// picture files.
//
//   Arrow      points up before it is turned (guidance towards a place)
//   Handbrake  a lever standing up from its pivot, with its release button
//   Camera     a camera body with its lens (the camera view switch)
//   Pause      two upright bars
#include <vector>

#include "engine/core/math.h"

namespace eng {

struct UiCmd;  // ui_layout.h

enum class Icon { None, Arrow, Handbrake, Camera, Pause };

// Appends the primitives of `icon` drawn in the largest square centred in
// `box`, in `ink`, turned clockwise by `angle` radians about the box's
// centre. `hole` is the colour of the cut-outs (a lens in a camera body):
// the colour of what the icon is drawn on.
void add_icon(std::vector<UiCmd>& out, Icon icon, const vec4& box, const vec4& ink, const vec4& hole, float angle = 0);

}  // namespace eng
