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
