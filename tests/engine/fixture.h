#pragma once
// A bare runtime with an in-memory store and a scene registered by lambda.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/store/settings_store.h"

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

struct World {
  eng::MemoryStore store;
  std::unique_ptr<eng::Runtime> rt;
  World() {
    eng::Services s;
    s.store = &store;
    rt = std::make_unique<eng::Runtime>(s);
    eng::Log::instance().set_echo(false);
    eng::Log::instance().clear();
  }
  // Registers and loads a scene built by `build`.
  void load(const std::string& name, std::function<void(eng::Scene&)> build) {
    rt->register_scene(name, std::move(build));
    rt->load_scene(name);
  }
  void frames(int n, double dt = 1.0 / 60.0) {
    for (int i = 0; i < n; ++i) rt->frame(dt);
  }
  // Runs frames until `seconds` of real time have passed.
  void run_for(double seconds, double dt = 1.0 / 60.0) {
    const double end = rt->real_time() + seconds - 1e-9;
    while (rt->real_time() < end) rt->frame(dt);
  }
};

}  // namespace testing_fixture
