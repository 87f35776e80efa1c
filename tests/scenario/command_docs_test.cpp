// docs/scenarios.md lists the language as the runner registers it: every
// command and expectation in its tables is one the runner knows, and every
// one the runner knows is in its tables.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "scenario/runner.h"

namespace {

struct Documented {
  std::set<std::string> commands, expectations;
};

// The first words of the table rows that start with a command in backquotes.
Documented read_docs() {
  std::ifstream f(std::string(PARKING_TEST_DIR) + "/../docs/scenarios.md");
  Documented d;
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind("| `", 0) != 0) continue;
    std::istringstream words(line.substr(3));
    std::string first, second;
    words >> first >> second;
    if (!first.empty() && first.back() == '`') first.pop_back();
    if (!second.empty() && second.back() == '`') second.pop_back();
    d.commands.insert(first);  // `expect` rows document the command and one of its kinds
    if (first == "expect") d.expectations.insert(second);
  }
  return d;
}

std::set<std::string> names(const std::vector<scenario::CommandHelp>& list) {
  std::set<std::string> s;
  for (const auto& c : list) {
    EXPECT_FALSE(c.help.empty()) << c.name << " has no help line";
    s.insert(c.name);
  }
  return s;
}

TEST(CommandDocs, TheDocumentedLanguageIsTheRegisteredOne) {
  const Documented d = read_docs();
  ASSERT_FALSE(d.commands.empty()) << "no command table found in docs/scenarios.md";
  std::set<std::string> commands = names(scenario::command_help());
  EXPECT_EQ(d.commands, commands);
  EXPECT_EQ(d.expectations, names(scenario::expectation_help()));
}

}  // namespace
