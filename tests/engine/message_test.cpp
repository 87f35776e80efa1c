// Named messages: one object's components, upwards through ancestors,
// argument coercion, and the log line for a required but missing receiver.
#include <gtest/gtest.h>

#include "fixture.h"

using testing_fixture::World;

namespace {

// Records every delivered call as one line of text, so a test can check the operation and the
// converted argument together, in order of arrival. Inside this namespace plain Receiver means
// this component, which is why the delivery policy is spelled eng::Receiver::Optional or
// eng::Receiver::Required.
class Receiver : public eng::Component {
 public:
  std::vector<std::string> got;
  void Hit() { got.push_back("Hit"); }
  void Damage(float d) { got.push_back("Damage " + std::to_string(static_cast<int>(d))); }
  void Count(std::int32_t n) { got.push_back("Count " + std::to_string(n)); }
  void Route(std::string s) { got.push_back("Route " + s); }
  std::span<const eng::Operation> operations() const override {
    // The returned span points into this table, so it has to be static; a local array would be
    // gone once the call returns.
    static const eng::Operation ops[] = {
        eng::op<&Receiver::Hit>("Hit"),
        eng::op<&Receiver::Damage>("Damage"),
        eng::op<&Receiver::Count>("Count"),
        eng::op<&Receiver::Route>("Route"),
    };
    return ops;
  }
};

struct MessageTest : ::testing::Test {
  World w;
  eng::Node *root = nullptr, *mid = nullptr, *leaf = nullptr;
  Receiver *r_root = nullptr, *r_leaf = nullptr, *r_leaf2 = nullptr;
  // Leaf gets two receivers, Root one and Mid none, which is what makes the expected counts 2, 3,
  // 1 and 0 below distinct.
  void SetUp() override {
    w.load("S", [&](eng::Scene& s) {
      root = &s.create("Root");
      r_root = &root->add<Receiver>();
      mid = &root->add_child("Mid");
      leaf = &mid->add_child("Leaf");
      r_leaf = &leaf->add<Receiver>();
      r_leaf2 = &leaf->add<Receiver>();
    });
  }
};

TEST_F(MessageTest, ReachesEveryComponentOfTheTarget) {
  EXPECT_EQ(w.rt->send(*leaf, "Hit"), 2);
  EXPECT_EQ(r_leaf->got, (std::vector<std::string>{"Hit"}));
  EXPECT_EQ(r_leaf2->got, (std::vector<std::string>{"Hit"}));
  EXPECT_TRUE(r_root->got.empty());
}

TEST_F(MessageTest, ArgumentsReachTheirKindAndAnIntegerReachesAFloat) {
  struct Row {
    const char* op;
    eng::Arg arg;
    const char* expect;  // nullptr: not delivered
  };
  const Row rows[] = {
      {"Damage", std::int32_t{35}, "Damage 35"},  // int -> float
      {"Damage", 70.0f, "Damage 70"},
      {"Count", std::int32_t{100}, "Count 100"},
      {"Route", std::string("levels"), "Route levels"},
      {"Count", 1.5f, nullptr},  // a float does not reach an int
      {"Route", std::int32_t{1}, nullptr},  // nor an int a text
      {"Hit", std::int32_t{1}, nullptr},  // an argument for a no-argument operation
  };
  for (const Row& row : rows) {
    // All rows share one receiver, so a record left from the row before would break the size check
    // of 1.
    r_root->got.clear();
    w.rt->send(*root, row.op, row.arg, eng::Receiver::Optional);
    if (row.expect) {
      // ASSERT stops here when nothing arrived, because the next line reads got[0].
      ASSERT_EQ(r_root->got.size(), 1u) << row.op;
      EXPECT_EQ(r_root->got[0], row.expect);
    } else {
      EXPECT_TRUE(r_root->got.empty()) << row.op;
    }
  }
}

TEST_F(MessageTest, RequiredReceiverMissingWritesOneLogLineAndSenderGoesOn) {
  eng::Log::instance().clear();
  // Mid has no component itself, while its parent and its child do. A result of 0 shows that a
  // plain send goes neither up nor down.
  EXPECT_EQ(w.rt->send(*mid, "Hit", {}, eng::Receiver::Required), 0);
  EXPECT_EQ(eng::Log::instance().count_containing("has no receiver"), 1u);
  eng::Log::instance().clear();
  EXPECT_EQ(w.rt->send(*mid, "Hit", {}, eng::Receiver::Optional), 0);
  EXPECT_TRUE(eng::Log::instance().lines().empty());
}

TEST_F(MessageTest, UpwardsReachesTheObjectAndEachAncestor) {
  // Two on Leaf, none on Mid and one on Root make 3. An object without a receiver on the way does
  // not stop the climb.
  EXPECT_EQ(w.rt->send_upwards(*leaf, "Hit"), 3);
  EXPECT_EQ(r_root->got.size(), 1u);
  r_root->got.clear();
  EXPECT_EQ(w.rt->send_upwards(*mid, "Hit"), 1);  // not down to the children
  // This single entry is from the first call; the send from Mid added nothing here.
  EXPECT_EQ(r_leaf->got.size(), 1u);
  eng::Log::instance().clear();
  EXPECT_EQ(w.rt->send_upwards(*leaf, "Nothing", {}, eng::Receiver::Optional), 0);
  EXPECT_TRUE(eng::Log::instance().lines().empty());
}

}  // namespace
