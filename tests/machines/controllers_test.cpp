// Each controller's table: working-range ends, limits and snaps with the
// components they keep or clear, the seam cases at 0/360, the latches, the
// hook and the lifter's travel by game time.
#include <gtest/gtest.h>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "fixture.h"
#include "machines/lever.h"

namespace {

using namespace yard_test;
using eng::vec3;
// Drives the machine controllers through small scenes built for each case, then checks the poses,
// latches and log lines left after a known number of frames. A scene's start phase runs before
// anything is worked; after that a test holds keys or moves sliders, steps frames and reads the
// parts back by node name. A held key or a slider left in a band (5 to 8, or 12 to 15) repeats its
// command every frame, so expected poses are start plus step times frames until an end of the
// range steps in. Letter keys are lower-case character codes, so kA and 'a' are the same key.
constexpr int kA = 97, kS = 115, kE = 101, kW = 119;
const int kUp = eng::key::kUp, kDown = eng::key::kDown, kRight = eng::key::kRight, kLeft = eng::key::kLeft;

// ---------------------------------------------------------------- ExcavatorControl

struct Excavator : Yard {
  // These pointers refer to components the scene holds, so they are good only while the fixture's
  // scene stays loaded.
  machines::ExcavatorControl* c = nullptr;
  eng::Slider *base_s = nullptr, *front_s = nullptr, *fox_s = nullptr;
  // The sliders start at 10, in the neutral gap between the bands, so nothing moves until a test
  // acts. The range is a parameter because this controller takes the sliders as they come, and one
  // test needs a range that never reaches a band.
  Excavator(float speed, vec3 front, vec3 fox, float slider_lo = 5, float slider_hi = 15) {
    open([&](eng::Scene& s) {
      c = &s.create("ExcavatorControl").add<machines::ExcavatorControl>();
      c->RotationSpeed = speed;
      c->LoaderBase = &part(s, "LoaderBase", {0, 0, 0});
      c->loaderFront = &part(s, "loaderFront", front);
      c->fox = &part(s, "fox", fox);
      c->BaseRotation = base_s = &slider(s, "BaseRotation", slider_lo, slider_hi, 10);
      c->FrontRotation = front_s = &slider(s, "FrontRotation", slider_lo, slider_hi, 10);
      c->FoxRotation = fox_s = &slider(s, "FoxRotation", slider_lo, slider_hi, 10);
    });
  }
};

// The seam is where x wraps between 0 and 360. Near the top, a down step landing between 89 and 92
// is put back to 89, so 89.5 gives 89.25, then 89, and the next frame gives 88.75, clear of the
// catch. A step of 2 from 0.5 lands at 358.5, where neither command has any effect, hence the two
// rows starting there.
TEST(ExcavatorControl, FrontArmRangeEndsSeamAndResets) {
  struct Row {
    const char* what;
    float speed, start_x;
    int key;  // held for `frames`
    int frames;
    float expect_x;
    const char* log;  // logged at least once, or null for no reset line at all
  };
  const Row rows[] = {
      {"at exactly 0 the up command does nothing", 0.25f, 0, kUp, 1, 0, nullptr},
      {"at exactly 0 the down command crosses the seam", 0.25f, 0, kDown, 1, 359.75f, nullptr},
      {"89.5 down with 0.25: 89.25 lies in 89..92, reset to 89", 0.25f, 89.5f, kDown, 1, 89, "aaa"},
      {"89.5 down, two frames: 89 then 88.75", 0.25f, 89.5f, kDown, 2, 88.75f, "aaa"},
      {"45 up", 0.5f, 45, kUp, 4, 47, nullptr},
      {"a speed above 1 carries it across the seam past the catch", 2, 0.5f, kDown, 1, 358.5f, nullptr},
      {"...and then no command moves it", 2, 358.5f, kUp, 3, 358.5f, nullptr},
      {"...nor down", 2, 358.5f, kDown, 3, 358.5f, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Excavator y(r.speed, {r.start_x, 0, 0}, {45, 0, 0});
    y.hold(r.key);
    for (int i = 0; i < r.frames; ++i) y.frame();
    // The comparison goes around the circle, so a reading of 359.999 still matches an expected 0.
    EXPECT_ANGLE(y.x("loaderFront"), r.expect_x);
    if (r.log) {
      EXPECT_GE(y.logged(r.log), 1u);
    } else {
      // Rows that logged "aaa" come before rows expecting none, so this relies on the log count
      // starting afresh with every fixture.
      EXPECT_EQ(y.logged("aaa") + y.logged("bbb"), 0u);
    }
  }
}

// The down step takes x from 0 to 359.75. The up command then logs "bbb" and sets the whole pose
// to (1, 0, 0) instead of adding its 0.25, unlike the snaps elsewhere that write one angle and
// keep the others.
TEST(ExcavatorControl, BelowTheSeamTheUpCommandLogsAndResetsWithYAndZCleared) {
  Excavator y(0.25f, {0, 0, 0}, {45, 0, 0});
  y.front_s->set_value(8);  // lower band, inclusive edge
  y.frame();
  EXPECT_ANGLE(y.x("loaderFront"), 359.75f);
  y.front_s->set_value(12);  // upper band, inclusive edge
  y.frame();
  EXPECT_EQ(y.logged("bbb"), 1u);
  const vec3 e = y.node("loaderFront").local_euler();
  EXPECT_ANGLE(e.x, 1);
  EXPECT_ANGLE(e.y, 0);
  EXPECT_ANGLE(e.z, 0);
}

// For fox the upper command lowers x: 1.2 less 0.5 is 0.7, below the end at 1, which sets the
// upper latch. The part is left at 0.7 and not put back, so the next upper command must be refused
// by the latch. The lower command adds 0.5, returns fox to 1.2 and clears it.
TEST(ExcavatorControl, FoxLatchesAtEachEndAndTheOppositeCommandClears) {
  Excavator y(0.5f, {30, 0, 0}, {1.2f, 0, 0});
  y.fox_s->set_value(15);
  y.frame();
  EXPECT_ANGLE(y.x("fox"), 0.7f);
  EXPECT_TRUE(y.c->IsFoxUperLimmit);
  y.frame();
  EXPECT_ANGLE(y.x("fox"), 0.7f);  // the latch holds the upper command
  y.fox_s->set_value(5);
  y.frame();
  EXPECT_FALSE(y.c->IsFoxUperLimmit);
  EXPECT_ANGLE(y.x("fox"), 1.2f);

  // A speed above 1 carries fox across the seam: both ranges fail there and
  // the lower command latches its flag.
  Excavator z(2, {30, 0, 0}, {1.5f, 0, 0});
  // One step of 2 takes 1.5 to -0.5, read as 359.5. The upper latch stays clear there, so it is
  // the range test, not the latch, that holds fox still on the second frame.
  z.hold(kA);
  z.frame();
  EXPECT_ANGLE(z.x("fox"), 359.5f);
  EXPECT_FALSE(z.c->IsFoxUperLimmit);
  z.frame();
  EXPECT_ANGLE(z.x("fox"), 359.5f);
  z.release(kA);
  z.hold(kS);
  z.frame();
  EXPECT_ANGLE(z.x("fox"), 359.5f);
  EXPECT_TRUE(z.c->IsfoxLowerLimmit);
}

// The upper command runs first: 1.2 goes to 0.7 and latches, then the lower command brings it back
// to 1.2 and clears the latch before the frame ends. Swapping the two would leave the latch set.
TEST(ExcavatorControl, BothFoxCommandsInOneFrameNeverEndWithTheUpperLatch) {
  Excavator y(0.5f, {30, 0, 0}, {1.2f, 0, 0});
  y.hold(kA);
  y.hold(kS);
  for (int i = 0; i < 3; ++i) {
    y.frame();
    EXPECT_FALSE(y.c->IsFoxUperLimmit);
  }
  EXPECT_ANGLE(y.x("fox"), 1.2f);  // equal and opposite steps each frame
}

TEST(ExcavatorControl, BaseTurnsWithoutEndAndSlidersOutsideTheBandsDoNothing) {
  Excavator y(1, {30, 0, 0}, {45, 0, 0});
  y.base_s->set_value(12);
  // 400 steps of one degree are a full turn plus 40, so the expected pose is 40 degrees about z.
  for (int i = 0; i < 400; ++i) y.frame();  // more than a whole turn
  const eng::quat q = y.node("LoaderBase").local_rotation();
  // A quaternion and its negative are the same rotation, and 400 degrees built up by
  // multiplication has half angle 200, the negative of the one for 40. The absolute value accepts
  // either.
  EXPECT_NEAR(std::abs(glm::dot(q, glm::angleAxis(glm::radians(40.0f), vec3(0, 0, 1)))), 1.0f, 1e-4f);

  // The excavator leaves its sliders as the scene sets them: a range of 0..1
  // never reaches a band, and only the keys work.
  Excavator z(1, {30, 0, 0}, {45, 0, 0}, 0, 1);
  EXPECT_EQ(z.front_s->max_value(), 1.0f);
  z.front_s->set_value(1);
  z.frame();
  EXPECT_ANGLE(z.x("loaderFront"), 30);
  z.hold(kUp);
  z.frame();
  EXPECT_ANGLE(z.x("loaderFront"), 31);
}

// ---------------------------------------------------------------- testing

TEST(Testing, ArrowKeysHeldControlsAndTheLineEveryFrame) {
  // The log counts below are running totals over the whole test, so adding or removing a frame
  // changes the later expectations.
  Yard y;
  machines::testing* c = nullptr;
  y.open([&](eng::Scene& s) {
    c = &s.create("testing").add<machines::testing>();
    c->RotationSpeed = 0.25f;
    c->LocalEulerXUpward = 90;
    c->LoaderBase = &part(s, "LoaderBase", {0, 0, 0});
    c->loaderFront = &part(s, "loaderFront", {89.5f, 0, 0});
  });
  y.frame();
  EXPECT_EQ(y.logged("Eular X==89.5"), 1u);  // nothing held: the line still comes
  y.hold(kDown);
  y.frame();  // 89.25 lies in 89 < x < 92 (LocalEulerXUpward 90): reset
  EXPECT_EQ(y.logged("aaa"), 1u);
  EXPECT_EQ(y.logged("Eular X==89"), 2u);  // "89.5" and "89"
  y.release(kDown);
  // right(true) turns the base every frame until right(false).
  y.rt->invoke(*c, "right", std::int32_t{1});
  for (int i = 0; i < 4; ++i) y.frame();
  y.rt->invoke(*c, "right", std::int32_t{0});
  y.frame();
  EXPECT_ANGLE(y.node("LoaderBase").local_euler().z, 1);
  // One line for each frame so far: one idle, one down, four turning and one after the stop.
  EXPECT_EQ(y.logged("Eular X=="), 7u);
  // The line is for scripts, not the terminal, and reads the x in general format.
  y.hold(kUp);
  y.frame();
  // A count of one also shows the order inside a frame: the earlier down step passed through 89.25
  // but its line was written after the reset to 89, while this line is written after the up step.
  EXPECT_EQ(y.logged("Eular X==89.2"), 1u);  // 89.25 as the reading gives it near the vertical
}

// ---------------------------------------------------------------- CrawlerCraneController

struct Crane : Yard {
  machines::CrawlerCraneController* c = nullptr;
  eng::Rigidbody* body = nullptr;
  // The hook starts at height 5, above the ground, so a released one has room to fall. Leaving out
  // the body gives the case where the controller meets a hook it cannot freeze.
  Crane(float boom_y, float hook_x, bool with_body = true) {
    open([&](eng::Scene& s) {
      physics_fixture::ground(s);
      c = &s.create("CrawlerCraneController").add<machines::CrawlerCraneController>();
      c->CrawlerBase = &part(s, "CrawlerBase", {0, 0, 0});
      c->FrontArm = &part(s, "FrontArm", {0, boom_y, 0});
      eng::Node& hook = s.create("Hooks");
      hook.set_local_position({hook_x, 5, 0});
      if (with_body) {
        body = &hook.add<eng::Rigidbody>();
        eng::add_box_collider(hook, vec3(0.5f));
      }
      c->Hooks = &hook;
      // These sliders are made with the fixture's default range of 0 to 1. The start phase widens
      // them to 5 to 15 at 10, which is what lets the tests set 5 or 15 later.
      c->HookSlider = &slider(s, "HookSlider");
      c->FrontArmSlider = &slider(s, "FrontArmSlider");
      c->BaseSlider = &slider(s, "BaseSlider");
    });
  }
};

// A adds 0.5 and S takes 0.5 away, and the limit is applied after the turn: 69.8 becomes 70.3 and
// is put back to 70, and 30 becomes 29.5 and is put back to 30. The starting tests are separate
// from the snaps, so A at 29.9 neither turns the boom nor lifts it to 30.
TEST(CrawlerCraneController, BoomWorkingRangeAndSnapKeepXAndZ) {
  struct Row {
    const char* what;
    vec3 start;
    std::initializer_list<int> keys;
    float expect_y;
  };
  const Row rows[] = {
      {"at 30 or below the A command does not turn it", {0, 29.9f, 0}, {kA}, 29.9f},
      {"69.8 under A: 70.3, put back to 70", {0, 69.8f, 0}, {kA}, 70},
      {"50 under A", {0, 50, 0}, {kA}, 50.5f},
      {"at exactly 30 S turns it to 29.5, then snaps to 30", {0, 30, 0}, {kS}, 30},
      {"at exactly 70 S turns it", {0, 70, 0}, {kS}, 69.5f},
      {"both keys: back where it began", {0, 50, 0}, {kA, kS}, 50},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Crane y(r.start.y, 1);
    for (int k : r.keys) y.hold(k);
    y.frame();
    EXPECT_ANGLE(y.y("FrontArm"), r.expect_y);
  }
  // The snap keeps x and z as read: only y is set.
  Crane y(69.8f, 1);
  // The constructor takes only the boom's y, so the tilted pose is set afterwards.
  y.node("FrontArm").set_local_euler({10, 69.8f, 20});
  y.c->FrontArmSlider->set_value(5);  // the lower band goes with A
  y.frame();
  const vec3 e = y.node("FrontArm").local_euler();
  EXPECT_ANGLE(e.y, 70);
  // The tolerance is as wide as the 0.5 turn itself, because turning a tilted part can shift its x
  // and z readings before the snap writes them back.
  EXPECT_LT(circle_gap(e.x, 10), 0.5f);
  EXPECT_LT(circle_gap(e.z, 20), 0.5f);
}

TEST(CrawlerCraneController, BaseTurnsAboutItsOwnXByOneDegree) {
  Crane y(50, 1);
  y.hold(kRight);
  y.frame();
  EXPECT_ANGLE(y.x("CrawlerBase"), 359);
  // A right key still held would take off the degree that the slider's lower band adds, and the
  // base would stand still. With it released, two frames go from 359 through 0 to 1.
  y.release(kRight);
  y.c->BaseSlider->set_value(5);
  y.frame();
  y.frame();
  EXPECT_ANGLE(y.x("CrawlerBase"), 1);
  // The left key with the slider in the other band: both run, the base stays.
  y.c->BaseSlider->set_value(15);
  y.hold(kLeft);
  y.frame();
  EXPECT_ANGLE(y.x("CrawlerBase"), 1);
}

// E only works from local x 0 upwards, and freezing does not depend on time passing: at time scale
// 0 the mask is set although the hook travels nowhere. With the scale at 1 it moves one unit per
// second.
TEST(CrawlerCraneController, HookFreezesWindsByGameTimeAndIsReleased) {
  struct Row {
    const char* what;
    float start_x;
    float time_scale;
    int key;
    float seconds;
    float expect_x;
    int expect_mask;
  };
  const Row rows[] = {
      {"E for one second of game time: frozen, one unit along +X", 0, 1, kE, 1, 1, 126},
      {"time scale 0: frozen, not moved", 0, 0, kE, 1, 0, 126},
      {"local x below 0: E does nothing at all", -0.1f, 1, kE, 1, -0.1f, 0},
      {"W releases it", 2, 1, kW, 0.02f, -1, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Crane y(50, r.start_x);
    // The W row starts frozen so that its release shows as a change; the others start free so that
    // a freeze does.
    y.body->set_constraints(r.key == kW ? 126 : 0);
    y.rt->set_time_scale(r.time_scale);
    y.hold(r.key);
    // Adding 0.5 before the cast rounds to the nearest frame count, so a quotient slightly under
    // 50 is not cut to 49.
    for (int i = 0; i < static_cast<int>(r.seconds / 0.02f + 0.5f); ++i) y.frame(0.02);
    EXPECT_EQ(y.body->constraints(), r.expect_mask);
    // An expected x of -1 marks a row whose position is not checked, since a released hook belongs
    // to the simulation. The -0.1 row is above the threshold and is still checked.
    if (r.expect_x >= -0.5f) {
      EXPECT_NEAR(y.node("Hooks").local_position().x, r.expect_x, 1e-3f);
    }
  }
  // Released, the hook falls under gravity: the simulation has it.
  Crane y(50, 2);
  y.hold(kW);
  for (int i = 0; i < 25; ++i) y.frame(0.02);
  EXPECT_LT(y.node("Hooks").position().y, 4.5f);

  // Without a rigid body the frame stops at the hook, after the boom has moved,
  // with one line.
  Crane z(50, 0, false);
  z.hold(kE);
  z.hold(kA);
  for (int i = 0; i < 3; ++i) z.frame();
  EXPECT_ANGLE(z.y("FrontArm"), 51.5f);
  EXPECT_EQ(z.logged("Hooks (its Rigidbody) is not wired"), 1u);
}

// ---------------------------------------------------------------- BulldozerController

TEST(BulldozerController, ArmAndJawsBelowTheSeam) {
  // Both parts work just below the seam in steps of 0.25. The jaws' snap lands a degree inside
  // their end: from 321 three steps reach 320.25, the fourth reaches 320 and is set to 321. A held
  // key therefore cycles over that last degree instead of resting at the end.
  struct Row {
    const char* what;
    const char* part;
    vec3 start;
    int key;
    int frames;
    vec3 expect;
  };
  const Row rows[] = {
      {"arm from 0 jumps to 275 in one frame", "FrontArm", {0, 0, 0}, kUp, 1, {275, 0, 0}},
      {"the snap keeps y as read", "FrontArm", {0, 30, 0}, kUp, 1, {275, 30, 0}},
      {"...at the other end too", "FrontArm", {358.9f, 30, 0}, kDown, 1, {359, 30, 0}},
      {"the jaws' snap keeps y", "Jaws", {0, 12, 0}, 'a', 1, {321, 12, 0}},
      {"arm from 0: down does nothing", "FrontArm", {0, 0, 0}, kDown, 1, {0, 0, 0}},
      {"arm at 358.9 down: 359.15 put back to 359", "FrontArm", {358.9f, 0, 0}, kDown, 1, {359, 0, 0}},
      {"arm at 275.1 up: 275", "FrontArm", {275.1f, 0, 0}, kUp, 1, {275, 0, 0}},
      {"arm at 300 up, 4 frames", "FrontArm", {300, 0, 0}, kUp, 4, {299, 0, 0}},
      {"jaws from 0 jump to 321", "Jaws", {0, 0, 0}, 'a', 1, {321, 0, 0}},
      {"jaws from 0: s does nothing", "Jaws", {0, 0, 0}, 's', 1, {0, 0, 0}},
      {"jaws 321, 3 frames: 320.25", "Jaws", {321, 0, 0}, 'a', 3, {320.25f, 0, 0}},
      {"jaws 321, 4 frames: back to 321", "Jaws", {321, 0, 0}, 'a', 4, {321, 0, 0}},
      {"jaws at 358.9 s: 359", "Jaws", {358.9f, 0, 0}, 's', 1, {359, 0, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Yard y;
    y.open([&](eng::Scene& s) {
      auto& c = s.create("BulldozerController").add<machines::BulldozerController>();
      // The part not under test is parked inside its own range. The name is turned into a
      // std::string because comparing two char pointers would compare addresses, not text.
      c.FrontArm = &part(s, "FrontArm", std::string(r.part) == "FrontArm" ? r.start : vec3(300, 0, 0));
      c.Jaws = &part(s, "Jaws", std::string(r.part) == "Jaws" ? r.start : vec3(340, 0, 0));
      c.ArmSlider = &slider(s, "ArmSlider");
      c.JawSlider = &slider(s, "JawSlider");
    });
    y.hold(r.key);
    for (int i = 0; i < r.frames; ++i) y.frame();
    const vec3 e = y.node(r.part).local_euler();
    EXPECT_ANGLE(e.x, r.expect.x);
    EXPECT_ANGLE(e.y, r.expect.y);
    EXPECT_ANGLE(e.z, r.expect.z);
  }
}

// ---------------------------------------------------------------- LifterController

TEST(LifterController, TravelsByGameTimeAndSnapsTheWholePosition) {
  // Travel is one unit per second of game time: 108 frames of 1/60 s make 1.8. Snaps write the
  // whole position, so 1.75 plus 0.1 ends at (0, 1.8, 0) whatever x and z were. Above 1.8 even the
  // down command is refused, so a lift placed there stays.
  struct Row {
    const char* what;
    vec3 start;
    float time_scale;
    int key;
    int frames;  // of 1/60 s
    vec3 expect;
  };
  const Row rows[] = {
      {"bottom to top in 1.8 s", {0, 0, 0}, 1, kA, 108, {0, 1.8f, 0}},
      {"half a second: half a unit", {0, 0, 0}, 1, kA, 30, {0, 0.5f, 0}},
      {"time scale 0 moves nothing", {0, 0.5f, 0}, 0, kA, 30, {0, 0.5f, 0}},
      {"at exactly 1.8 it moves up and is put back", {0, 1.8f, 0}, 1, kA, 1, {0, 1.8f, 0}},
      {"the top snap clears x and z", {0.3f, 1.75f, -0.2f}, 1, kA, 6, {0, 1.8f, 0}},
      {"down below 0: the whole position set to 0", {0.3f, 0.05f, 0.2f}, 1, kS, 6, {0, 0, 0}},
      {"above 1.8 nothing moves it", {0, 2.0f, 0}, 1, kS, 6, {0, 2.0f, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Yard y;
    y.open([&](eng::Scene& s) {
      auto& c = s.create("LifterController").add<machines::LifterController>();
      eng::Node& lift = s.create("lifterLift");
      lift.set_local_position(r.start);
      c.lifterLift = &lift;
      c.LiftingSlider = &slider(s, "LiftingSlider");
    });
    y.rt->set_time_scale(r.time_scale);
    y.hold(r.key);
    for (int i = 0; i < r.frames; ++i) y.frame();
    const vec3 p = y.node("lifterLift").local_position();
    EXPECT_NEAR(p.x, r.expect.x, 1e-3f);
    // The tolerance covers rounding gathered over as many as 108 additions of a small step.
    EXPECT_NEAR(p.y, r.expect.y, 1e-3f);
    EXPECT_NEAR(p.z, r.expect.z, 1e-3f);
  }
}

// ---------------------------------------------------------------- DuperController

TEST(DuperController, BodyBetweenItsSnapsAndAcrossTheSeamFromZero) {
  // The snap ends are 1 and 44.9. A step from 1.2 gives 0.95 and is caught, but one from exactly 0
  // wraps to 359.75, which is not below 1 as a number, so the body stays across the seam until A
  // brings it to 44.9 at once.
  struct Row {
    const char* what;
    float start;
    std::initializer_list<int> keys;  // one frame each, in order
    float expect;
    float y = 0;  // of the start pose, kept by every turn and snap
  };
  const Row rows[] = {
      {"from exactly 0, S: 359.75, the snap test fails", 0, {kS}, 359.75f},
      {"then S does nothing", 0, {kS, kS}, 359.75f},
      {"then A sets 44.9 in one frame", 0, {kS, kA}, 44.9f},
      {"44.9 under A: 45.15 put back to 44.9", 44.9f, {kA}, 44.9f},
      {"the snap keeps y as read", 44.9f, {kA}, 44.9f, 25},
      {"1.2 under S: 0.95, put back to 1", 1.2f, {kS}, 1},
      {"20 under A", 20, {kA}, 20.25f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Yard y;
    y.open([&](eng::Scene& s) {
      auto& c = s.create("DuperController").add<machines::DuperController>();
      c.DumperRotateable = &part(s, "DumperRotateable", {r.start, r.y, 0});
      c.LiftingSlider = &slider(s, "LiftingSlider");
    });
    // Keys are pressed one after another, each for a single frame. Held together they would run in
    // the same frame, and a sequence such as S then A could not be told from both at once.
    for (int k : r.keys) {
      y.hold(k);
      y.frame();
      y.release(k);
    }
    EXPECT_ANGLE(y.x("DumperRotateable"), r.expect);
    EXPECT_ANGLE(y.y("DumperRotateable"), r.y);
  }
}

// ---------------------------------------------------------------- CarrierControls

struct Carrier : Yard {
  machines::CarrierControls* c = nullptr;
  // The big levers start at 100 and the small ones at 60, away from their end poses of 120, 25 and
  // 90, so a lever found at an end pose was set there by the boom's snap.
  Carrier(vec3 upper, vec3 lower) {
    open([&](eng::Scene& s) {
      c = &s.create("CarrierControls").add<machines::CarrierControls>();
      c->LeftLeverBig = &part(s, "LeftLeverBig", {100, 0, 0});
      c->RightLeverBig = &part(s, "RightLeverBig", {100, 0, 0});
      c->LeftLeverSmall = &part(s, "LeftLeverSmall", {60, 0, 0});
      c->RightLeverSmall = &part(s, "RightLeverSmall", {60, 0, 0});
      c->UpperInclined = &part(s, "UpperInclined", upper);
      c->LowerInclined = &part(s, "LowerInclined", lower);
      c->UpperInclinedSlider = &slider(s, "UpperInclinedSlider");
      c->LowerInclinedSlider = &slider(s, "LowerInclinedSlider");
    });
  }
  // The levers' poses as quaternions (their angles are never read back).
  bool lever_at(const std::string& n, float x) {
    // One pose can be written as several Euler triples, so the rotations are compared instead. The
    // absolute value treats a quaternion and its negative as equal.
    return std::abs(glm::dot(node(n).local_rotation(), eng::quat_from_euler_deg({x, 0, 0}))) > 0.99999f;
  }
};

// The levers follow the boom by their own steps, -0.4 for the big and +0.6 for the small against
// the boom's 0.25. From 70 to 89 is 76 steps, which would take 120 to 89.6 and 25 to only 70.6, so
// the snap at the end is what brings all four to 90.
TEST(CarrierControls, UpperBoomWorksTheFourLeversAndSnapsEveryComponent) {
  // 70.1 under A: the boom turns to 69.85 with the levers, then all five take the A-end poses.
  Carrier y({70.1f, 0, 0}, {80, 0, 0});
  y.hold(kA);
  y.frame();
  EXPECT_ANGLE(y.x("UpperInclined"), 70);
  for (const char* big : {"LeftLeverBig", "RightLeverBig"}) EXPECT_TRUE(y.lever_at(big, 120)) << big;
  for (const char* small : {"LeftLeverSmall", "RightLeverSmall"}) EXPECT_TRUE(y.lever_at(small, 25)) << small;

  // Between the ends the levers turn by their steps with the boom.
  Carrier m({80, 0, 0}, {80, 0, 0});
  m.hold(kS);
  m.frame();
  EXPECT_ANGLE(m.x("UpperInclined"), 80.25f);
  EXPECT_TRUE(m.lever_at("LeftLeverBig", 99.6f));
  EXPECT_TRUE(m.lever_at("RightLeverSmall", 60.6f));

  // At 89 or above S sets (89, 0, 0) and every lever (90, 0, 0); y and z of the boom are lost.
  Carrier z({89, 5, 7}, {80, 0, 0});
  z.hold(kS);
  z.frame();
  const vec3 e = z.node("UpperInclined").local_euler();
  EXPECT_ANGLE(e.x, 89);
  EXPECT_ANGLE(e.y, 0);
  EXPECT_ANGLE(e.z, 0);
  for (const char* l : {"LeftLeverBig", "RightLeverBig", "LeftLeverSmall", "RightLeverSmall"})
    EXPECT_TRUE(z.lever_at(l, 90)) << l;

  // Outside 70..90 (60 in the scene pose): A snaps at once, S does nothing.
  Carrier o({60, 0, 0}, {80, 0, 0});
  o.hold(kS);
  o.frame();
  EXPECT_ANGLE(o.x("UpperInclined"), 60);
  // S is let go so that A is the only command in the next frame and the snapped 70 is not stepped
  // on by the other one.
  o.release(kS);
  o.hold(kA);
  o.frame();
  EXPECT_ANGLE(o.x("UpperInclined"), 70);
  EXPECT_TRUE(o.lever_at("LeftLeverBig", 120));
}

TEST(CarrierControls, LowerBoomHasASliderAndNoKeys) {
  Carrier y({80, 0, 0}, {70.1f, 0, 0});
  y.hold(kA);
  y.frame();
  EXPECT_ANGLE(y.x("LowerInclined"), 70.1f);  // A works the upper boom only
  EXPECT_EQ(y.c->LowerInclinedSlider->value(), 10.0f);  // prepared
  // 12 is the upper band's inclusive edge; the lower boom goes below 70 and is put back, just as A
  // does for the upper boom.
  y.c->LowerInclinedSlider->set_value(12);
  y.frame();
  EXPECT_ANGLE(y.x("LowerInclined"), 70);
  y.c->LowerInclinedSlider->set_value(8);
  // At 0.25 a frame the way from 70 to 89 takes 76 frames. The slider stays in its band for the
  // rest, which shows that the end holds under a continued command.
  for (int i = 0; i < 80; ++i) y.frame();
  EXPECT_ANGLE(y.x("LowerInclined"), 89);
}

}  // namespace
