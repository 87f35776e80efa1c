// Widget models and the input model, as the player and the scripts use them.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/ui/widgets.h"
#include "fixture.h"

using testing_fixture::World;

namespace {

// Stands at the receiving end of the widget bindings: it counts plain clicks and keeps the texts
// that arrive with Mode.
class Target : public eng::Component {
 public:
  int clicks = 0;
  std::vector<std::string> modes;
  void Click() { ++clicks; }
  void Mode(std::string m) { modes.push_back(m); }
  std::span<const eng::Operation> operations() const override {
    static const eng::Operation ops[] = {eng::op<&Target::Click>("Click"), eng::op<&Target::Mode>("Mode")};
    return ops;
  }
};

struct WidgetTest : ::testing::Test {
  World w;
  Target* target = nullptr;
  eng::Button* button = nullptr;
  eng::Toggle* toggle = nullptr;
  eng::Slider* slider = nullptr;
  eng::Node* panel = nullptr;
  void SetUp() override {
    // The button has two bindings, one without an argument and one with a text, so one click must
    // change both records. The toggle also calls Click, so both widgets raise the same counter.
    w.load("S", [&](eng::Scene& s) {
      target = &s.create("Manager").add<Target>();
      panel = &s.create("Panel");
      button = &panel->add_child("Click").add<eng::Button>();
      button->on_click.push_back({target, "Click", {}});
      button->on_click.push_back({target, "Mode", std::string("levels")});
      toggle = &panel->add_child("Toggle").add<eng::Toggle>();
      toggle->on_change.push_back({target, "Click", {}});
      slider = &panel->add_child("Slider").add<eng::Slider>();
    });
  }
};

TEST_F(WidgetTest, ButtonClickFiresItsBindingsOnlyWhenActiveAndInteractable) {
  EXPECT_TRUE(button->click());
  EXPECT_EQ(target->clicks, 1);
  EXPECT_EQ(target->modes, (std::vector<std::string>{"levels"}));
  button->interactable = false;
  EXPECT_FALSE(button->click());
  button->interactable = true;
  // The button itself stays active and interactable here; switching off its parent is enough to
  // refuse the click.
  panel->set_active(false);
  EXPECT_FALSE(button->click());
  panel->set_active(true);
  // A group on the parent blocks the button in the same way, although the button's own
  // interactable flag is true.
  panel->add<eng::WidgetGroup>().interactable = false;
  EXPECT_FALSE(button->click());
  // Of the four click calls only the first got through.
  EXPECT_EQ(target->clicks, 1);
}

TEST_F(WidgetTest, ToggleNotifiesOnlyOnARealChange) {
  toggle->set_on(false);  // already off
  EXPECT_EQ(target->clicks, 0);
  toggle->set_on(true);
  toggle->set_on(true);
  EXPECT_EQ(target->clicks, 1);
  toggle->interactable = false;
  // The player's path obeys interactable and reports the refusal, leaving the toggle on. The
  // silent setter that follows changes the state without firing the binding, so the counter stays
  // at 1.
  EXPECT_FALSE(toggle->player_set(false));
  EXPECT_TRUE(toggle->is_on());
  toggle->set_on_silently(false);
  EXPECT_EQ(target->clicks, 1);
}

TEST_F(WidgetTest, SliderAndFillStayWithinTheirRanges) {
  struct Row {
    float lo, hi, set, want;
  };
  // The last row gives its ends in reverse: with 5..2 and a set value of 0 the slider must read 2.
  const Row rows[] = {{0, 6, 3.5f, 3.5f}, {0, 6, 9, 6}, {0, 6, -1, 0}, {-1, 1, 0.25f, 0.25f}, {5, 2, 0, 2}};
  for (const Row& r : rows) {
    slider->set_range(r.lo, r.hi);
    slider->set_value(r.set);
    EXPECT_FLOAT_EQ(slider->value(), r.want) << r.lo << ".." << r.hi << " set " << r.set;
  }
  // The fill image is used on its own, without a node; its range is fixed at 0 to 1.
  eng::FillImage fill;
  fill.set_fill(1.5f);
  EXPECT_FLOAT_EQ(fill.fill(), 1.0f);
  fill.set_fill(-0.1f);
  EXPECT_FLOAT_EQ(fill.fill(), 0.0f);
}

TEST_F(WidgetTest, AnchoredRectScalesWithTheCanvas) {
  auto& panel_widget = panel->add<eng::Panel>();
  panel_widget.rect = {{0, 0}, {1, 1}, {0, 0}, {0, 0}};  // stretch over the canvas
  // Both anchors sit at the canvas centre, so the size comes from the offsets alone: 200 by 80
  // units.
  button->rect = {{0.5f, 0.5f}, {0.5f, 0.5f}, {-100, -40}, {100, 40}};
  // The result holds the low corner in x, y and the high corner in z, w. At 1280 by 720 the centre
  // is 640, 360, so x is 640 - 100 = 540 and w is 360 + 40 = 400.
  const eng::vec4 at_ref = button->screen_rect({1280, 720});
  EXPECT_FLOAT_EQ(at_ref.x, 540);
  EXPECT_FLOAT_EQ(at_ref.w, 400);
  const eng::vec4 doubled = button->screen_rect({2560, 1440});
  EXPECT_FLOAT_EQ(doubled.z - doubled.x, 400);  // twice as wide on a twice as large canvas
}

TEST(Input, PressedLastsOneFrameAndHeldUntilReleased) {
  eng::InputState in;
  // The event comes in before begin_frame, and the frame that begins next is the one that shows it
  // as pressed.
  in.key_down(eng::key::kEscape);
  in.begin_frame();
  EXPECT_TRUE(in.pressed(27));
  EXPECT_TRUE(in.held("escape"));
  in.end_frame();
  in.begin_frame();
  EXPECT_FALSE(in.pressed(27));
  EXPECT_TRUE(in.held(27));
  // Released within the running frame, the key is reported as released in the next one.
  in.key_up(27);
  in.end_frame();
  in.begin_frame();
  EXPECT_FALSE(in.held(27));
  EXPECT_TRUE(in.released(27));
}

TEST(Input, KeyNamesAndCodes) {
  struct Row {
    const char* name;
    int code;
  };
  // A key can be given as a word, as a letter in either case, or as its code in decimal: "a", "A"
  // and "97" all give 97.
  const Row rows[] = {{"escape", 27},
                      {"27", 27},
                      {"a", 97},
                      {"A", 97},
                      {"97", 97},
                      {"e", 101},
                      {"s", 115},
                      {"w", 119},
                      {"up", eng::key::kUp},
                      {"left", eng::key::kLeft},
                      {"right", eng::key::kRight},
                      {"down", eng::key::kDown}};
  // An unknown name becomes -1, which matches no row, so it fails with the name printed.
  for (const Row& r : rows) EXPECT_EQ(eng::key_from_name(r.name).value_or(-1), r.code) << r.name;
  EXPECT_FALSE(eng::key_from_name("").has_value());
  EXPECT_FALSE(eng::key_from_name("nokey").has_value());
}

}  // namespace
