// Handler order and activation: creation, enable, first frame, per frame,
// physics steps, and objects activated while first-frame handlers run.
#include <gtest/gtest.h>

#include "fixture.h"

using testing_fixture::Journal;
using testing_fixture::World;

namespace {

// Probe components write "id:handler" entries to a shared journal, and the tests compare those
// entries after loads, activation changes and frames to fix the order in which the runtime calls
// handlers. Probes reach the journal through this pointer, which the fixture sets before a test
// loads its scene and clears once the runtime is gone. Frame lengths are chosen against the 0.02 s
// physics step, so that a step falls in a frame only where a test wants one. Other tests check the
// clocks, destruction and the lookups by name, tag and component.
Journal* g_journal = nullptr;

// Logs its handler calls. The handlers use g_journal without a null check, so it must be set for
// as long as a probe can be called.
class Probe : public eng::Component {
 public:
  std::string id;
  eng::Node* activate_on_start = nullptr;  // shown from on_start
  explicit Probe(std::string i) : id(std::move(i)) {}
  void on_create() override { g_journal->add(id + ":create"); }
  void on_enable() override { g_journal->add(id + ":enable"); }
  void on_disable() override { g_journal->add(id + ":disable"); }
  // Logs before it shows the other node, so this probe's start entry comes ahead of whatever the
  // activation logs.
  void on_start() override {
    g_journal->add(id + ":start");
    if (activate_on_start) activate_on_start->set_active(true);
  }
  void on_update() override { g_journal->add(id + ":update"); }
  void on_physics_step() override { g_journal->add(id + ":step"); }
  void on_destroy() override { g_journal->add(id + ":destroy"); }
};

class LifecycleTest : public ::testing::Test {
 protected:
  // Declared before the world, so it is destroyed after it.
  Journal journal;
  World w;
  void SetUp() override { g_journal = &journal; }
  void TearDown() override {
    // The runtime goes first, while the pointer is still set, so a handler called during its
    // teardown can still log.
    w.rt.reset();
    g_journal = nullptr;
  }
};

TEST_F(LifecycleTest, CreateEnableStartUpdateInOrderAndStartOnlyOnce) {
  w.load("S", [](eng::Scene& s) { s.create("A").add<Probe>("a"); });
  // Loading runs creation and enable; the first frame runs start then update.
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"a:create", "a:enable"}));
  w.frames(1, 0.01);  // under one physics step: no step this frame
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"a:create", "a:enable", "a:start", "a:update"}));
  journal.entries.clear();
  w.frames(1, 0.01);
  // 0.02 s accumulated: exactly one physics step, before the per-frame handler.
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"a:step", "a:update"}));
}

TEST_F(LifecycleTest, InactiveObjectsGetNothingUntilShownAndEnableRepeatsEachTime) {
  eng::Node* hidden = nullptr;
  w.load("S", [&](eng::Scene& s) {
    hidden = &s.create("Panel");
    hidden->add<Probe>("p");
    // The probe was added while the node was still active, yet nothing may be logged: handlers
    // wait until the load callback has finished.
    hidden->set_active(false);
  });
  w.frames(2, 0.001);  // short frames: no physics step in this test
  EXPECT_TRUE(journal.entries.empty());
  hidden->set_active(true);
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"p:create", "p:enable"}));
  // Hiding and showing again logs a disable and a second enable but no second create. Start has
  // not run yet and comes once, in the next frame.
  hidden->set_active(false);
  hidden->set_active(true);
  // With the two short frames this makes 0.012 s, still under one physics step.
  w.frames(1, 0.01);
  EXPECT_EQ(journal.entries,
            (std::vector<std::string>{"p:create", "p:enable", "p:disable", "p:enable", "p:start", "p:update"}));
}

TEST_F(LifecycleTest, ChildOfInactiveParentWaitsForParent) {
  eng::Node* parent = nullptr;
  w.load("S", [&](eng::Scene& s) {
    parent = &s.create("Root");
    parent->set_active(false);
    parent->add_child("Child").add<Probe>("c");
  });
  // The child's own flag stays true; only the state that counts its parents is false.
  EXPECT_FALSE(parent->child(0)->active_in_hierarchy());
  EXPECT_TRUE(parent->child(0)->active_self());
  parent->set_active(true);
  EXPECT_TRUE(journal.contains("c:create"));
  EXPECT_TRUE(parent->child(0)->active_in_hierarchy());
}

TEST_F(LifecycleTest, ObjectShownDuringFirstFrameHandlersStartsInSameFrameBeforeAnyUpdate) {
  w.load("S", [](eng::Scene& s) {
    auto& level = s.create("Level");
    level.add<Probe>("level");
    level.set_active(false);
    auto& mgr = s.create("Manager");
    // The manager's start shows the level in the middle of the first-frame phase, so the level's
    // start has to join that same phase.
    mgr.add<Probe>("mgr").activate_on_start = &level;
  });
  w.frames(1, 0.01);
  const long level_start = journal.index_of("level:start");
  const long mgr_update = journal.index_of("mgr:update");
  // index_of gives -1 for a missing entry, which would pass the order check below, so presence is
  // checked first.
  ASSERT_GE(level_start, 0);
  ASSERT_GE(mgr_update, 0);
  EXPECT_LT(level_start, mgr_update);
  EXPECT_TRUE(journal.contains("level:update"));
}

