/*
 * Sets the time scale before starting the wait, which counts game time and would never end at a
 * scale of 0.
 */
#include "state/loading.h"

#include "engine/core/runtime.h"
#include "state/scenes.h"

namespace state {

void loading::on_start() {
  runtime().set_time_scale(1.0f);
  start_sequence(loadMainMenu());
}

eng::Sequence loading::loadMainMenu() {
  co_await eng::wait_seconds(kDelaySeconds);
  runtime().load_scene_async(scenes::kMainMenu);
}

}  // namespace state
