#pragma once
// The test runtime (common/test_world.h) and a journal of handler calls.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/test_world.h"

namespace testing_fixture {

// Records handler calls as "name:handler" into a shared journal.
struct Journal {
  std::vector<std::string> entries;
  void add(const std::string& s) { entries.push_back(s); }
  bool contains(const std::string& s) const {
    for (auto& e : entries)
      if (e == s) return true;
    return false;
  }
  long index_of(const std::string& s) const {
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (entries[i] == s) return static_cast<long>(i);
    return -1;
  }
};

using World = test_world::TestWorld;

}  // namespace testing_fixture
