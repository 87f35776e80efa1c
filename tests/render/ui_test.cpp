// The interface without a window: layout scaling, which widget a pointer hits,
// pressing, switching and dragging through the pointer router, what is drawn
// (and how transparent), and text placement.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/store/settings_store.h"
#include "engine/ui/font.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_renderer.h"

namespace {

using namespace eng;

class Counter : public Component {
 public:
  int clicks = 0;
  void Clicked() { ++clicks; }
  std::span<const Operation> operations() const override {
    static const Operation ops[] = {op<&Counter::Clicked>("Clicked")};
    return ops;
  }
};

UiRect px_rect(float x0, float y0, float x1, float y1) {  // in the reference canvas, from the top-left corner
  UiRect r;
  r.anchor_min = r.anchor_max = vec2(0);
  r.offset_min = {x0, y0};
  r.offset_max = {x1, y1};
  return r;
}

// A page: a full-screen panel, a button, a toggle and a slider on it, a text
// over the button, and a popup panel (inactive at first) covering the button.
struct UiFixture : ::testing::Test {
  MemoryStore store;
  std::unique_ptr<Runtime> rt;
  Counter* counter = nullptr;
  Panel* page = nullptr;
  Button* button = nullptr;
  Toggle* toggle = nullptr;
  Slider* slider = nullptr;
  Text* label = nullptr;
  Node* popup = nullptr;
  const vec2 canvas{1280, 720};

