// Direct and asynchronous loads: when the new scene replaces the old one, and
// what survives (process-wide flags, time scale, settings).
#include <gtest/gtest.h>

#include "fixture.h"
#include "state/flags.h"

using testing_fixture::World;

namespace {

// Asks for a load from inside its own update, so the tests cover a request made in the middle of a
// frame.
class Loader : public eng::Component {
 public:
  std::string target;
  bool async = false;
  void on_update() override {
    if (target.empty()) return;
    if (async) runtime().load_scene_async(target);
    else runtime().load_scene(target);
    // Clearing the target makes the request happen once instead of on each update. It also touches
    // the component after the load call, which relies on the old scene staying alive until the
    // frame ends.
    target.clear();
  }
};

struct SceneLoadTest : ::testing::Test {
  World w;
  Loader* loader = nullptr;
  void SetUp() override {
    w.rt->register_scene("Big", [](eng::Scene& s) {
      // The scene must be big enough that an asynchronous load cannot finish within one frame.
      for (int i = 0; i < 1000; ++i) s.create("N" + std::to_string(i));
    });
    w.load("A", [&](eng::Scene& s) { loader = &s.create("Loader").add<Loader>(); });
  }
};

TEST_F(SceneLoadTest, DirectLoadReplacesTheSceneAtTheEndOfTheFrame) {
  loader->target = "Big";
  w.frames(1);
  EXPECT_EQ(w.rt->scene_name(), "Big");
  EXPECT_EQ(w.rt->find("Loader"), nullptr);
}

TEST_F(SceneLoadTest, AsyncLoadKeepsTheOldSceneRunningUntilReady) {
  loader->async = true;
  loader->target = "Big";
  w.frames(1);
  EXPECT_EQ(w.rt->scene_name(), "A");
  EXPECT_EQ(w.rt->loading_scene().value_or(""), "Big");
  float last = w.rt->loading_progress();
  int frames = 1;
  // The limit of 100 frames turns a load that never finishes into a failed check instead of an
  // endless loop.
  while (w.rt->scene_name() == "A" && frames < 100) {
    EXPECT_NE(w.rt->find("Loader"), nullptr);
    w.frames(1);
    ++frames;
    // Progress is compared only while a load is under way; in the frame that swaps the scenes
    // there is none left to ask about.
    if (w.rt->loading_scene()) {
      EXPECT_GE(w.rt->loading_progress(), last);
      last = w.rt->loading_progress();
    }
  }
  EXPECT_EQ(w.rt->scene_name(), "Big");
  EXPECT_GT(frames, 2);  // 1000 nodes take several slices
  EXPECT_FALSE(w.rt->loading_scene().has_value());
}

TEST_F(SceneLoadTest, ProcessWideStateSurvivesBothKindsOfLoad) {
  for (bool async : {false, true}) {
    SCOPED_TRACE(async ? "async" : "direct");
    state::flags(*w.rt).mode = "TimeBased";
    state::flags(*w.rt).isComplete = true;
    w.rt->set_time_scale(0.0f);
    w.store.write("Cash", 1234);
    // The direct pass loads A over itself, then the asynchronous pass moves on from A to Big.
    const std::string target = async ? "Big" : "A";
    if (async) w.rt->load_scene_async(target);
    else w.rt->load_scene(target);
    w.rt->apply_pending_load();  // a direct load asked for between frames
    // After a direct load nothing is loading, so this ends at once. The asynchronous load gets
    // there although the time scale is 0, so it does not depend on game time.
    for (int i = 0; i < 50 && w.rt->loading_scene(); ++i) w.frames(1);
    EXPECT_EQ(w.rt->scene_name(), target);
    EXPECT_TRUE(state::flags(*w.rt).mode_is("TimeBased"));
    EXPECT_TRUE(state::flags(*w.rt).isComplete);
    EXPECT_EQ(w.rt->time_scale(), 0.0f);
    EXPECT_EQ(w.store.read("Cash"), 1234);
  }
}

TEST_F(SceneLoadTest, UnknownSceneIsRefusedWithALogLine) {
  eng::Log::instance().clear();
  EXPECT_FALSE(w.rt->load_scene("Nowhere"));
  EXPECT_FALSE(w.rt->load_scene_async("Nowhere"));
  // One line for each of the two refused calls.
  EXPECT_EQ(eng::Log::instance().count_containing("Nowhere"), 2u);
  w.frames(1);
  EXPECT_EQ(w.rt->scene_name(), "A");
}

TEST_F(SceneLoadTest, DirectLoadWinsOverAnAsyncLoadUnderWay) {
  w.rt->load_scene_async("Big");
  w.frames(1);
  // The request is made during the next frame's update, while Big is still loading. Afterwards A
  // is current and the unfinished load has been dropped.
  loader->target = "A";
  w.frames(1);
  EXPECT_EQ(w.rt->scene_name(), "A");
  EXPECT_FALSE(w.rt->loading_scene().has_value());
}

}  // namespace
