#pragma once
// Runs a command line through the shell and collects its exit code and output.
#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <string>

namespace test_world {

struct CommandResult {
  int exit_code = -1;  // -1 when the command could not run or did not exit normally
  std::string output;
};

inline CommandResult run_command(const std::string& cmd) {
  CommandResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) {
    r.output = "cannot run " + cmd;
    return r;
  }
  std::array<char, 4096> buf{};
  while (std::fgets(buf.data(), buf.size(), p)) r.output += buf.data();
  const int status = pclose(p);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The game's executable with `args`; stderr joins the output unless `stderr_too` is false
// (then it is dropped). `env` is put before the command ("DISPLAY=:5 ").
inline CommandResult run_parking(const std::string& args, bool stderr_too = true, const std::string& env = "") {
  return run_command(env + PARKING_BINARY + " " + args + (stderr_too ? " 2>&1" : " 2>/dev/null"));
}

// The same with the test build of the executable, which also offers the
// fixture scenes ("ScenarioTest", "PhysicsTest").
inline CommandResult run_parking_dev(const std::string& args, bool stderr_too = true, const std::string& env = "") {
  return run_command(env + PARKING_DEV_BINARY + " " + args + (stderr_too ? " 2>&1" : " 2>/dev/null"));
}

}  // namespace test_world
