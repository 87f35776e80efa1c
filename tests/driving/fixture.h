#pragma once
// A bare runtime for the driving components: in-memory store, input, audio
// and device services, no physics backend (tests call the trigger handler
// directly). Process-wide state is reset for every test.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/test_world.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/store/settings_store.h"
#include "kit/adverts/advert_log.h"
#include "state/flags.h"

namespace drive_fixture {

struct World : test_world::TestWorld {
  World() {}
  ~World() override { rt.reset(); }
  eng::Node* find(const std::string& name) const { return rt->find(name); }
};

inline std::size_t log_count(std::string_view text) { return eng::Log::instance().count_containing(text); }

inline bool log_has_line(const std::string& line) {
  for (const auto& l : eng::Log::instance().lines())
    if (l == line) return true;
  return false;
}

// Records the named messages it receives, for the other side of a message.
class Recorder : public eng::Component {
 public:
  std::vector<std::string> calls;
  std::vector<std::int32_t> amounts;
  void CalculateScore(std::int32_t v) {
    calls.push_back("CalculateScore");
    amounts.push_back(v);
  }
  void MissionFailed() { calls.push_back("MissionFailed"); }
  void SoundPause() { calls.push_back("SoundPause"); }
  void SoundResume() { calls.push_back("SoundResume"); }
  int count(const std::string& c) const {
    int n = 0;
    for (auto& x : calls) n += x == c;
    return n;
  }
  std::span<const eng::Operation> operations() const override {
    static const eng::Operation ops[] = {
        eng::op<&Recorder::CalculateScore>("CalculateScore"),
        eng::op<&Recorder::MissionFailed>("MissionFailed"),
        eng::op<&Recorder::SoundPause>("SoundPause"),
        eng::op<&Recorder::SoundResume>("SoundResume"),
    };
    return ops;
  }
};

}  // namespace drive_fixture
