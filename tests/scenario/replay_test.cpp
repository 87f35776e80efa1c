// Record and replay: a scripted playthrough recorded as a script replays to
// the same state, frame for frame, physics included.
#include <gtest/gtest.h>

#include <sstream>

#include "runner_fixture.h"
#include "scenario/recorder.h"

namespace scenario_test {
namespace {

// Keys over time, a tap inside one frame, tilt, pointer, touches, gamepad,
// clicks and a placement, with bodies falling and pushed meanwhile.
const char* const kPlaythrough = R"(setting Cash 250
flag route "levels"
hold w
wait 0.5
hold d
press space
frames 3
release w
tilt 0.25 0 0
pointer 100 200 down
frames 2
pointer 110 200 up
touches 1 50 60 began
frames 1
touches 1 55 60 ended
gamepad connected
gamepad leftx -0.5
gamepad button 3 down
canvas 1920 1080
pointer 960 540 down
pointer 960 540 up
hold l
frame-dt 0.02
wait 0.6
release d
release l
hold i
click Go
toggle Sound on
slide Volume 7.5
place Crate 0 3 0
send Probe SetLevel 4
frame-dt 0.016666666666666666
wait 1
release i
hold a
release a
frames 1
hold s
frames 3
focus-lost
frames 2
)";

TEST_F(RunnerTest, ARecordedPlaythroughReplaysToTheSameStateEveryTime) {
  std::ostringstream recording;
  std::string original;
  {
    scenario::Recorder rec(recording);
    const Played run = run_script(kPlaythrough, fixture_scenes::kTestScene, &rec, &original);
    ASSERT_EQ(run.result.exit_code, 0) << run.all();
  }
  const std::string script = recording.str();
  // Input went through the recorder as input, actions as written.
  for (const char* line : {"load ScenarioTest\n",
                           "setting Cash 250\n",
                           "flag route levels\n",
                           "hold w\n",
                           "release w\n",
                           "tilt 0.25 0 0\n",
                           "pointer 100 200 down\n",
                           "touches 1 50 60 began\n",
                           "gamepad leftx -0.5\n",
                           "gamepad button 3 down\n",
                           "frame-dt 0.02\n",
                           "click Go\n",
                           "place Crate 0 3 0\n",
                           "hold a\nrelease a\n",
                           "canvas 1920 1080\n",
                           "focus-lost\n"})
    EXPECT_NE(script.find(line), std::string::npos) << line << "\n" << script;

  // The playthrough did something worth replaying.
  EXPECT_NE(original.find("setting Level Number = 4"), std::string::npos);
  EXPECT_NE(original.find("Canvas/Panel/Score on 0 0 0 | 1 0 0 0 | text \"2\""), std::string::npos) << original;
  EXPECT_EQ(original.find("Walker on 0 0 0 "), std::string::npos) << original;
  EXPECT_EQ(original.find("Cart on -3 0.5 0 "), std::string::npos) << original;

  std::string first, second;
  const Played a = run_script(script, "Boot", nullptr, &first);  // the recording names its own scene
  const Played b = run_script(script, "Boot", nullptr, &second);
  ASSERT_EQ(a.result.exit_code, 0) << a.all() << "\n" << script;
  ASSERT_EQ(b.result.exit_code, 0) << b.all();
  EXPECT_EQ(first, original) << script;
  EXPECT_EQ(second, first);
}

// A vehicle of the physics yard, driven by keys, by its on-screen controls and
// placed by hand: the replays must match the recorded run to the last bit.
TEST_F(RunnerTest, AVehicleDriveReplaysToTheSameState) {
  const char* const drive = R"(load PhysicsTest
frames 10
hold up
wait 1.5
release up
drive 0.5 0.8
wait 1
drive -1 0
hold left
wait 0.7
place tag:Traffic 0 1 0 45
drive 1 -0.3
wait 0.5
)";
  std::ostringstream recording;
  std::string original;
  {
    scenario::Recorder rec(recording);
    const Played run = run_script(drive, "Boot", &rec, &original);
    ASSERT_EQ(run.result.exit_code, 0) << run.all();
  }
  std::string first, second;
  ASSERT_EQ(run_script(recording.str(), "Boot", nullptr, &first).result.exit_code, 0);
  ASSERT_EQ(run_script(recording.str(), "Boot", nullptr, &second).result.exit_code, 0);
  EXPECT_NE(original.find("scene PhysicsTest"), std::string::npos);
  EXPECT_EQ(first, original) << recording.str();
  EXPECT_EQ(second, first);
}

TEST_F(RunnerTest, EdgesBetweenTwoFramesAreWrittenInTheOrderThatGivesTheSameInput) {
  std::ostringstream out;
  scenario::Recorder rec(out);
  eng::InputState in;
  in.key_down('x');
  in.key_up('x');  // pressed and let go before the frame saw it
  in.key_down('y');
  rec.before_frame(in, 0.5);
  in.begin_frame();
  in.end_frame();
  in.key_up('y');
  in.key_down('y');  // let go and pressed again
  in.key_down('#');  // a key whose name would read as a comment
  rec.before_frame(in, 0.5);
  in.begin_frame();
  in.end_frame();
  rec.before_frame(in, 0.5);  // nothing new
  rec.close();
  EXPECT_EQ(out.str(),
            "frame-dt 0.5\nhold x\nrelease x\nhold y\nframes 1\n"
            "hold 35\nrelease y\nhold y\nframes 2\n"
            "# end of the recording: 3 frames\n");
}

}  // namespace
}  // namespace scenario_test
