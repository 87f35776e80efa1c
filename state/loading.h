#pragma once
// `loading`: the boot scene's component. Before its first frame it sets the
// time scale to 1 and starts `loadMainMenu`, which waits 6.5 s of game time
// and then begins the asynchronous load of the menu.
#include "engine/core/component.h"

namespace state {

class loading : public eng::Component {
 public:
  static constexpr double kDelaySeconds = 6.5;
  void on_start() override;

 private:
  eng::Sequence loadMainMenu();
};

}  // namespace state
