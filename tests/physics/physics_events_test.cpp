// Physics events: the backend's step only records trigger stays and
// collision begins; the runtime delivers them right after the step, and an
// object a handler disables, deactivates or destroys is never reported or
// called afterwards, even when its memory is freed by a nested frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "physics_fixture.h"

using eng::vec3;
using physics_fixture::PhysicsWorld;

namespace {

// Records each call as "<this node>:<other node>"; `act` runs after recording.
struct Probe : eng::Component {
  std::vector<std::string>* log = nullptr;
  std::function<void(Probe&, eng::Node& other)> act;
  void on_trigger_stay(eng::Collider& other) override {
    log->push_back(node().name() + ":" + other.node().name());
    if (act) act(*this, other.node());
  }
  void on_collision_begin(const eng::Collision& c) override {
    log->push_back(node().name() + ":" + c.node->name());
    if (act) act(*this, *c.node);
  }
};

TEST(PhysicsEvents, TheStepRecordsAndOnlyTheRuntimeDelivers) {
  PhysicsWorld w;
  std::vector<std::string> log;
  w.load("T", [&](eng::Scene& s) {
    physics_fixture::ground(s);
    eng::Node& bay = s.create("Bay");
    eng::add_trigger_box(bay, {6.0f, 2.0f, 6.0f});
    bay.add<Probe>().log = &log;
    physics_fixture::box_body(s, "Box", {0, 0.5f, 0}).add<Probe>().log = &log;
  });
  // Stepping the world by itself calls nobody.
  w.world.step(eng::Runtime::kFixedStep);
  EXPECT_TRUE(log.empty());
  ASSERT_EQ(w.world.trigger_stays().size(), 1u);
  const eng::TriggerStayEvent stay = w.world.trigger_stays()[0];
  ASSERT_NE(w.world.collider(stay.trigger), nullptr);
  ASSERT_NE(w.world.collider(stay.other), nullptr);
  EXPECT_EQ(w.world.collider(stay.trigger)->node().name(), "Bay");
  EXPECT_EQ(w.world.collider(stay.other)->node().name(), "Box");
  ASSERT_EQ(w.world.collision_begins().size(), 1u);
  const eng::CollisionBeginEvent begin = w.world.collision_begins()[0];
  ASSERT_GE(begin.contact_count, 1u);
  ASSERT_LE(begin.first_contact + begin.contact_count, w.world.begin_contacts().size());
  EXPECT_EQ(w.world.collider(begin.a)->node().name(), "Ground");  // a static side resolves as a collider
  ASSERT_NE(w.world.body(begin.b), nullptr);
  EXPECT_EQ(w.world.body(begin.b)->node().name(), "Box");
  EXPECT_EQ(w.world.body(begin.a), nullptr);

  // The runtime's frame delivers the next step's stay; the resting contact
  // does not begin again.
  w.steps(1);
  EXPECT_EQ(log, (std::vector<std::string>{"Bay:Box"}));
  EXPECT_TRUE(w.world.collision_begins().empty());

  // A disabled collider's id no longer resolves.
  w.rt->find("Box")->set_active(false);
  EXPECT_EQ(w.world.collider(stay.other), nullptr);
  EXPECT_EQ(w.world.body(begin.b), nullptr);
}

// Three boxes in a bay, registered in the order A, B, C; the bay's first
// probe acts at its first stay, a second probe on the bay records after it.
TEST(PhysicsEvents, StaysOfObjectsGoneSinceTheStepAreSkipped) {
  struct Row {
    const char* name;
    std::function<void(PhysicsWorld&, eng::Node& other)> act;
    std::vector<std::string> expect;  // of the first step with the act
  };
  const Row rows[] = {
      {"nothing", {}, {"Bay:A", "Second:A", "Bay:B", "Second:B", "Bay:C", "Second:C"}},
      {"deactivate B",
       [](PhysicsWorld& w, eng::Node&) { w.rt->find("B")->set_active(false); },
       {"Bay:A", "Second:A", "Bay:C", "Second:C"}},
      {"destroy C at frame end",
       [](PhysicsWorld& w, eng::Node&) { w.rt->destroy(*w.rt->find("C")); },
       {"Bay:A", "Second:A", "Bay:B", "Second:B"}},
      {"disable the second probe",
       [](PhysicsWorld& w, eng::Node&) { w.rt->find("Bay")->components().back()->set_enabled(false); },
       {"Bay:A", "Bay:B", "Bay:C"}},
      {"deactivate the bay", [](PhysicsWorld& w, eng::Node&) { w.rt->find("Bay")->set_active(false); }, {"Bay:A"}},
  };
  for (const Row& r : rows) {
    PhysicsWorld w;
    std::vector<std::string> log;
    Probe* first = nullptr;
    w.load("T", [&](eng::Scene& s) {
      physics_fixture::ground(s);
      for (const char* n : {"A", "B", "C"}) {
        auto& b = physics_fixture::box_body(s, n, {0, 0.5f, 0});
        b.set_local_position({static_cast<float>(n[0] - 'B') * 1.5f, 0.5f, 0});
      }
      eng::Node& bay = s.create("Bay");
      eng::add_trigger_box(bay, {8.0f, 2.0f, 8.0f});
      first = &bay.add<Probe>();
      first->log = &log;
      struct Second : Probe {
        void on_trigger_stay(eng::Collider& other) override { log->push_back("Second:" + other.node().name()); }
      };
      bay.add<Second>().log = &log;
    });
    w.steps(2);
    log.clear();
    bool done = false;
    first->act = [&](Probe&, eng::Node& other) {
      if (!done && r.act) r.act(w, other);
      done = true;
    };
    w.steps(1);
    EXPECT_EQ(log, r.expect) << r.name;
  }
}

// Two boxes hit a wall in the same step; the wall is side a of both begins.
// A's handler destroys B and A's child "Tail" (which moves with A and has a
// probe of its own) and runs a nested frame that frees them. Nothing of
// either may be touched afterwards (the sanitizer build checks it): B's
// begin is skipped and A's delivery stops before Tail.
TEST(PhysicsEvents, BeginsOfObjectsFreedByAHandlerAreSkippedWithoutTouchingThem) {
  struct Row {
    const char* name;
    bool free_them;
    std::vector<std::string> expect;
  };
  const Row rows[] = {
      {"untouched", false, {"Wall:A", "A:Wall", "Tail:Wall", "Wall:B", "B:Wall"}},
      {"freed", true, {"Wall:A", "A:Wall"}},
  };
  for (const Row& r : rows) {
    PhysicsWorld w;
    std::vector<std::string> log;
    eng::Node *a = nullptr, *b = nullptr;
    w.load("T", [&](eng::Scene& s) {
      eng::Node& wall = s.create("Wall");
      wall.set_local_position({3.0f, 0, 0});
      eng::add_box_collider(wall, {1.0f, 4.0f, 12.0f});
      wall.add<Probe>().log = &log;
      for (const char* n : {"A", "B"}) {
        eng::Node& box = physics_fixture::box_body(s, n, {0, 0, n[0] == 'A' ? -2.0f : 2.0f});
        box.get<eng::Rigidbody>()->set_use_gravity(false);
        box.add<Probe>().log = &log;
        (n[0] == 'A' ? a : b) = &box;
      }
      a->add_child("Tail").add<Probe>().log = &log;
    });
    a->get<eng::Rigidbody>()->set_velocity({10.0f, 0, 0});
    b->get<eng::Rigidbody>()->set_velocity({10.0f, 0, 0});
    if (r.free_them)
      a->get<Probe>()->act = [&](Probe&, eng::Node&) {
        w.rt->destroy(*b);
        w.rt->destroy(*a->child(0));
        w.rt->frame(0.0);  // frees them now
      };
    w.steps(50);
    EXPECT_EQ(log, r.expect) << r.name;
    if (r.free_them) {
      EXPECT_EQ(w.rt->find("B"), nullptr);
      EXPECT_EQ(a->children().size(), 0u);
    }
  }
}

// A side deactivated by the other side's handler hears nothing of the begin.
TEST(PhysicsEvents, ASideDeactivatedByTheOtherHearsNothing) {
  PhysicsWorld w;
  std::vector<std::string> log;
  eng::Node* box = nullptr;
  w.load("T", [&](eng::Scene& s) {
    eng::Node& wall = s.create("Wall");
    wall.set_local_position({3.0f, 0, 0});
    eng::add_box_collider(wall, {1.0f, 4.0f, 4.0f});
    wall.add<Probe>().log = &log;
    wall.get<Probe>()->act = [](Probe&, eng::Node& other) { other.set_active(false); };
    box = &physics_fixture::box_body(s, "Box", {0, 0, 0});
    box->get<eng::Rigidbody>()->set_use_gravity(false);
    box->add<Probe>().log = &log;
  });
  box->get<eng::Rigidbody>()->set_velocity({10.0f, 0, 0});
  w.steps(30);
  EXPECT_EQ(log, (std::vector<std::string>{"Wall:Box"}));
  EXPECT_FALSE(box->active_in_hierarchy());
}

}  // namespace
