// The executable's scenario options, run as a developer runs them: scripts
// from files, recordings replayed in fresh processes, the scene dump.
#include <gtest/gtest.h>

#include "common/run_command.h"

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Tests the executable from outside: a test starts it as a child process through run or
// run_with_err and judges it by its exit code, its printed text and the files it leaves. TempDir
// gives a test its own directory, where write puts the input scripts and read fetches recordings
// back. In two tests the recording then goes into another process as its script. Across the tests
// 0 means success, 1 a failed expectation or a failed write, and 2 a script, path or scene name
// that cannot be used.
struct Result {
  int exit_code;
  std::string out;
};

// `with_errors`: stderr joins the output (else it is dropped).
Result run(const std::string& args, bool with_errors = false) {
  const test_world::CommandResult r = test_world::run_parking_dev(args, with_errors);
  return {r.exit_code, r.output};
}

Result run_with_err(const std::string& args) { return run(args, true); }

struct TempDir {
  std::string path;
  TempDir() {
    // mkdtemp replaces the six X's in place, so the template has to be a writable array and not a
    // string literal.
    char t[] = "/tmp/parking-scn-XXXXXX";
    path = mkdtemp(t) ? t : "/tmp";
  }
  ~TempDir() { std::system(("rm -rf " + path).c_str()); }
  std::string write(const std::string& name, const std::string& text) const {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed to a child process.
    std::ofstream(path + "/" + name) << text;
    return path + "/" + name;
  }
  std::string read(const std::string& name) const {
    std::stringstream ss;
    // A file that cannot be opened adds nothing here, so it reads as an empty string; callers have
    // to check for text they expect.
    ss << std::ifstream(path + "/" + name).rdbuf();
    return ss.str();
  }
};

TEST(ScenarioCli, ExitCodesAndTheClosingLine) {
  TempDir d;
  struct Row {
    const char* script;
    int code;
    const char* closing;
  };
  // A failed expectation ends with 1, while a command the runner does not know ends with 2 and
  // counts as neither passed nor failed.
  const Row rows[] = {
      {"expect scene ScenarioTest\n", 0, "1 passed, 0 failed\n"},
      {"expect scene Boot\n", 1, "0 passed, 1 failed\n"},
      {"frobnicate\n", 2, "0 passed, 0 failed\n"},
  };
  for (const Row& r : rows) {
    const std::string f = d.write("s.scn", r.script);
    const Result res = run("--headless --scene ScenarioTest --scenario " + f);
    EXPECT_EQ(res.exit_code, r.code) << r.script << res.out;
    // Only the tail is compared, so other output may come first: for the 19 characters of the
    // first row's closing line, an output of 100 characters is cut at 81.
    EXPECT_EQ(res.out.substr(res.out.size() - std::string(r.closing).size()), r.closing) << res.out;
  }
  const Result missing = run_with_err("--headless --scenario " + d.path + "/none.scn");
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_NE(missing.out.find(d.path + "/none.scn: error: cannot read"), std::string::npos) << missing.out;
}

TEST(ScenarioCli, ARecordingReplaysInAFreshProcessToTheSameState) {
  TempDir d;
  // Recorded from a script: the fixture's walker and cart move under held keys.
  const std::string script = d.write("play.scn",
                                     "hold right\nhold l\nwait 0.75\nrelease right\nclick Go\n"
                                     "tilt 0 0 -1\nwait 0.5\nrelease l\nframes 5\n");
  ASSERT_EQ(run("--headless --scene ScenarioTest --scenario " + script + " --record " + d.path + "/rec.scn").exit_code,
            0);
  std::string recording = d.read("rec.scn");
  // Stops here if the recording is missing or empty, since the two lines appended below would
  // otherwise be replayed without the input they depend on.
  ASSERT_NE(recording.find("hold right"), std::string::npos) << recording;
  // Where the first run left the walker and the score, as a player adds them by hand.
  recording += "expect position Walker 1.5 0 0\nexpect text Score \"1\"\n";
  const std::string replay = d.write("replay.scn", recording);
  for (int i = 0; i < 2; ++i) {
    // No --scene is given, so the recording itself has to name the scene it starts from. The
    // script held no expectations, so the two passes are the two appended lines.
    const Result r = run("--headless --scenario " + replay);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("2 passed, 0 failed"), std::string::npos) << r.out;
  }
}

TEST(ScenarioCli, RecordingTheFrameLoopGivesAScriptThatReplays) {
  TempDir d;
  ASSERT_EQ(run("--headless --frames 20 --scene ScenarioTest --record " + d.path + "/loop.scn").exit_code, 0);
  const std::string recording = d.read("loop.scn");
  // The frame time is 1/60 with enough digits to read back as the same double, and the 20 equal
  // frames are joined into one line.
  EXPECT_NE(recording.find("load ScenarioTest\nframe-dt 0.016666666666666666\nframes 20\n"), std::string::npos)
      << recording;
  const Result r = run("--headless --scenario " + d.path + "/loop.scn");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  const Result bad = run_with_err("--headless --frames 1 --record /nonexistent/dir/x.scn");
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_NE(bad.out.find("/nonexistent/dir/x.scn"), std::string::npos) << bad.out;
}

