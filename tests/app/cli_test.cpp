// The executable's command line, run as a player or a script would run it.
#include <gtest/gtest.h>

#include "common/run_command.h"

#include <string>

namespace {

using test_world::CommandResult;

// stderr is merged into the output by default, so a message counts whichever stream it was written
// to.
CommandResult run(const std::string& args) { return test_world::run_parking(args); }

TEST(Cli, HelpAndVersion) {
  const CommandResult help = run("--help");
  EXPECT_EQ(help.exit_code, 0);
  for (const char* opt : {"--headless", "--scene", "--machines", "--settings", "--frames", "--seconds"})
    EXPECT_NE(help.output.find(opt), std::string::npos) << opt;
  const CommandResult version = run("--version");
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_NE(version.output.find(PARKING_VERSION), std::string::npos);
}

// A player's terminal shows warnings, not the game's diagnostic lines; --verbose shows them all.
TEST(Cli, TheTerminalShowsDiagnosticLinesOnlyWhenVerbose) {
  const CommandResult quiet = run("--headless --scene GamePlay --frames 5");
  EXPECT_EQ(quiet.exit_code, 0);
  EXPECT_EQ(quiet.output.find("running silent"), std::string::npos) << quiet.output;
  const CommandResult verbose = run("--headless --verbose --scene GamePlay --frames 5");
  EXPECT_EQ(verbose.exit_code, 0);
  // This check gives the quiet one its meaning: if the wording of the line changed, its absence
  // alone would prove nothing.
  EXPECT_NE(verbose.output.find("running silent"), std::string::npos) << verbose.output;
  // A warning reaches the terminal without --verbose.
  const CommandResult warned = run("--headless --scene Nowhere --frames 1");
  // Only the message is checked here; the table in the next test also wants this command line to
  // fail.
  EXPECT_NE(warned.output.find("Nowhere"), std::string::npos);
}

TEST(Cli, BadArgumentsAreNamedAndFail) {
  struct Row {
    const char* args;
    const char* mentions;
  };
  // Where two options conflict, the row fixes which one the message must name: --seconds beside
  // --frames, and --machines beside --scene.
  const Row rows[] = {
      {"--headless --bogus", "--bogus"},
      {"--headless --scene Nowhere --frames 1", "Nowhere"},
      {"--headless --frames -3", "--frames"},
      {"--headless --frames many", "--frames"},
      {"--headless --frames 2 --seconds 1", "--seconds"},
      {"--headless --machines --scene Boot --frames 1", "--machines"},
      // Beyond what a count of frames holds.
      {"--headless --seconds 1e300", "--seconds"},
      {"--headless --seconds inf", "--seconds"},
  };
  for (const Row& r : rows) {
    const CommandResult res = run(r.args);
    EXPECT_NE(res.exit_code, 0) << r.args;
    // A run ended by a signal would also give a nonzero code, so it is the mention that shows the
    // argument was refused.
    EXPECT_NE(res.output.find(r.mentions), std::string::npos) << r.args << "\n" << res.output;
  }
}

TEST(Cli, HeadlessRunsForABoundedTimeAndExitsCleanly) {
  // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
  // literal.
  char dir[] = "/tmp/parking-cli-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string store = std::string(dir) + "/settings.db";
  EXPECT_EQ(run("--headless --frames 30 --settings " + store).exit_code, 0);
  // Takes the store path of the run before, which started where no such file existed.
  EXPECT_EQ(run("--headless --seconds 0.5 --scene MainMenu --settings " + store).exit_code, 0);
  std::system(("rm -rf " + std::string(dir)).c_str());
}

// --machines opens the machine yard's selector, for a player and a script alike.
TEST(Cli, MachinesOpensTheSelector) {
  char dir[] = "/tmp/parking-cli-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string script = std::string(dir) + "/s.scn";
  // The shell's printf turns each \n into a line break, which makes five script lines. One frame
  // is played between the click and the check for the new scene.
  std::system(("printf 'frames 2\\nexpect scene Main\\nclick Canvas/LifterControlls\\nframes 1\\nexpect scene "
               "LifterControlls\\n' > " +
               script)
                  .c_str());
  const CommandResult r = run("--headless --machines --scenario " + script);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  // The script has two expect lines, and both must have been counted.
  EXPECT_NE(r.output.find("2 passed"), std::string::npos) << r.output;
  // The same option without a script: the frame count ends the run.
  EXPECT_EQ(run("--headless --machines --frames 5 --settings " + std::string(dir) + "/settings.db").exit_code, 0);
  std::system(("rm -rf " + std::string(dir)).c_str());
}

}  // namespace
