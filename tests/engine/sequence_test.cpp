// Timed sequences: the first step runs inside the start call, waits count
// scaled game time, and a sequence dies with its component.
#include <gtest/gtest.h>

#include "fixture.h"

using testing_fixture::World;

namespace {

// Writes its steps to a list owned by the fixture, not by itself, so the record can still be read
// after the component has been destroyed.
class Stepper : public eng::Component {
 public:
  std::vector<std::string>* out = nullptr;
  // Each step reaches the list through this component, so the sequence must not be resumed once
  // the component is gone.
  eng::Sequence Steps() {
    out->push_back("first");
    co_await eng::wait_seconds(1.0);
    out->push_back("second");
    co_await eng::wait_seconds(2.0);
    out->push_back("third");
  }
  void begin() { start_sequence(Steps()); }
};

struct SequenceTest : ::testing::Test {
  World w;
  std::vector<std::string> out;
  Stepper* stepper = nullptr;
  eng::Node* node = nullptr;
  void SetUp() override {
    w.load("S", [&](eng::Scene& s) {
      node = &s.create("A");
      stepper = &node->add<Stepper>();
      stepper->out = &out;
    });
  }
};

TEST_F(SequenceTest, FirstStepRunsInsideStartCall) {
  stepper->begin();
  EXPECT_EQ(out, (std::vector<std::string>{"first"}));
}

TEST_F(SequenceTest, WaitsEndOnTheFrameThatReachesThem) {
  w.frames(1);
  stepper->begin();
  w.frames(59);  // 59/60 s of game time since the start
  EXPECT_EQ(out.size(), 1u);
  w.frames(1);  // reaches 1 s
  EXPECT_EQ(out, (std::vector<std::string>{"first", "second"}));
  // The second wait is 2 s, which is 120 frames at 60 a second, counted from the end of the first
  // wait.
  w.frames(120);
  EXPECT_EQ(out.back(), "third");
  EXPECT_EQ(w.rt->sequences().running(), 0u);
}

TEST_F(SequenceTest, TimeScaleZeroFreezesWaitsUntilRaised) {
  stepper->begin();
  w.rt->set_time_scale(0.0f);
  // Ten seconds at scale 0 add nothing to the wait, so a full second is still needed after the
  // scale is raised.
  w.run_for(10.0);
  EXPECT_EQ(out.size(), 1u);
  w.rt->set_time_scale(1.0f);
  w.run_for(1.0);
  EXPECT_EQ(out.size(), 2u);
}

TEST_F(SequenceTest, DestroyingTheComponentEndsItsWaitingSequence) {
  stepper->begin();
  w.rt->destroy(*node);
  w.frames(1);
  EXPECT_EQ(w.rt->sequences().running(), 0u);
  // The two waits add up to 3 s, so after 5 s a surviving sequence would have written its later
  // steps.
  w.run_for(5.0);
  EXPECT_EQ(out, (std::vector<std::string>{"first"}));
}

TEST_F(SequenceTest, LoadingAnotherSceneEndsTheOldScenesSequences) {
  stepper->begin();
  w.rt->register_scene("Other", [](eng::Scene& s) { s.create("B"); });
  w.rt->load_scene("Other");
  w.rt->apply_pending_load();
  w.run_for(5.0);
  EXPECT_EQ(out, (std::vector<std::string>{"first"}));
  EXPECT_EQ(w.rt->scene_name(), "Other");
}

TEST_F(SequenceTest, SeveralSequencesOfOneComponentRunIndependently) {
  stepper->begin();
  w.run_for(0.5);
  stepper->begin();
  EXPECT_EQ(w.rt->sequences().running(stepper), 2u);
  w.run_for(0.5);
  // The first sequence has waited 1 s by now and the second only 0.5 s, so just one "second" has
  // been written.
  EXPECT_EQ(out, (std::vector<std::string>{"first", "first", "second"}));
}

}  // namespace
