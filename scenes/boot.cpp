/*
 * Builds the splash scene: a camera, a canvas panel holding two lines of text, and a node that
 * carries the loading component.
 */
#include "engine/render/model.h"
#include "engine/ui/widgets.h"
#include "scenes/common/ui_build.h"
#include "scenes/registry.h"
#include "state/loading.h"

namespace scenes {

namespace {
eng::Text& full_text(eng::Node& n, std::string text, float size, eng::vec2 a0, eng::vec2 a1) {
  auto& t = n.add<eng::Text>();
  t.text = std::move(text);
  t.size = size;
  ui::fill(t);
  // Set after the fill, so these anchors are the ones that last.
  t.rect.anchor_min = a0;
  t.rect.anchor_max = a1;
  return t;
}
}  // namespace

void build_boot(eng::Scene& s) {
  auto& cam = s.create("Main Camera");
  cam.add<eng::Camera>().clear_color = eng::vec4(0.08f, 0.10f, 0.16f, 1.0f);

  auto& canvas = s.create("Canvas");
  auto& bg = canvas.add_child("Splash");
  auto& panel = bg.add<eng::Panel>();
  ui::fill(panel);
  panel.color = ui::kPageColor;
  panel.corner_radius = 0;
  full_text(bg.add_child("Title"), "Parking Challenge", 72, {0, 0.35f}, {1, 0.55f}).bold = true;
  // This band starts at 0.55, where the title's ends. C2 B7 is a UTF-8 middle dot, and the space
  // after it ends the hex escape.
  full_text(bg.add_child("Subtitle"), "Auto-rickshaw  \xC2\xB7  Jeep  \xC2\xB7  Bus", 30, {0, 0.55f}, {1, 0.63f});

  s.create("Loading").add<state::loading>();
}

}  // namespace scenes
