#pragma once
// Draws the interface primitives (ui_layout.h) with OpenGL over the scene:
// rounded rectangles with smooth edges, pie fills and text from the baked
// fonts. Needs a current GL context.
#include <memory>
#include <vector>

#include "engine/ui/font.h"
#include "engine/ui/ui_layout.h"

namespace eng {

// Where each line of a text command goes: its pixel size after shrinking to
// fit the rectangle, and each line's baseline origin. Headless, for tests.
struct TextPlacement {
  float size = 0;
  std::vector<std::pair<std::string, vec2>> lines;
};
TextPlacement place_text(const Font& font, const UiCmd& cmd);

// The interface's quads (each a program and a pixel rectangle, in drawing
// order) gathered into runs of one program each, so that a frame takes a few
// draws however the kinds alternate. A quad joins the first run of its
// program that comes after every run holding a quad it overlaps, so wherever
// two quads overlap the later one still lands on top. Headless, for tests.
struct UiQuad {
  int mode = 0;
  vec4 rect{0};  // x0, y0, x1, y1
};
struct UiRun {
  int mode = 0;
  std::vector<std::size_t> quads;  // indices into the list, in drawing order
};
std::vector<UiRun> group_quads(const std::vector<UiQuad>& quads);

// True when an opaque, unturned rectangle with square corners covers the whole canvas
// (a full-screen page): nothing of the scene under it would show.
bool covers_canvas(const std::vector<UiCmd>& cmds, const vec2& canvas);

class UiRenderer {
 public:
  // Loads the regular and bold fonts; a missing font is logged (naming the
  // file) and texts are then skipped.
  UiRenderer(const std::string& regular_path, const std::string& bold_path);
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  void draw(const std::vector<UiCmd>& cmds, int width, int height);
  const Font* font(bool bold) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
