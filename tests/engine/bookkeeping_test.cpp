// The runtime's bookkeeping: what find_all returns stays what a scan of every
// component would return through activation, creation inside handlers and
// destruction; the handler phases keep creation order and skip components
// disabled during a phase, including ones that only gained a handler list
// entry after a re-enable.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "fixture.h"

using testing_fixture::Journal;
using testing_fixture::World;

namespace {

Journal* g_journal = nullptr;

class Tagged : public eng::Component {
 public:
  std::string id;
  explicit Tagged(std::string i = {}) : id(std::move(i)) {}
};
class TaggedChild : public Tagged {
 public:
  using Tagged::Tagged;
};
class Other : public eng::Component {};

// Updates log their id; one can disable another (or itself) in its update.
class Updater : public eng::Component {
 public:
  std::string id;
  eng::Component* disable_in_update = nullptr;
  eng::Node* spawn_under = nullptr;  // adds an Updater there in its first update
  explicit Updater(std::string i) : id(std::move(i)) {}
  void on_update() override {
    g_journal->add(id);
    if (disable_in_update) disable_in_update->set_enabled(false);
    if (spawn_under) {
      spawn_under->add_child("spawned").add<Updater>(id + "+");
      spawn_under = nullptr;
    }
  }
};

// The scan find_all replaced: every component of T on an active node, in creation order.
template <typename T>
std::vector<T*> scan(eng::Scene& s) {
  std::vector<T*> out;
  s.visit([&](eng::Node& n) {
    if (!n.active_in_hierarchy()) return;
    for (auto& c : n.components())
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  });
  return out;
}

template <typename T>
void expect_same_set(const std::vector<T*>& a, std::vector<T*> b) {
  std::vector<T*> x = a;
  std::sort(x.begin(), x.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(x, b);
}

TEST(Bookkeeping, FindAllFollowsActivationCreationAndDestruction) {
  World w;
  eng::Node *a = nullptr, *b = nullptr, *hidden = nullptr;
  w.load("S", [&](eng::Scene& s) {
    a = &s.create("A");
    a->add<Tagged>("a1");
    a->add<Other>();
    b = &s.create("B");
    b->add<TaggedChild>("b1");
    hidden = &b->add_child("Hidden");
    hidden->set_active(false);
    hidden->add<Tagged>("h1");
  });
  eng::Scene& s = *w.rt->scene();
  // The index is built on the first call, then kept.
  auto all = w.rt->find_all<Tagged>();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]->id, "a1");  // creation order
  EXPECT_EQ(all[1]->id, "b1");
  EXPECT_EQ(w.rt->find_all<TaggedChild>().size(), 1u);

  hidden->set_active(true);
  auto& late = a->add_child("Late").add<Tagged>("late");
  expect_same_set(w.rt->find_all<Tagged>(), scan<Tagged>(s));
  EXPECT_EQ(w.rt->find_all<Tagged>().back(), &late);  // created last

  b->set_active(false);  // takes b1 and h1 with it
  expect_same_set(w.rt->find_all<Tagged>(), scan<Tagged>(s));
  EXPECT_EQ(w.rt->find_all<Tagged>().size(), 2u);
  b->set_active(true);
  auto back = w.rt->find_all<Tagged>();
  ASSERT_EQ(back.size(), 4u);
  std::vector<std::string> ids;
  for (auto* t : back) ids.push_back(t->id);
  EXPECT_EQ(ids, (std::vector<std::string>{"a1", "b1", "h1", "late"}));  // creation order again

  w.rt->destroy(*a);
  w.frames(1);
  expect_same_set(w.rt->find_all<Tagged>(), scan<Tagged>(s));
  EXPECT_EQ(w.rt->find_all<Tagged>().size(), 2u);
  EXPECT_TRUE(w.rt->find_all<Other>().empty());
}

TEST(Bookkeeping, UpdatesKeepCreationOrderAndSkipWhatAPhaseDisabled) {
  Journal journal;
  g_journal = &journal;
  World w;
  Updater *first = nullptr, *second = nullptr, *third = nullptr;
  eng::Node* spawn_root = nullptr;
  w.load("S", [&](eng::Scene& s) {
    first = &s.create("1").add<Updater>("first");
    second = &s.create("2").add<Updater>("second");
    third = &s.create("3").add<Updater>("third");
    spawn_root = &s.create("Spawns");
  });
  w.frames(1);
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"first", "second", "third"}));

  // Disabled by an earlier handler of the same phase: skipped at once.
  journal.entries.clear();
  first->disable_in_update = third;
  w.frames(1);
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"first", "second"}));

  // Enabled again: it starts over in its creation place, not at the end.
  journal.entries.clear();
  first->disable_in_update = nullptr;
  third->set_enabled(true);
  second->set_enabled(false);
  second->set_enabled(true);
  w.frames(1);
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"first", "second", "third"}));

  // A component created during the update phase is updated from the next frame.
  journal.entries.clear();
  second->spawn_under = spawn_root;
  w.frames(1);
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"first", "second", "third"}));
  journal.entries.clear();
  w.frames(1);
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"first", "second", "third", "second+"}));
  EXPECT_EQ(w.rt->listed_for_update(), 4u);
  w.rt.reset();
  g_journal = nullptr;
}

}  // namespace