  void SetUp() override {
    Services s;
    s.store = &store;
    rt = std::make_unique<Runtime>(s);
    rt->register_scene("Ui", [this](Scene& sc) {
      counter = &sc.create("Logic").add<Counter>();
      Node& canvas_node = sc.create("Canvas");
      Node& p = canvas_node.add_child("Page");
      page = &p.add<Panel>();
      page->rect = px_rect(0, 0, 1280, 720);
      button = &p.add_child("Play").add<Button>();
      button->rect = px_rect(100, 100, 300, 180);
      button->on_click.push_back({counter, "Clicked", {}});
      button->label = "Play";
      label = &button->node().add_child("Label").add<Text>();
      label->rect = px_rect(0, 0, 0, 0);
      label->rect.anchor_max = vec2(1);
      toggle = &p.add_child("Sound").add<Toggle>();
      toggle->rect = px_rect(100, 300, 300, 360);
      slider = &p.add_child("Volume").add<Slider>();
      slider->rect = px_rect(100, 500, 500, 540);
      popup = &canvas_node.add_child("Popup");
      popup->add<Panel>().rect = px_rect(50, 50, 400, 250);
      popup->set_active(false);
    });
    rt->load_scene("Ui");
    rt->apply_pending_load();
  }
  const Scene& scene() const { return *rt->scene(); }
  void tap(const vec2& p, const vec2& release, const vec2& c) {
    PointerRouter r;
    r.handle(scene(), c, {PointerEvent::Kind::Down, 0, p});
    r.handle(scene(), c, {PointerEvent::Kind::Up, 0, release});
  }
};

TEST_F(UiFixture, LayoutScalesWithTheCanvas) {
  struct Row {
    vec2 canvas;
    vec4 expect;
  };
  const Row rows[] = {
      {{1280, 720}, {100, 100, 300, 180}},
      {{2560, 1440}, {200, 200, 600, 360}},  // high-DPI drawable: everything doubles
      {{1920, 720}, {100, 100, 300, 180}},  // wider only: scale by the smaller ratio
      {{640, 720}, {50, 50, 150, 90}},  // narrow: halves
  };
  for (const Row& r : rows) EXPECT_EQ(button->screen_rect(r.canvas), r.expect) << r.canvas.x << "x" << r.canvas.y;
  // Anchors stretch with the parent: the label fills its button.
  EXPECT_EQ(label->screen_rect({2560, 1440}), vec4(200, 200, 600, 360));
  EXPECT_FLOAT_EQ(ui_scale({2560, 1440}), 2.0f);
}

TEST_F(UiFixture, HitTestFindsTheTopmostWidget) {
  EXPECT_EQ(hit_test(scene(), canvas, {150, 140}), button);  // the text over it does not block
  EXPECT_EQ(hit_test(scene(), canvas, {150, 330}), toggle);
  EXPECT_EQ(hit_test(scene(), canvas, {700, 600}), page);  // panels block what is behind them
  EXPECT_EQ(hit_test(scene(), canvas, {300, 140}), page);  // right edge is outside the button
  EXPECT_EQ(hit_test(scene(), {2560, 1440}, {300, 280}), button);
  popup->set_active(true);
  EXPECT_EQ(hit_test(scene(), canvas, {150, 140}), popup->get<Panel>());
  // A transparent group is not hit; an inactive page is not hit at all.
  popup->add<WidgetGroup>().alpha = 0.0f;
  EXPECT_EQ(hit_test(scene(), canvas, {150, 140}), button);
  page->node().set_active(false);
  EXPECT_EQ(hit_test(scene(), canvas, {150, 140}), nullptr);
}

TEST_F(UiFixture, ButtonsClickOnReleaseInside) {
  tap({150, 140}, {160, 150}, canvas);
  EXPECT_EQ(counter->clicks, 1);
  tap({150, 140}, {700, 600}, canvas);  // dragged off: cancelled
  EXPECT_EQ(counter->clicks, 1);
  tap({700, 600}, {150, 140}, canvas);  // pressed elsewhere, released on it: no click
  EXPECT_EQ(counter->clicks, 1);
  button->interactable = false;
  tap({150, 140}, {150, 140}, canvas);
  EXPECT_EQ(counter->clicks, 1);
  button->interactable = true;
  popup->set_active(true);  // the popup covers it
  tap({150, 140}, {150, 140}, canvas);
  EXPECT_EQ(counter->clicks, 1);
  popup->set_active(false);
  tap({300, 280}, {300, 280}, {2560, 1440});
  EXPECT_EQ(counter->clicks, 2);
}

TEST_F(UiFixture, TogglesSwitchAndSlidersFollowThePointer) {
  int changes = 0;
  toggle->on_change_callback = [&](bool) { ++changes; };
  tap({150, 330}, {150, 330}, canvas);
  EXPECT_TRUE(toggle->is_on());
  tap({150, 330}, {150, 330}, canvas);
  EXPECT_FALSE(toggle->is_on());
  EXPECT_EQ(changes, 2);

  slider->set_range(0, 10);
  PointerRouter r;
  r.handle(scene(), canvas, {PointerEvent::Kind::Down, 0, {200, 520}});
  EXPECT_FLOAT_EQ(slider->value(), 2.5f);
  EXPECT_EQ(r.pressed(scene(), canvas), slider);
  r.handle(scene(), canvas, {PointerEvent::Kind::Move, 0, {400, 900}});  // off the slider: still dragging
  EXPECT_FLOAT_EQ(slider->value(), 7.5f);
  r.handle(scene(), canvas, {PointerEvent::Kind::Move, 0, {2000, 520}});
  EXPECT_FLOAT_EQ(slider->value(), 10.0f);
  r.handle(scene(), canvas, {PointerEvent::Kind::Up, 0, {100, 520}});
  EXPECT_FLOAT_EQ(slider->value(), 0.0f);
  EXPECT_EQ(r.pressed(scene(), canvas), nullptr);
  // Two fingers at once act independently.
  slider->vertical = true;  // now bottom (min) to top (max)
  r.handle(scene(), canvas, {PointerEvent::Kind::Down, 1, {300, 530}});
  r.handle(scene(), canvas, {PointerEvent::Kind::Down, 2, {150, 330}});
  r.handle(scene(), canvas, {PointerEvent::Kind::Move, 1, {300, 510}});
  r.handle(scene(), canvas, {PointerEvent::Kind::Up, 2, {150, 330}});
  EXPECT_FLOAT_EQ(slider->value(), 7.5f);
  EXPECT_TRUE(toggle->is_on());
}

TEST_F(UiFixture, CapturedWidgetGoneWithItsSceneIsDropped) {
  PointerRouter r;
  r.handle(scene(), canvas, {PointerEvent::Kind::Down, 0, {150, 140}});
  rt->register_scene("Other", [](Scene& sc) { sc.create("Empty"); });
  rt->load_scene("Other");
  rt->apply_pending_load();
  rt->frame(1.0 / 60.0);
  EXPECT_EQ(r.pressed(scene(), canvas), nullptr);
  EXPECT_EQ(r.handle(scene(), canvas, {PointerEvent::Kind::Up, 0, {150, 140}}), nullptr);
}

TEST_F(UiFixture, DrawListFollowsActivityOpacityAndState) {
  page->color = vec4(0.2f, 0.4f, 0.6f, 1.0f);
  auto cmds = build_ui(scene(), canvas);
  ASSERT_FALSE(cmds.empty());
  EXPECT_EQ(cmds.front().rect, vec4(0, 0, 1280, 720));  // the page first, below everything
  EXPECT_EQ(cmds.front().color, page->color);
  auto has_text = [](const std::vector<UiCmd>& cs, const std::string& t) {
    for (auto& c : cs)
      if (c.kind == UiCmd::Kind::Text && c.text == t) return &c;
    return static_cast<const UiCmd*>(nullptr);
  };
  ASSERT_NE(has_text(cmds, "Play"), nullptr);
  // A group's alpha multiplies everything below it, nested groups multiply again.
  page->node().add<WidgetGroup>().alpha = 0.5f;
  button->node().add<WidgetGroup>().alpha = 0.5f;
  cmds = build_ui(scene(), canvas);
  EXPECT_FLOAT_EQ(cmds.front().color.a, 0.5f);
  EXPECT_FLOAT_EQ(has_text(cmds, "Play")->color.a, 0.25f);
  // A pressed button is drawn darker than a resting one.
  const auto body = [&](const Widget* pressed) {
    vec4 last(-1);  // the body comes after its shadow
    for (auto& c : build_ui(scene(), canvas, pressed))
      if (c.kind == UiCmd::Kind::Rect && c.rect.x == 100 && c.rect.z == 300) last = c.color;
    return last;
  };
  ASSERT_GE(body(nullptr).r, 0.0f);
  EXPECT_LT(body(button).r, body(nullptr).r);
  // Inactive widgets are not drawn.
  button->node().set_active(false);
  EXPECT_EQ(has_text(build_ui(scene(), canvas), "Play"), nullptr);
}

// Drawing order after grouping: every pair of overlapping quads keeps its order.
TEST(UiRuns, GroupingKeepsOverlapsStackedAndMergesTheRest) {
  std::vector<UiQuad> quads;
  // A row of buttons as the renderer cuts them: a drop shadow 5 px lower and the
  // button, each an edge band (4 quads, rounded shape) and a flat inside, then a
  // bold label of three glyphs; then a regular text over the first button.
  auto rounded = [&](float x, float y) {
    quads.push_back({0, {x - 1, y - 1, x + 101, y + 20}});
    quads.push_back({0, {x - 1, y + 60, x + 101, y + 81}});
    quads.push_back({0, {x - 1, y + 20, x + 20, y + 60}});
    quads.push_back({0, {x + 80, y + 20, x + 101, y + 60}});
    quads.push_back({4, {x + 20, y + 20, x + 80, y + 60}});
  };
  for (int b = 0; b < 10; ++b) {
    const float x = 120.0f * static_cast<float>(b);
    rounded(x, 5);
    rounded(x, 0);
    for (int g = 0; g < 3; ++g) {
      const float gx = x + 30 + 14 * static_cast<float>(g);
      quads.push_back({3, {gx, 30, gx + 12, 48}});
    }
  }
  quads.push_back({1, {10, 10, 90, 70}});
  const std::vector<UiRun> runs = group_quads(quads);
  std::vector<std::size_t> position(quads.size(), quads.size());
  std::size_t at = 0, drawn = 0;
  for (const UiRun& run : runs) {
    for (std::size_t q : run.quads) {
      ASSERT_EQ(quads[q].mode, run.mode);
      ASSERT_EQ(position[q], quads.size()) << "quad " << q << " drawn twice";
      position[q] = at++;
      ++drawn;
    }
  }
  ASSERT_EQ(drawn, quads.size());
  auto overlap = [](const vec4& a, const vec4& b) { return a.x < b.z && b.x < a.z && a.y < b.w && b.y < a.w; };
  for (std::size_t i = 0; i < quads.size(); ++i)
    for (std::size_t j = i + 1; j < quads.size(); ++j)
      if (overlap(quads[i].rect, quads[j].rect)) {
        EXPECT_LT(position[i], position[j]) << i << " under " << j;
      }
  // Ten buttons alternate kinds 80 times, but need only a few draws.
  EXPECT_LE(runs.size(), 8u);
  EXPECT_TRUE(group_quads({}).empty());
}

TEST(UiRuns, OnlyAnOpaqueSquarePageHidesTheScene) {
  const vec2 canvas(1280, 720);
  auto page = [](vec4 rect, float alpha, float radius, UiCmd::Kind kind = UiCmd::Kind::Rect) {
    UiCmd c;
    c.kind = kind;
    c.rect = rect;
    c.color = vec4(0.1f, 0.1f, 0.2f, alpha);
    c.radius = radius;
    return std::vector<UiCmd>{c};
  };
  const vec4 full(0, 0, 1280, 720), over(-10, -10, 1300, 730);
  EXPECT_TRUE(covers_canvas(page(full, 1, 0), canvas));
  EXPECT_TRUE(covers_canvas(page(over, 1, 0), canvas));
  EXPECT_FALSE(covers_canvas(page(full, 0.9f, 0), canvas));  // the scene shows through
  EXPECT_FALSE(covers_canvas(page(full, 1, 12), canvas));  // rounded corners leave the scene in the corners
  EXPECT_FALSE(covers_canvas(page({0, 0, 1280, 700}, 1, 0), canvas));
  EXPECT_FALSE(covers_canvas(page(full, 1, 0, UiCmd::Kind::Pie), canvas));
  auto turned = page(over, 1, 0);
  turned[0].angle = 0.1f;  // its corners leave the canvas's corners uncovered
  EXPECT_FALSE(covers_canvas(turned, canvas));
  EXPECT_FALSE(covers_canvas({}, canvas));
}

TEST(Font, MeasuresScaleAndTextFitsItsBox) {
  std::string err;
  auto font = Font::load(PARKING_FONT_PATH, &err);
  ASSERT_TRUE(font) << err;
  const float w32 = font->measure("Parking", 32), w64 = font->measure("Parking", 64);
  EXPECT_GT(w32, 50);
  EXPECT_NEAR(w64, 2 * w32, 0.01f);
  EXPECT_EQ(font->layout("a b", 32, {0, 0}).size(), 2u);  // the space has no quad
  UiCmd c;
  c.kind = UiCmd::Kind::Text;
  c.text = "A rather long line of text";
  c.size = 64;
  c.rect = {100, 100, 300, 140};
  const TextPlacement p = place_text(*font, c);
  EXPECT_LT(p.size, 64);
  EXPECT_LE(font->measure(c.text, p.size), 200.5f);
  ASSERT_EQ(p.lines.size(), 1u);
  EXPECT_GE(p.lines[0].second.x, 99.5f);
  c.text = "Left";
  c.size = 20;
  c.align = Text::Align::Left;
  EXPECT_FLOAT_EQ(place_text(*font, c).lines[0].second.x, 100);
  c.align = Text::Align::Right;
  EXPECT_NEAR(place_text(*font, c).lines[0].second.x + font->measure("Left", 20), 300, 1.0f);
  // A missing font names the file.
  EXPECT_EQ(Font::load("/nonexistent/font.ttf", &err), nullptr);
  EXPECT_NE(err.find("/nonexistent/font.ttf"), std::string::npos);
}

TEST(Font, DecodesUtf8) {
  struct Row {
    std::string in;
    std::vector<std::uint32_t> out;
  };
  const Row rows[] = {
      {"Ab", {'A', 'b'}},
      {"\xC2\xB7", {0xB7}},
      {"\xE2\x82\xAC", {0x20AC}},
      {"\xF0\x9F\x9A\x97", {0x1F697}},
      {"\xC2", {0xFFFD}},  // cut short
      {"\xE2\x28\xA1", {0xFFFD, '(', 0xFFFD}},  // a bad continuation byte
  };
  for (const Row& r : rows) EXPECT_EQ(decode_utf8(r.in), r.out) << r.in;
}

}  // namespace
