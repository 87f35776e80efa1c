// A handler that asks for a scene load keeps its scene until it has
// returned, however its button was pressed: by the window's pointer events
// (routed at the frame's input point), by a script's click between frames,
// or by a load asked for outside any frame. Under AddressSanitizer a write
// after the load would be reported as a use after free.
#include <gtest/gtest.h>

#include <span>

#include "engine/ui/widgets.h"
#include "fixture.h"

namespace {

class LoadThenWrite : public eng::Component {
 public:
  int after_load = 0;
  std::string log_after;
  void Go() {
    runtime().load_scene("Next");
    ++after_load;  // the component must still be alive here
    log_after = node().name();
  }
  std::span<const eng::Operation> operations() const override {
    static const eng::Operation ops[] = {eng::op<&LoadThenWrite::Go>("Go")};
    return ops;
  }
};

struct InputPoint : ::testing::Test {
  testing_fixture::World w;
  LoadThenWrite* c = nullptr;
  eng::Button* b = nullptr;
  void SetUp() override {
    w.rt->register_scene("Next", [](eng::Scene& s) { s.create("Other"); });
    w.load("First", [this](eng::Scene& s) {
      auto& n = s.create("Canvas");
      c = &n.add<LoadThenWrite>();
      b = &n.add_child("Go").add<eng::Button>();
      b->rect.anchor_min = b->rect.anchor_max = {0.5f, 0.5f};
      b->rect.offset_min = {-50, -50};
      b->rect.offset_max = {50, 50};
      b->on_click.push_back({c, "Go", {}});
    });
  }
};

TEST_F(InputPoint, PointerEventsReachTheButtonInsideTheFrameAndTheLoadWaitsForItsEnd) {
  w.input.queue_pointer_event({eng::PointerEvent::Kind::Down, 0, {640, 360}});
  w.input.queue_pointer_event({eng::PointerEvent::Kind::Up, 0, {640, 360}});
  EXPECT_EQ(w.rt->scene_name(), "First");  // queued: nothing routed between frames
  // The frame routes them; the handler finishes, then the load replaces the scene.
  struct Watch : eng::Component {
    int* seen;
    explicit Watch(int* s) : seen(s) {}
    void on_update() override { ++*seen; }
  };
  int updates = 0;
  c->node().add<Watch>(&updates);
  w.frames(1);
  EXPECT_EQ(updates, 1);  // the old scene still ran its frame after the click
  EXPECT_EQ(w.rt->scene_name(), "Next");
}

TEST_F(InputPoint, AClickBetweenFramesRunsAtTheInputPointAndAppliesTheLoadAfterwards) {
  int seen_after = -1;
  w.rt->deliver_input([&] {
    b->click();
    seen_after = c->after_load;  // still the live component: the load is held
  });
  EXPECT_EQ(seen_after, 1);
  EXPECT_EQ(w.rt->scene_name(), "Next");  // applied once the input point ended
}

TEST_F(InputPoint, ALoadAskedOutsideAnyFrameIsHeldUntilTheNextFlush) {
  ASSERT_TRUE(w.rt->load_scene("Next"));
  EXPECT_EQ(w.rt->scene_name(), "First");
  w.frames(1);
  EXPECT_EQ(w.rt->scene_name(), "Next");
}

}  // namespace