TEST_F(LifecycleTest, DisabledComponentSkipsStartAndUpdateUntilEnabled) {
  Probe* probe = nullptr;
  w.load("S", [&](eng::Scene& s) {
    probe = &s.create("A").add<Probe>("a");
    // Unlike an inactive node, a disabled component on an active node still gets its create;
    // enable, start and update wait.
    probe->set_enabled(false);
  });
  w.frames(2, 0.001);
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"a:create"}));
  probe->set_enabled(true);
  w.frames(1, 0.01);
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"a:create", "a:enable", "a:start", "a:update"}));
}

TEST_F(LifecycleTest, PhysicsStepsFollowScaledTimeAndStopAtTimeScaleZero) {
  w.load("S", [](eng::Scene& s) { s.create("A").add<Probe>("a"); });
  auto steps = [&] {
    long n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (auto& e : journal.entries) n += e == "a:step";
    return n;
  };
  w.frames(60);  // one second at 1/60: fifty steps of 0.02
  EXPECT_EQ(steps(), 50);
  w.rt->set_time_scale(0.0f);
  journal.entries.clear();
  w.frames(120);
  EXPECT_EQ(steps(), 0);
  EXPECT_TRUE(journal.contains("a:update"));  // frames still run
  // 60 frames at half speed are 0.5 s of scaled time, and 0.5 / 0.02 = 25 steps.
  w.rt->set_time_scale(0.5f);
  journal.entries.clear();
  w.frames(60);
  EXPECT_EQ(steps(), 25);
}

TEST_F(LifecycleTest, OneFramesScaledTimeIsCapped) {
  w.load("S", [](eng::Scene& s) { s.create("A").add<Probe>("a"); });
  w.rt->frame(5.0);  // a long stall
  // Only the scaled clock is capped; real time takes the full five seconds.
  EXPECT_DOUBLE_EQ(w.rt->game_time(), eng::Runtime::kMaxScaledFrameDt);
  EXPECT_DOUBLE_EQ(w.rt->real_time(), 5.0);
}

TEST_F(LifecycleTest, DestroyRunsDisableAndDestroyAtEndOfFrame) {
  eng::Node* a = nullptr;
  w.load("S", [&](eng::Scene& s) {
    a = &s.create("A");
    a->add<Probe>("a");
  });
  w.frames(1);
  // This only asks for the removal: the node and its handlers are left until the next frame has
  // run.
  w.rt->destroy(*a);
  EXPECT_FALSE(journal.contains("a:destroy"));
  w.frames(1);
  EXPECT_TRUE(journal.contains("a:disable"));
  EXPECT_TRUE(journal.contains("a:destroy"));
  EXPECT_EQ(w.rt->find("A"), nullptr);
}

TEST_F(LifecycleTest, FindByNameAndTagSeesActiveObjectsOnly) {
  w.load("S", [](eng::Scene& s) {
    // The inactive car is created first, so a lookup that ignored activity would return it; the
    // other sits under Root so that its path tells them apart.
    auto& a = s.create("Car");
    a.set_tag("Traffic");
    a.set_active(false);
    auto& b = s.create("Root").add_child("Car");
    b.set_tag("Traffic");
  });
  eng::Node* found = w.rt->find("Car");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->path(), "Root/Car");
  EXPECT_EQ(w.rt->find_with_tag("Traffic"), found);
  EXPECT_EQ(w.rt->find("car"), nullptr);  // exact, case-sensitive
  EXPECT_EQ(w.rt->find_all_with_tag("Traffic").size(), 1u);
}

TEST_F(LifecycleTest, ComponentLookupOnSelfChildrenAndParents) {
  eng::Node* leaf = nullptr;
  eng::Node* root = nullptr;
  w.load("S", [&](eng::Scene& s) {
    root = &s.create("Root");
    root->add<Probe>("root");
    auto& mid = root->add_child("Mid");
    leaf = &mid.add_child("Leaf");
    leaf->add<Probe>("leaf");
  });
  // The search upwards begins at the node itself, so the leaf finds its own probe; Mid has none
  // and goes on to Root.
  EXPECT_EQ(leaf->get_in_parents<Probe>()->id, "leaf");
  EXPECT_EQ(leaf->parent()->get_in_parents<Probe>()->id, "root");
  EXPECT_EQ(root->child(0)->get_in_children<Probe>()->id, "leaf");
  // Plain get looks at the one node only, neither up nor down.
  EXPECT_EQ(root->child(0)->get<Probe>(), nullptr);
  leaf->set_active(false);
  EXPECT_EQ(root->child(0)->get_in_children<Probe>(), nullptr);  // inactive children are not searched
  // Only Root's probe is left, as the leaf is now inactive.
  EXPECT_EQ(w.rt->find_all<Probe>().size(), 1u);
}

}  // namespace
