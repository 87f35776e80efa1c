// Icons drawn by code: they turn as a whole about their centre, sit inside
// the widget that shows them, and never take the pointer from a button
// under them.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/icons.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/widgets.h"
#include "fixture.h"

using testing_fixture::World;

namespace {

constexpr float kQuarter = 1.5707964f;

eng::vec2 centre(const eng::vec4& r) { return {(r.x + r.z) * 0.5f, (r.y + r.w) * 0.5f}; }

// Where an icon's parts lie on average, from the box's centre, in box halves.
eng::vec2 weight(eng::Icon icon, float angle) {
  std::vector<eng::UiCmd> cmds;
  const eng::vec4 box{100, 100, 200, 200};
  eng::add_icon(cmds, icon, box, eng::vec4(1), eng::vec4(0, 0, 0, 1), angle);
  EXPECT_FALSE(cmds.empty());
  eng::vec2 sum(0);
  for (const eng::UiCmd& c : cmds) {
    EXPECT_EQ(c.kind, eng::UiCmd::Kind::Rect);
    sum += centre(c.rect) - eng::vec2(150, 150);
  }
  return sum / (static_cast<float>(cmds.size()) * 50.0f);
}

TEST(Icons, AnArrowTurnsAsAWholeAboutItsCentre) {
  struct Row {
    float angle;
    eng::vec2 towards;  // where the head, and so the weight, lies
  };
  const Row rows[] = {{0, {0, -1}}, {kQuarter, {1, 0}}, {2 * kQuarter, {0, 1}}, {-kQuarter, {-1, 0}}};
  for (const Row& r : rows) {
    const eng::vec2 w = weight(eng::Icon::Arrow, r.angle);
    EXPECT_GT(glm::dot(w, r.towards), 0.15f) << r.angle << ": " << w.x << ", " << w.y;
    EXPECT_LT(std::abs(glm::dot(w, eng::vec2(r.towards.y, -r.towards.x))), 0.02f) << r.angle;
  }
  // Each part turns with it.
  std::vector<eng::UiCmd> straight, turned;
  eng::add_icon(straight, eng::Icon::Arrow, {0, 0, 60, 60}, eng::vec4(1), eng::vec4(1), 0);
  eng::add_icon(turned, eng::Icon::Arrow, {0, 0, 60, 60}, eng::vec4(1), eng::vec4(1), 0.5f);
  ASSERT_EQ(straight.size(), turned.size());
  for (std::size_t i = 0; i < straight.size(); ++i) EXPECT_NEAR(turned[i].angle - straight[i].angle, 0.5f, 1e-5f);
}

TEST(Icons, ButtonsDrawTheirIconInsideTheirFaceBesideTheLabel) {
  World w;
  eng::Button* button = nullptr;
  eng::IconImage* over = nullptr;
  w.load("S", [&](eng::Scene& s) {
    button = &s.create("Camera").add<eng::Button>();
    button->rect.offset_min = {-65, -38};
    button->rect.offset_max = {65, 38};
    button->label = "C";
    button->icon = eng::Icon::Camera;
    over = &s.create("Over").add<eng::IconImage>();
    over->icon = eng::Icon::Arrow;
    over->rect = button->rect;
  });
  const eng::vec2 canvas(1280, 720);
  const eng::vec4 face = button->screen_rect(canvas);
  const auto cmds = eng::build_ui(*w.rt->scene(), canvas);
  float label_left = 1e9f, icon_right = -1e9f;
  int icon_parts = 0;
  for (const eng::UiCmd& c : cmds) {
    if (c.kind == eng::UiCmd::Kind::Text && c.text == "C") label_left = c.rect.x;
    // The camera's parts are the small rectangles on the face, in the button's ink.
    if (c.kind == eng::UiCmd::Kind::Rect && c.rect.z - c.rect.x < 70 && c.color.r < 0.5f) {
      ++icon_parts;
      EXPECT_TRUE(c.rect.x >= face.x && c.rect.z <= face.z && c.rect.y >= face.y && c.rect.w <= face.w);
      icon_right = std::max(icon_right, c.rect.z);
    }
  }
  EXPECT_GE(icon_parts, 3);
  EXPECT_LE(icon_right, label_left + 1) << "the icon sits left of the label";
  // The arrow drawn over the button does not take its clicks.
  EXPECT_EQ(eng::hit_test(*w.rt->scene(), canvas, centre(face)), button);
}

}  // namespace
