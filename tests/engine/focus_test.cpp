// Keyboard and gamepad focus: moving by direction among the controls the
// pointer could press, pressing, the back control, and what cannot take it.
#include <gtest/gtest.h>

#include <string>

#include "engine/input/input.h"
#include "engine/ui/focus.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/widgets.h"
#include "fixture.h"

using testing_fixture::World;

namespace {

class Counter : public eng::Component {
 public:
  std::vector<std::string> pressed;
  void Hit(std::string which) { pressed.push_back(which); }
  std::span<const eng::Operation> operations() const override {
    static const eng::Operation ops[] = {eng::op<&Counter::Hit>("Hit")};
    return ops;
  }
};

eng::Button& button(eng::Node& parent, Counter& c, const std::string& name, eng::vec2 at) {
  auto& b = parent.add_child(name).add<eng::Button>();
  b.rect.offset_min = at - eng::vec2(60, 30);
  b.rect.offset_max = at + eng::vec2(60, 30);
  b.on_click.push_back({&c, "Hit", name});
  return b;
}

struct FocusTest : ::testing::Test {
  World w;
  Counter* c = nullptr;
  eng::FocusNavigator* nav = nullptr;
  eng::Button *a = nullptr, *b = nullptr, *d = nullptr, *locked = nullptr, *back = nullptr;
  eng::Toggle* t = nullptr;
  eng::Node* dialog = nullptr;
  eng::Button* ok = nullptr;
  void SetUp() override {
    w.load("S", [&](eng::Scene& s) {
      c = &s.create("C").add<Counter>();
      auto& canvas = s.create("Canvas");
      nav = &canvas.add<eng::FocusNavigator>();
      // A row a - b - locked, d below a, a toggle below b, a back button at the top.
      a = &button(canvas, *c, "a", {-200, 0});
      b = &button(canvas, *c, "b", {0, 0});
      locked = &button(canvas, *c, "locked", {200, 0});
      locked->interactable = false;
      d = &button(canvas, *c, "d", {-200, 120});
      t = &canvas.add_child("t").add<eng::Toggle>();
      t->rect.offset_min = {-60, 90};
      t->rect.offset_max = {60, 150};
      back = &button(canvas, *c, "back", {-500, -300});
      // A dialog covering the whole canvas, with its own button.
      dialog = &canvas.add_child("dialog");
      auto& dim = dialog->add<eng::Panel>();
      dim.rect.anchor_min = eng::vec2(0);
      dim.rect.anchor_max = eng::vec2(1);
      dim.rect.offset_min = dim.rect.offset_max = eng::vec2(0);
      ok = &button(*dialog, *c, "ok", {0, 200});
      dialog->set_active(false);
      nav->backButtons = {ok, back};
      nav->preferred = {b};
    });
    w.frames(1);
  }
  void press(int key) {
    w.input.key_down(key);
    w.frames(1);
    w.input.key_up(key);
    w.frames(1);
  }
  void pad(int button) {
    w.input.gamepad().connected = true;
    w.input.gamepad().buttons.insert(button);
    w.frames(1);
    w.frames(1);  // held: no second press
    w.input.gamepad().buttons.erase(button);
    w.frames(1);
  }
};

TEST_F(FocusTest, StartsOnThePreferredControlAndMovesByDirection) {
  EXPECT_EQ(nav->focused(), b);
  EXPECT_TRUE(b->focused);
  press(eng::key::kLeft);
  EXPECT_EQ(nav->focused(), a);
  EXPECT_FALSE(b->focused);
  EXPECT_TRUE(a->focused);
  press(eng::key::kDown);
  EXPECT_EQ(nav->focused(), d);
  press(eng::key::kRight);
  EXPECT_EQ(nav->focused(), t);  // the toggle beside it, not the far row above
  press(eng::key::kUp);
  EXPECT_EQ(nav->focused(), b);
  press(eng::key::kRight);
  EXPECT_EQ(nav->focused(), b);  // the locked button takes no focus: nothing further right
  press(eng::key::kUp);
  EXPECT_EQ(nav->focused(), back);
}

TEST_F(FocusTest, EnterAndTheSouthButtonPressTheFocusedControl) {
  press(eng::key::kReturn);
  ASSERT_EQ(c->pressed.size(), 1u);
  EXPECT_EQ(c->pressed[0], "b");
  press(eng::key::kDown);
  ASSERT_EQ(nav->focused(), t);
  pad(eng::FocusNavigator::kPadSouth);
  EXPECT_TRUE(t->is_on());
  pad(eng::FocusNavigator::kPadLeft);
  EXPECT_EQ(nav->focused(), d);
  pad(eng::FocusNavigator::kPadSouth);
  ASSERT_EQ(c->pressed.size(), 2u);  // one press for a held button
  EXPECT_EQ(c->pressed[1], "d");
}

TEST_F(FocusTest, ADialogTakesTheFocusAndTheBackControlIsTheOneReachable) {
  press(eng::key::kBackspace);
  ASSERT_EQ(c->pressed.size(), 1u);
  EXPECT_EQ(c->pressed[0], "back");  // the dialog's is not shown
  dialog->set_active(true);
  w.frames(1);
  EXPECT_EQ(nav->focused(), ok);  // everything behind the dialog is covered
  press(eng::key::kLeft);
  EXPECT_EQ(nav->focused(), ok);
  pad(eng::FocusNavigator::kPadEast);
  ASSERT_EQ(c->pressed.size(), 2u);
  EXPECT_EQ(c->pressed[1], "ok");
  dialog->set_active(false);
  w.frames(1);
  EXPECT_EQ(nav->focused(), b);
  EXPECT_FALSE(ok->focused);
}

// The ring is drawn around the focused button only.
TEST_F(FocusTest, TheFocusedButtonIsDrawnWithARing) {
  const auto with = eng::build_ui(*w.rt->scene(), {1280, 720});
  press(eng::key::kLeft);
  const auto moved = eng::build_ui(*w.rt->scene(), {1280, 720});
  EXPECT_EQ(with.size(), moved.size());  // one ring, elsewhere
  nav->set_enabled(false);
  const auto none = eng::build_ui(*w.rt->scene(), {1280, 720});
  EXPECT_EQ(none.size() + 1, with.size());
}

}  // namespace
