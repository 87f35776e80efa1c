// How scripts name objects: unique names, paths, tags, and the one active
// object among several of a name.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "fixture_scenes/register.h"
#include "fixture_scenes/scenario_test.h"
#include "host/host.h"
#include "scenario/objects.h"

namespace {

TEST(ObjectNames, ResolveByNamePathAndTag) {
  eng::Log::instance().set_echo(false);
  host::Host h{fixture_scenes::host_options()};
  ASSERT_TRUE(h.start(fixture_scenes::kTestScene));
  struct Row {
    const char* ref;
    const char* path;  // the object meant; null when it must fail
    bool unknown;  // the failure is "nothing matched" (else ambiguous)
  };
  const Row rows[] = {
      {"Beeper", "Probe/Beeper", false},  // unique name
      {"Shut", "Canvas/Hidden/Shut", false},  // unique among all objects, though inactive
      {"Go", "Canvas/Panel/Go", false},  // two of the name, one active
      {"Canvas/Hidden/Go", "Canvas/Hidden/Go", false},  // a path reaches the inactive one
      {"Canvas/Panel/Go", "Canvas/Panel/Go", false},
      {"tag:Traffic", "Cart", false},  // the one active object of the tag
      {"Twin", nullptr, false},  // two active of one name
      {"tag:Cone", nullptr, false},  // two active of one tag
      {"tag:Hidden", nullptr, true},  // only an inactive object has it
      {"tag:Nothing", nullptr, true},
      {"Nowhere", nullptr, true},
      {"Canvas/Panel/Nope", nullptr, true},
      {"Panel/Go", nullptr, true},  // a path starts at a root
      {"go", nullptr, true},  // names are case-sensitive
  };
  for (const Row& r : rows) {
    const scenario::Resolution res = scenario::resolve(h.runtime(), r.ref);
    if (r.path) {
      ASSERT_NE(res.node, nullptr) << r.ref << ": " << res.error;
      EXPECT_EQ(res.node->path(), r.path) << r.ref;
    } else {
      EXPECT_EQ(res.node, nullptr) << r.ref;
      EXPECT_EQ(res.unknown, r.unknown) << r.ref << ": " << res.error;
      EXPECT_NE(res.error.find(r.unknown ? "no " : "ambiguous"), std::string::npos) << res.error;
    }
  }
}

TEST(ObjectNames, AfterTheHiddenPanelShowsTheNameGoIsAmbiguous) {
  eng::Log::instance().set_echo(false);
  host::Host h{fixture_scenes::host_options()};
  ASSERT_TRUE(h.start(fixture_scenes::kTestScene));
  h.runtime().find("Canvas")->find_child("Hidden")->set_active(true);
  const auto res = scenario::resolve(h.runtime(), "Go");
  EXPECT_EQ(res.node, nullptr);
  EXPECT_NE(res.error.find("2 of them active"), std::string::npos) << res.error;
}

}  // namespace
