#pragma once
// The game's command line and main loop, shared by the shipped executable and
// the test build of it (which adds the fixture scenes).
#include <functional>

namespace eng {
class Runtime;
}

namespace app {

struct RunOptions {
  std::function<void(eng::Runtime&)> extra_scenes;  // scenes beside the game's own
};

// Parses the command line and runs the game; returns the process exit code.
int run(int argc, char** argv, const RunOptions& options = {});

}  // namespace app
