// Losing the window focus pauses a drive as the pause button would, and only then.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/store/settings_store.h"
#include "host/host.h"
#include "state/flags.h"

namespace {

class PauseCounter : public eng::Component {
 public:
  int pauses = 0;
  void Pause() { ++pauses; }
  std::span<const eng::Operation> operations() const override {
    static const eng::Operation ops[] = {eng::op<&PauseCounter::Pause>("Pause")};
    return ops;
  }
};

TEST(FocusLoss, PausesAnActiveUnpausedDriveOnly) {
  eng::MemoryStore store;
  eng::Services s;
  s.store = &store;
  eng::Runtime rt(s);
  PauseCounter* ui = nullptr;
  rt.register_scene("Drive", [&](eng::Scene& sc) { ui = &sc.create("UIManager").add<PauseCounter>(); });
  rt.register_scene("Menu", [](eng::Scene& sc) { sc.create("MenuManager"); });
  rt.load_scene("Drive");
  rt.apply_pending_load();

  host::pause_on_focus_loss(rt);
  EXPECT_EQ(ui->pauses, 1);
  state::flags(rt).isPause = true;  // already paused (or the drive has ended)
  host::pause_on_focus_loss(rt);
  EXPECT_EQ(ui->pauses, 1);
  state::flags(rt).isPause = false;
  ui->node().set_active(false);  // an inactive object is not found
  host::pause_on_focus_loss(rt);
  EXPECT_EQ(ui->pauses, 1);
  // A scene without the panels' object: nothing to pause and nothing logged as missing.
  rt.load_scene("Menu");
  rt.apply_pending_load();
  rt.frame(1.0 / 60.0);
  eng::Log::instance().clear();
  host::pause_on_focus_loss(rt);
  EXPECT_EQ(eng::Log::instance().count_containing("Pause"), 0u);
}

}  // namespace
