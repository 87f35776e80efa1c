// The runner's verdicts: script errors with their line, failed expectations
// with the actual value, tolerance and time-outs.
#include <gtest/gtest.h>

#include "fixture_scenes/register.h"
#include "kit/vehicle/driving_controls.h"
#include "runner_fixture.h"

namespace scenario_test {
namespace {

// Exit code 2 stands for a script that could not be carried out, as opposed to 1 for expectations
// that were checked and failed. Each row must give 2 and put its place and its cause on the error
// stream.
TEST_F(RunnerTest, ScriptErrorsStopTheScriptAndNameTheLineAndTheCause) {
  struct Row {
    const char* script;
    int line;
    const char* says;
  };
  // The last two rows run in the same scene, which has no driving controls, yet "drive 2 0"
  // reports the range and not the missing controls. A change to the order of those two checks
  // would fail that row.
  const Row rows[] = {
      {"frames 1\nbogus 3\n", 2, "unknown command \"bogus\""},
      {"frames many\n", 1, "bad whole number \"many\""},
      {"frame-dt 0\n", 1, "the frame time must lie within 0.0001 and 1 s, not 0"},
      {"tilt 1 x 0\n", 1, "bad number \"x\""},
      {"expect active Twin true\n", 1, "\"Twin\" is ambiguous"},
      {"expect active tag:Cone true\n", 1, "tag \"Cone\" is ambiguous"},
      {"\n\nexpect position Nowhere 0 0 0\n", 3, "no object named \"Nowhere\""},
      {"click Shut\n", 1, "not active in the hierarchy (Canvas/Hidden is inactive)"},
      {"click Locked\n", 1, "it is not interactable"},
      {"click Off\n", 1, "its button component is disabled"},
      {"click Stuck\n", 1, "widget group on Canvas/Frozen is not interactable"},
      {"click Score\n", 1, "has no button"},
      {"toggle Sound maybe\n", 1, "expected on or off"},
      {"hold warp\n", 1, "unknown key \"warp\""},
      {"expect text Score \"0\n", 1, "unterminated quote"},
      {"expect colour Score red\n", 1, "unknown expectation \"colour\""},
      {"expect position Walker 1 2\n", 1, "wrong number of words"},
      {"flag isHappy true\n", 1, "unknown flag \"isHappy\""},
      {"expect adverts \"show-banner\" 1\n", 1, "unknown advert call"},
      {"load Atlantis\n", 1, "no scene named \"Atlantis\""},
      {"platform toaster\n", 1, "unknown platform"},
      {"until active Nowhere true timeout 0.1\n", 1, "no object named \"Nowhere\""},
      {"drive 0.5 0\n", 1, "no active on-screen driving controls in scene ScenarioTest"},
      {"drive 2 0\n", 1, "values are -1..1"},
  };
  for (const Row& r : rows) {
    // A new runner for each row, so nothing a script did before its error reaches the next one.
    const Played run = run_script(r.script);
    EXPECT_EQ(run.result.exit_code, 2) << r.script;
    const std::string where = "test.scn:" + std::to_string(r.line) + ": error: ";
    EXPECT_NE(run.err.find(where), std::string::npos) << r.script << "\n" << run.err;
    // Looked for apart from the place, so the fragment may stand anywhere in the message; a
    // wording change around it does not break the row.
    EXPECT_NE(run.err.find(r.says), std::string::npos) << r.script << "\n" << run.err;
  }
}

// Every script ends: frame times, waits, time-outs and frame counts beyond
// their bounds are refused before a frame of them runs.
TEST_F(RunnerTest, TimeBeyondItsBoundsIsAScriptError) {
  struct Row {
    const char* script;
    int line;
    const char* says;
  };
  const Row rows[] = {
      // A frame so short that the clock would stop growing, and one too long.
      {"frame-dt 1e-17\nwait 1\n", 1, "the frame time must lie within 0.0001 and 1 s, not 1e-17"},
      {"frame-dt 1.5\n", 1, "the frame time must lie within"},
      {"frames 1\nwait 1e9\n", 2, "the wait is at most 3600 s, not 1e9"},
      {"wait 1e308\n", 1, "the wait is at most 3600 s"},
      {"wait -1\n", 1, "the wait cannot be negative"},
      {"frame-dt 0.0001\nwait 3600\n", 2, "the wait of 3600 s at frames of 0.0001 s runs more than 360000 frames"},
      {"frames 2147483647\n", 1, "at most 360000 frames at a time, not 2147483647"},
      {"until active Nowhere true timeout 1e9\n", 1, "the time-out is at most 3600 s"},
  };
  for (const Row& r : rows) {
    // The runner is built here instead of through run_script because Played does not keep the
    // host, and the frame count has to be read from it afterwards.
    std::ostringstream out, err;
    scenario::Options o;
    o.extra_scenes = fixture_scenes::register_fixture_scenes;
    o.scene = fixture_scenes::kTestScene;
    scenario::Runner runner(o, out, err);
    const auto result = runner.run(r.script, "test.scn");
    EXPECT_EQ(result.exit_code, 2) << r.script;
    // One frame is allowed for the row that has a valid "frames 1" ahead of its refused wait. A
    // refused command that first ran part of its frames would go over this.
    EXPECT_LE(runner.host().runtime().frame_count(), 1u) << r.script;
    const std::string where = "test.scn:" + std::to_string(r.line) + ": error: ";
    // Place and cause are joined here, so the message must begin with the row's text right after
    // "error: ".
    EXPECT_NE(err.str().find(where + r.says), std::string::npos) << r.script << "\n" << err.str();
  }

  // At the bounds a script plays: an hour of one-second frames.
  const Played hour = run_script("frame-dt 1\nwait 3600\nexpect scene ScenarioTest\n");
  // 3600 s at 1 s a frame is 3600 frames, so the longest frame time and the longest wait are
  // accepted together.
  EXPECT_EQ(hour.result.exit_code, 0) << hour.all();

  // A whole script's frames can be bounded too: the budget names the line it ran out on.
  std::ostringstream out, err;
  scenario::Options o;
  o.extra_scenes = fixture_scenes::register_fixture_scenes;
  o.scene = fixture_scenes::kTestScene;
  o.max_frames = 5;
  scenario::Runner runner(o, out, err);
  EXPECT_EQ(runner.run("frames 3\nexpect scene ScenarioTest\nframes 3\n", "test.scn").exit_code, 2);
  EXPECT_NE(err.str().find("test.scn:3: error: the script runs more than 5 frames"), std::string::npos) << err.str();
  EXPECT_EQ(runner.host().runtime().frame_count(), 5u);
}

TEST_F(RunnerTest, AnUnknownCommandIsFoundBeforeAnythingRuns) {
  std::ostringstream out, err;
  scenario::Options o;
  o.extra_scenes = fixture_scenes::register_fixture_scenes;
  o.scene = fixture_scenes::kTestScene;
  scenario::Runner runner(o, out, err);
  // The bad name is on the last line behind three valid commands. No frame run and no expectation
  // passed show that the names of the whole script are checked before its first command is carried
  // out.
  const auto result = runner.run("frames 10\nclick Go\nexpect text Score \"1\"\nteleport Walker\n", "t.scn");
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(runner.host().runtime().frame_count(), 0u);
  EXPECT_EQ(result.passed, 0);
  EXPECT_NE(err.str().find("t.scn:4: error: unknown command \"teleport\""), std::string::npos) << err.str();
}

TEST_F(RunnerTest, AFailedExpectationGivesItsLineCommandExpectedAndActualAndExitsOne) {
  const Played run = run_script(
      "click Go\n"
      "expect text Score \"1\"\n"
      "expect text Score \"2\"   # wrong on purpose\n"
      "expect position Walker 0 1 0\n");
  EXPECT_EQ(run.result.exit_code, 1);
  EXPECT_EQ(run.result.passed, 1);
  EXPECT_EQ(run.result.failed, 2);
  // The command is quoted without its trailing # comment: the colon follows "2" directly.
  EXPECT_NE(run.out.find("test.scn:3: FAILED: expect text Score \"2\": expected \"2\", actual \"1\"\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("test.scn:4: FAILED: expect position Walker 0 1 0: expected (0, 1, 0), actual (0, 0, 0)"),
            std::string::npos)
      << run.out;
  // The closing line comes last, alone on its line.
  EXPECT_EQ(run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1), "1 passed, 2 failed\n");
}

TEST_F(RunnerTest, NumbersCompareWithinTheToleranceAndAnglesAroundTheCircle) {
  // The fourth number of place is the turn about y, so -10 must equal 350, and 360 must equal 0.
  // Walker's x of 1.0009 is off by 0.0009: inside 0.001, outside 0.0001. A tolerance command holds
  // for the expectations after it.
  const Played run = run_script(
      "place Walker 1 2 3 -10\n"
      "expect position Walker 1.0009 2 2.9991\n"  // within the default 0.001
      "expect euler Walker 0 350 0\n"
      "expect euler Walker 0 -10 0\n"
      "expect euler Walker 0 -9.9995 360\n"
      "tolerance 0.0001\n"
      "expect position Walker 1.0009 2 3\n"  // now outside it
      "tolerance 0.01\n"
      "expect position Walker 1.009 2 3\n"
      "expect localpos Walker 1 2 3.02\n");  // outside even this one
  EXPECT_EQ(run.result.passed, 5) << run.all();
  EXPECT_EQ(run.result.failed, 2) << run.all();
  EXPECT_NE(run.out.find("test.scn:7: FAILED"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("test.scn:10: FAILED"), std::string::npos) << run.out;
}

TEST_F(RunnerTest, UntilRunsFramesUntilItHoldsOrFailsAtTheTimeOut) {
  std::ostringstream out, err;
  scenario::Options o;
  o.extra_scenes = fixture_scenes::register_fixture_scenes;
  o.scene = fixture_scenes::kTestScene;
  scenario::Runner runner(o, out, err);
  const auto result = runner.run(
      "frame-dt 0.1\n"
      "frames 1\n"
      "until text Score \"0\"\n"  // holds already: no frame runs
      "send Probe Later 2\n"
      "until log \"later done\" timeout 1\n"  // 1 s is too short
      "until expect log \"later done\" 1 timeout 5\n"  // the `expect` word may be written
      "expect log \"later done\" 1\n",
      "u.scn");
  EXPECT_EQ(result.failed, 1) << out.str() << err.str();
  EXPECT_EQ(result.passed, 3) << out.str() << err.str();
  EXPECT_NE(out.str().find("u.scn:5: FAILED: until log \"later done\" timeout 1: timed out after 1 s: "
                           "expected a log line containing \"later done\", actual 0 such lines"),
            std::string::npos)
      << out.str();
  // 1 frame, 10 of the failed wait, then up to the 2 s of the sequence (20 frames from its start).
  EXPECT_GE(runner.host().runtime().frame_count(), 21u);
  // The second wait could last 5 s, or 50 frames, so this upper bound shows that until stops once
  // its condition holds. The spare frame leaves room for how 0.1 s steps add up to 2 s.
  EXPECT_LE(runner.host().runtime().frame_count(), 22u);
}

TEST_F(RunnerTest, SettingsFlagsAndPlatformAreInPlaceBeforeTheFirstSceneIsBuilt) {
  // Quotes make a key with a blank one word, and a value compares equal with or without them.
  // "settings fresh" drops the stored 3, so the level reads 0 again; "unset" both clears a flag
  // and expects it without a value.
  const Played run = run_script(
      "setting \"Level Number\" 3\n"
      "flag mode \"TimeBased\"\n"
      "flag isPause true\n"
      "platform phone\n"
      "expect setting \"Level Number\" 3\n"
      "expect flag mode TimeBased\n"
      "expect flag route unset\n"
      "expect flag isPause true\n"
      "settings fresh\n"
      "expect setting \"Level Number\" 0\n"
      "flag mode unset\n"
      "expect flag mode unset\n");
  EXPECT_EQ(run.result.exit_code, 0) << run.all();
  // All six expectations must have been counted, so none was skipped on the way to exit code 0.
  EXPECT_EQ(run.result.passed, 6);
}

TEST_F(RunnerTest, AMissingScriptFileIsAScriptError) {
  std::ostringstream out, err;
  const auto r = scenario::run_file("/nonexistent/dir/x.scn", {}, out, err);
  EXPECT_EQ(r.exit_code, 2);
  // The message has no line number, since no line was ever read.
  EXPECT_NE(err.str().find("/nonexistent/dir/x.scn: error: cannot read"), std::string::npos) << err.str();
  // A directory exists and may even open as a stream, but cannot be read; it must not pass as an
  // empty script.
  const auto d = scenario::run_file("/tmp", {}, out, err);
  EXPECT_EQ(d.exit_code, 2);
}

}  // namespace
}  // namespace scenario_test

namespace scenario_test {
namespace {

TEST_F(RunnerTest, DriveFeedsTheScenesOnScreenControls) {
  struct Row {
    const char* command;
    float throttle, steer, brake;
  };
  // The words are throttle, steer and an optional brake, 0 when left out. In the second row the
  // throttle of -0.5 asks for a brake of 0.5 against the written 0.2, and the result is the larger
  // one, not their sum of 0.7.
  const Row rows[] = {
      {"drive 0.5 0.8", 0.5f, 0.8f, 0.0f},
      {"drive -0.5 0.8 0.2", 0.0f, 0.8f, 0.5f},  // a negative throttle is the brake
      {"drive 0.3 -1 0.7", 0.3f, -1.0f, 0.7f},
  };
  for (const Row& r : rows) {
    std::ostringstream out, err;
    scenario::Options o;
    o.extra_scenes = fixture_scenes::register_fixture_scenes;
    scenario::Runner runner(o, out, err);
    // The script asks for no frame after the drive command, so the values are read as the command
    // left them.
    const auto result = runner.run(std::string("load PhysicsTest\nframes 1\n") + r.command + "\n", "d.scn");
    ASSERT_EQ(result.exit_code, 0) << err.str();
    const auto controls = runner.host().runtime().find_all<kit::DrivingControls>();
    // Asserted, not just expected, because the lines below index the first element.
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_FLOAT_EQ(controls[0]->throttle(), r.throttle) << r.command;
    EXPECT_FLOAT_EQ(controls[0]->steer(), r.steer) << r.command;
    EXPECT_FLOAT_EQ(controls[0]->brake(), r.brake) << r.command;
  }
}

}  // namespace
}  // namespace scenario_test