// Files the game writes: a write that fails is reported with a failing exit,
// a file is only ever seen whole, and no output may be one of the game's inputs.
TEST(ScenarioCli, RecordingsAreWrittenWholeAndNeverOverAnInput) {
  TempDir d;
  const std::string script_text = "frames 3\nexpect scene ScenarioTest\n";
  const std::string script = d.write("s.scn", script_text);
  const std::string settings = d.path + "/settings.db";
  ASSERT_EQ(run("--headless --frames 1 --scene ScenarioTest --settings " + settings).exit_code, 0);
  std::stringstream stored;
  stored << std::ifstream(settings, std::ios::binary).rdbuf();
  // An empty result would make the later comparisons with the stored settings pass without proving
  // anything.
  ASSERT_FALSE(stored.str().empty());

  struct Row {
    const char* what;
    std::string args;
    int code;
    std::string says;
  };
  // /dev/full opens normally and fails only when written to, hence code 1; a path that names an
  // input is refused with 2. The "./s.scn" row spells the same file differently, so comparing path
  // strings alone would miss it.
  const Row rows[] = {
      {"a full device",
       "--scenario " + script + " --record /dev/full",
       1,
       "--record: /dev/full: cannot be written (No space left on device)"},
      {"the frame loop to a full device", "--frames 2 --record /dev/full", 1, "/dev/full: cannot be written"},
      {"over its own script",
       "--scenario " + script + " --record " + script,
       2,
       "--record " + script + ": that is a file the game reads"},
      {"over its own script by another name",
       "--scenario " + script + " --record " + d.path + "/./s.scn",
       2,
       "that is a file the game reads"},
      {"over the settings",
       "--settings " + settings + " --frames 2 --record " + settings,
       2,
       "that is a file the game reads"},
      {"over a scenario's settings",
       "--scenario " + script + " --settings " + settings + " --record " + settings,
       2,
       "that is a file the game reads"},
      {"over the settings' journal",
       "--settings " + settings + " --frames 2 --record " + settings + "-journal",
       2,
       "that is a file the game reads"},
      {"over a content file",
       "--frames 2 --record " PARKING_CONTENT_DIR "/vehicles.json",
       2,
       "that is a file the game reads"},
  };
  for (const Row& r : rows) {
    const Result res = run_with_err("--headless --scene ScenarioTest " + r.args);
    EXPECT_EQ(res.exit_code, r.code) << r.what << "\n" << res.out;
    EXPECT_NE(res.out.find(r.says), std::string::npos) << r.what << "\n" << res.out;
    // Both inputs are compared after every row, including those that record elsewhere, so damage
    // is reported at the row that caused it.
    EXPECT_EQ(d.read("s.scn"), script_text) << r.what;
    std::stringstream now;
    now << std::ifstream(settings, std::ios::binary).rdbuf();
    EXPECT_EQ(now.str(), stored.str()) << r.what;
  }

  // A recording that is written leaves only itself behind, no temporary file.
  ASSERT_EQ(run("--headless --scene ScenarioTest --scenario " + script + " --record " + d.path + "/rec.scn").exit_code,
            0);
  EXPECT_NE(d.read("rec.scn").find("frames 3\n"), std::string::npos);
  // The second run finds rec.scn already there and has to replace it: an earlier recording is not
  // an input of this run, and the file count must not grow.
  const Result listing =
      run_with_err("--headless --scene ScenarioTest --scenario " + script + " --record " + d.path + "/rec.scn");
  EXPECT_EQ(listing.exit_code, 0) << listing.out;
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(d.path)) ++files;
  EXPECT_EQ(files, 3);  // s.scn, settings.db, rec.scn
}

TEST(ScenarioCli, SceneDumpShowsTreeTagsActivityComponentsAndBindings) {
  const Result r = run("--headless --dump-scene ScenarioTest");
  ASSERT_EQ(r.exit_code, 0);
  // The newline and leading spaces pin each node's depth, and the closing newline shows that
  // nothing follows on its line. Hidden is switched off itself, while the Go marked "inactive in
  // hierarchy" is off through a parent. Each line is searched from the start, so their order is
  // not checked.
  for (const char* line : {
           "scene ScenarioTest (",
           "\n  Cart  tag:Traffic  [Rigidbody, Collider, ForcePusher]\n",
           "\n      Go  [Button -> ScenarioProbe.Increment]\n",
           "\n      Locked  [Button (not interactable) -> ScenarioProbe.Increment]\n",
           "\n      Off  [Button (disabled) -> ScenarioProbe.Increment]\n",
           "\n    Hidden  (inactive)\n",
           "\n      Go  (inactive in hierarchy)  [Button -> ScenarioProbe.Say(\"hidden go\")]\n",
           "\n      Sound  [Toggle (off)]\n",
       })
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  const Result bad = run_with_err("--headless --dump-scene Atlantis");
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_NE(bad.out.find("Atlantis"), std::string::npos);
}

}  // namespace
