/*
 * Checks the course of one drive: creation from the stored vehicle, level and paint, set-up by
 * mode, the clock, and the endings by completion, time-out or failure. A small scene is built in
 * code, and a test can alter its fields beforehand to shorten lists or drop objects. Store values
 * and the mode flag have to be written before the scene loads, while the completion flag has to be
 * raised after the first frame, because set-up clears it. Many time checks step by 0.125 s, which
 * a float holds exactly, so that a limit can be hit to the frame.
 */
#include "driving/game_manager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/scene.h"
#include "engine/render/model.h"
#include "fixture.h"
#include "state/keys.h"

namespace {

using driving::gameManager;
using drive_fixture::World;
namespace keys = state::keys;

// Has a name and no image data: the paint checks tell textures apart by name.
eng::TextureRef texture(const std::string& name) {
  auto t = std::make_shared<eng::Texture>();
  t->name = name;
  return t;
}

// A driving scene reduced to what the game manager touches.
struct GmScene {
  // The values down to with_scorer shape the scene and take effect in build(), so a test has to
  // change them before loading.
  int levels = 15;
  int positions = 15;
  bool tag_levels = true;
  bool tag_positions = true;
  std::size_t jeep_slots = 4;
  std::size_t paints = 6;
  // Round brackets give fifteen entries of 60; braces would give a list of the two numbers.
  std::vector<float> auto_times = std::vector<float>(15, 60.0f);
  bool with_scorer = true;

  // The manager is handed plain pointers to these materials, so the references held here keep them
  // alive.
  eng::MaterialRef bus_mat = eng::make_material("BusBody", eng::vec4(1));
  eng::MaterialRef rik_mat = eng::make_material("RikshawBody", eng::vec4(1));
  std::vector<eng::MaterialRef> jeep_mats;

  gameManager* gm = nullptr;
  eng::Node *auto_mode = nullptr, *jeep_mode = nullptr, *bus_mode = nullptr;
  eng::Node *env1 = nullptr, *env2 = nullptr, *complete = nullptr, *failed = nullptr, *timer_img = nullptr;
  eng::Node *levels_root = nullptr, *positions_root = nullptr;
  // Indexed by the stored vehicle type: 0 auto, 1 jeep, 2 bus.
  eng::Node* vehicles[3] = {};
  eng::MeshRenderer* jeep_mesh = nullptr;
  eng::AudioSource* bg = nullptr;
  eng::Text *timer = nullptr, *scorer = nullptr;

  void build(eng::Scene& s) {
    // The roots start inactive, so an active one was switched on by the manager. The vehicle waits
    // at x = 100, and a test that still finds it there knows that it was not placed.
    auto mode_root = [&](const char* name, int i) {
      eng::Node& root = s.create(name);
      eng::Node& v = root.add_child(std::string(name) + "Vehicle");
      v.set_tag("Traffic");
      v.set_local_position(eng::vec3(100, 0, 100));
      vehicles[i] = &v;
      root.set_active(false);
      return &root;
    };
    auto_mode = mode_root("AutoMode", 0);
    jeep_mode = mode_root("JeepMode", 1);
    bus_mode = mode_root("BusMode", 2);
    jeep_mesh = &vehicles[1]->add<eng::MeshRenderer>();
    for (std::size_t i = 0; i < jeep_slots; ++i)
      jeep_mats.push_back(eng::make_material("Jeep" + std::to_string(i), eng::vec4(1)));
    jeep_mesh->set_shared_materials(jeep_mats);

    env1 = &s.create("Environment1");
    env1->set_active(false);
    env2 = &s.create("Environment2");
    env2->set_active(false);

    levels_root = &s.create("Levels");
    if (tag_levels) levels_root->set_tag("Levels");
    for (int i = 0; i < levels; ++i) levels_root->add_child("Level" + std::to_string(i)).set_active(false);
    positions_root = &s.create("Positions");
    if (tag_positions) positions_root->set_tag("Position");
    for (int i = 0; i < positions; ++i) {
      eng::Node& p = positions_root->add_child("Start" + std::to_string(i));
      // Position and heading both carry the index, so a check can tell which start point was used:
      // number 7 stands at x = 70 and is turned 70 degrees.
      p.set_local_position(eng::vec3(static_cast<float>(i) * 10.0f, 0.5f, -3.0f));
      p.set_local_euler(eng::vec3(0, static_cast<float>(i) * 10.0f, 0));
    }

    // The panels and the timer image are left active, unlike the mode and environment roots, so
    // finding them hidden means that set-up did it.
    complete = &s.create("LevelComplete");
    failed = &s.create("LevelFailed");
    timer_img = &s.create("TimerImg");
    timer = &timer_img->add_child("Timer").add<eng::Text>();

    eng::Node& node = s.create("GameManager");
    gm = &node.add<gameManager>();
    bg = &node.add<eng::AudioSource>();
    auto clip = std::make_shared<eng::AudioClip>();
    clip->samples.assign(22050 * 4, 0.0f);
    bg->clip = clip;
    bg->loop = true;
    gm->MissionCompletePanel = complete;
    gm->MissionFailedPanel = failed;
    gm->Environment1 = env1;
    gm->Environment2 = env2;
    gm->AutoMode = auto_mode;
    gm->JeepMode = jeep_mode;
    gm->BusMode = bus_mode;
    gm->AutoTimeMode = auto_times;
    // The three lists hold different limits, so the resulting time shows which one was read.
    gm->JeepTimeMode = std::vector<float>(15, 70.0f);
    gm->BusTimeMode = std::vector<float>(15, 80.0f);
    gm->Timer = timer;
    gm->TimerImg = timer_img;
    if (with_scorer) scorer = gm->gameScorer = &s.create("Score").add<eng::Text>();
    gm->BgSounds = bg;
    gm->bussMaterials = bus_mat.get();
    gm->rikshawMaterial = rik_mat.get();
    gm->JeepMesh = jeep_mesh;
    for (std::size_t i = 0; i < paints; ++i) {
      gm->BusTexture.push_back(texture("bus" + std::to_string(i)));
      gm->RikshawTexture.push_back(texture("rikshaw" + std::to_string(i)));
      gm->JeepColor.push_back(eng::vec4(0.1f * static_cast<float>(i), 0.2f, 0.3f, 1.0f));
    }
  }
};

struct GmTest : ::testing::Test {
  World w;
  GmScene sc;
  // Changes to sc have to be made before this call. A null mode leaves the flag as it is, and a
  // vehicle type without keys gets no paint stored.
  void start(int vehicle, int level, const char* mode, int paint = 3) {
    w.store.write(keys::kVehicle, vehicle);
    w.store.write(keys::kLevelNumber, level);
    w.store.write(keys::kMusic, 1);
    if (auto k = keys::vehicle_keys(vehicle)) w.store.write(k->equipped_key, paint);
    if (mode) state::flags(*w.rt).mode = mode;
    w.load("GamePlay", [this](eng::Scene& s) { sc.build(s); });
  }
};

// ----------------------------------------------------------------- creation

TEST_F(GmTest, VehicleRootPaintAndLogFollowTheStoredVehicleType) {
  struct Case {
    int vehicle;
    bool auto_on, jeep_on, bus_on;
    const char* log_line;  // nullptr: none expected
  };
  const Case cases[] = {
      {0, true, false, false, nullptr},
      {1, false, true, false, "mat_name==Jeep3"},
      {2, false, false, true, "EquipedItemBus3"},
      {7, false, false, false, nullptr},
      {-1, false, false, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("vehicle " + std::to_string(c.vehicle));
    World world;
    GmScene s;
    world.store.write(keys::kVehicle, c.vehicle);
    world.store.write(keys::kLevelNumber, 0);
    if (auto k = keys::vehicle_keys(c.vehicle)) world.store.write(k->equipped_key, 3);
    // No frame is run after the load, so everything checked below must already happen at creation.
    world.load("GamePlay", [&s](eng::Scene& sc2) { s.build(sc2); });
    EXPECT_EQ(s.auto_mode->active_self(), c.auto_on);
    EXPECT_EQ(s.jeep_mode->active_self(), c.jeep_on);
    EXPECT_EQ(s.bus_mode->active_self(), c.bus_on);
    // Environment choice only follows a known vehicle type.
    EXPECT_EQ(s.env1->active_self(), c.auto_on || c.jeep_on || c.bus_on);
    if (c.log_line) {
      EXPECT_TRUE(drive_fixture::log_has_line(c.log_line));
    }

    // A missing texture reads as an empty name, so the rows for the other vehicles also check that
    // this material was left alone.
    EXPECT_EQ(s.rik_mat->main_texture ? s.rik_mat->main_texture->name : "", c.vehicle == 0 ? "rikshaw3" : "");
    EXPECT_EQ(s.bus_mat->main_texture ? s.bus_mat->main_texture->name : "", c.vehicle == 2 ? "bus3" : "");
    // The jeep's paint goes to the renderer's own copy of slot 3 only.
    EXPECT_FLOAT_EQ(s.jeep_mesh->materials()[3]->color.x, c.vehicle == 1 ? 0.3f : 1.0f);
    EXPECT_FLOAT_EQ(s.jeep_mats[3]->color.x, 1.0f);
  }
}

TEST_F(GmTest, EnvironmentFollowsTheLevelIndex) {
  // Runs two past each end of the range 0 to 14; at -2, -1, 15 and 16 neither environment may be
  // on.
  for (int level = -2; level <= 16; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    World world;
    GmScene s;
    world.store.write(keys::kVehicle, 0);
    world.store.write(keys::kLevelNumber, level);
    world.load("GamePlay", [&s](eng::Scene& sc2) { s.build(sc2); });
    const bool second = level == 1 || level == 4 || level == 6 || level == 8;
    const bool first = level >= 0 && level <= 14 && !second;
    EXPECT_EQ(s.env2->active_self(), second);
    EXPECT_EQ(s.env1->active_self(), first);
  }
}

TEST_F(GmTest, PaintIndexOutsideTheListOrTooFewJeepSlotsLeavesThePaintAndLogs) {
  {
    World world;
    GmScene s;
    // Two paints have the indexes 0 and 1, so the stored 4 lies outside the list.
    s.paints = 2;
    world.store.write(keys::kVehicle, 2);
    world.store.write(keys::kLevelNumber, 0);
    world.store.write(keys::equipped_key(2), 4);
    world.load("GamePlay", [&s](eng::Scene& sc2) { s.build(sc2); });
    EXPECT_EQ(s.bus_mat->main_texture, nullptr);
    EXPECT_TRUE(s.bus_mode->active_self());  // later steps still run
    EXPECT_TRUE(s.env1->active_self());
    EXPECT_EQ(drive_fixture::log_count("BusTexture has no paint 4"), 1u);
  }
  {
    World world;
    GmScene s;
    s.jeep_slots = 2;
    world.store.write(keys::kVehicle, 1);
    world.store.write(keys::kLevelNumber, 0);
    world.load("GamePlay", [&s](eng::Scene& sc2) { s.build(sc2); });
    EXPECT_TRUE(s.jeep_mode->active_self());
    EXPECT_TRUE(s.env1->active_self());
    EXPECT_EQ(drive_fixture::log_count("JeepMesh has no material slot 3"), 1u);
  }
}

// ----------------------------------------------------------------- set-up

TEST_F(GmTest, SetUpPlacesTheVehicleActivatesTheLevelAndClearsLeftoverState) {
  state::flags(*w.rt).gameOver = true;
  state::flags(*w.rt).timeOver = true;
  state::flags(*w.rt).isComplete = true;  // left over from an earlier drive
  // A finished drive leaves time frozen at 0. Set-up has to put it back to 1, or the new drive
  // would stand still.
  w.rt->set_time_scale(0.0f);
  start(1, 7, "Free");
  w.frames(1);
  EXPECT_EQ(w.rt->time_scale(), 1.0f);
  EXPECT_EQ(sc.gm->Player, sc.vehicles[1]);
  EXPECT_EQ(sc.gm->Levels.size(), 15u);
  EXPECT_EQ(sc.gm->PlayerPositions.size(), 15u);
  EXPECT_EQ(sc.gm->LevelContainer, sc.levels_root);
  const eng::vec3 p = sc.vehicles[1]->position();
  EXPECT_NEAR(p.x, 70.0f, 1e-4);
  EXPECT_NEAR(p.y, 0.5f, 1e-4);
  EXPECT_NEAR(p.z, -3.0f, 1e-4);
  EXPECT_NEAR(sc.vehicles[1]->local_euler().y, 70.0f, 1e-3);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(sc.gm->Levels[static_cast<std::size_t>(i)]->active_self(), i == 7);
  EXPECT_FALSE(state::flags(*w.rt).gameOver);
  EXPECT_FALSE(state::flags(*w.rt).timeOver);
  EXPECT_FALSE(state::flags(*w.rt).isComplete);
  EXPECT_FALSE(sc.complete->active_self());
  EXPECT_FALSE(sc.failed->active_self());
  EXPECT_FALSE(sc.timer_img->active_self());
  EXPECT_TRUE(sc.bg->is_playing());
  // A leftover completion does not complete this drive.
  w.run_for(5.0);
  EXPECT_FALSE(sc.gm->isMissionCompleted);
  EXPECT_FALSE(sc.complete->active_self());
  // Completing index 7 would have stored key 8, and five seconds is longer than the panel and the
  // freeze need.
  EXPECT_EQ(w.store.read("JeepLevel_8"), 0);
}

TEST_F(GmTest, ModeDecidesTimeLimitTimerDisplayAndWhetherTheLevelIsSetUp) {
  struct Case {
    const char* mode;
    int vehicle;
    float game_time;
    bool level_on, timer_on, placed;
  };
  // The mode has to match exactly, capitals included: "timebased" sets no limit, level or
  // position, just like no mode at all.
  const Case cases[] = {
      {"TimeBased", 0, 60.0f, true, true, true},
      {"TimeBased", 1, 70.0f, true, true, true},
      {"TimeBased", 2, 80.0f, true, true, true},
      {"Free", 0, 0.0f, true, false, true},
      {"timebased", 0, 0.0f, false, true, false},  // unknown: TimerImg keeps its scene state
      {nullptr, 0, 0.0f, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode ? c.mode : "(unset)");
    World world;
    GmScene s;
    world.store.write(keys::kVehicle, c.vehicle);
    world.store.write(keys::kLevelNumber, 2);
    if (c.mode) state::flags(*world.rt).mode = c.mode;
    world.load("GamePlay", [&s](eng::Scene& sc2) { s.build(sc2); });
    world.frames(1);
    EXPECT_NEAR(s.gm->gameTime, c.game_time, 0.05f);  // one frame of the clock may have run
    EXPECT_EQ(s.gm->Levels[2]->active_self(), c.level_on);
    EXPECT_EQ(s.timer_img->active_self(), c.timer_on);
    // Start point 2 is at x = 20; a vehicle that was not placed is still at 100.
    EXPECT_EQ(s.vehicles[c.vehicle]->position().x == 20.0f, c.placed);
  }
}

TEST_F(GmTest, MissingContainersAndShortListsStopOnlyTheStepsThatNeedThem) {
  sc.tag_levels = false;
  sc.positions = 3;
  sc.auto_times = {30.0f};
  state::flags(*w.rt).mode = "TimeBased";
  w.store.write(keys::kVehicle, 0);
  // Level 5 lies past the one time limit and the three start points, and the untagged container
  // leaves it no level root. Together with the line for the container that makes the four log
  // lines checked below.
  w.store.write(keys::kLevelNumber, 5);
  w.store.write(keys::kMusic, 1);
  w.store.write(keys::kSound, 1);
  w.load("GamePlay", [this](eng::Scene& s) {
    sc.build(s);
    // Set after build(), so that a value which set-up does not replace can be recognised.
    sc.gm->gameTime = 42.0f;
  });
  w.frames(1);
  EXPECT_EQ(sc.gm->LevelContainer, nullptr);
  EXPECT_TRUE(sc.gm->Levels.empty());
  EXPECT_NEAR(sc.gm->gameTime, 42.0f, 0.05f);  // no entry 5: the scene value stays
  EXPECT_EQ(sc.vehicles[0]->position().x, 100.0f);  // no start point 5: not moved
  EXPECT_TRUE(sc.timer_img->active_self());
  EXPECT_TRUE(sc.bg->is_playing());  // later steps still ran
  EXPECT_EQ(drive_fixture::log_count("no active object tagged \"Levels\""), 1u);
  EXPECT_EQ(drive_fixture::log_count("no time limit for level 5"), 1u);
  EXPECT_EQ(drive_fixture::log_count("no start point 5"), 1u);
  EXPECT_EQ(drive_fixture::log_count("no level root 5"), 1u);
}

TEST_F(GmTest, LevelIndexOutsidePlacementRangeStillActivatesItsRoot) {
  // Seventeen of each, so index 15 does have a start point. That the vehicle stays put therefore
  // comes from a range rule that ends before 15, and not from a missing entry.
  sc.levels = 17;
  sc.positions = 17;
  start(0, 15, "Free");
  w.frames(1);
  EXPECT_EQ(sc.vehicles[0]->position().x, 100.0f);
  EXPECT_TRUE(sc.gm->Levels[15]->active_self());
  World world;
  GmScene s;
  world.store.write(keys::kVehicle, 0);
  world.store.write(keys::kLevelNumber, -1);
  state::flags(*world.rt).mode = "Free";
  world.load("GamePlay", [&s](eng::Scene& sc2) { s.build(sc2); });
  world.frames(1);
  EXPECT_EQ(s.vehicles[0]->position().x, 100.0f);
  for (auto* l : s.gm->Levels) EXPECT_FALSE(l->active_self());
}

// ----------------------------------------------------------------- clock

TEST(GmClock, FormatsEachValueAsAtLeastTwoDigits) {
  struct Case {
    float m, s, h;
    const char* text;
  };
  // Halves round up: 12.5 becomes 13, where rounding to even would give 12. Two digits are a
  // minimum, so 100 keeps three, and a minus sign comes on top of them.
  const Case cases[] = {
      {1, 15, 42, "01:15:42"},
      {0, 0, 0, "00:00:00"},
      {12, 5, 9, "12:05:09"},
      {100, 59, 99, "100:59:99"},
      {0, 7, 42.6f, "00:07:43"},
      {0, 7, 12.5f, "00:07:13"},
      {-1, 59, 3, "-01:59:03"},
  };
  for (const Case& c : cases) EXPECT_EQ(gameManager::FormatClock(c.m, c.s, c.h), c.text);
}

TEST_F(GmTest, ClockCountsDownWithWrappingHundredthsAndStopsWhilePaused) {
  // The extra 0.125 s is used up by the first tick, which leaves 75.5 s, or 1 minute and 15
  // seconds.
  sc.auto_times = std::vector<float>(15, 75.5f + 0.125f);
  start(0, 0, "TimeBased");
  w.frames(1, 0.125);  // start phase, then one tick of 0.125 s
  EXPECT_FLOAT_EQ(sc.gm->gameTime, 75.5f);
  EXPECT_EQ(sc.gm->minutes, 1.0f);
  EXPECT_EQ(sc.gm->seconds, 15.0f);
  EXPECT_EQ(sc.timer->text, "01:15:13");  // 12.5 hundredths, rounded in the format
  // The hundredths do not follow the remainder, they grow by 12.5 a tick: the eighth tick brings
  // 100, which wraps to 0.
  w.frames(7, 0.125);
  EXPECT_EQ(sc.gm->miliseconds, 0.0f);  // 100 is above 99: wrapped
  state::flags(*w.rt).isPause = true;
  const float held = sc.gm->gameTime;
  w.frames(10, 0.125);
  EXPECT_EQ(sc.gm->gameTime, held);
}

TEST_F(GmTest, ExactlyZeroIsNotATimeOutTheFirstNegativeRemainderIs) {
  // Four ticks of 0.125 s bring 0.5 to exactly 0, and the fifth to -0.125, the first value that
  // counts as a time-out.
  sc.auto_times = std::vector<float>(15, 0.5f);
  start(0, 0, "TimeBased");
  w.frames(4, 0.125);
  EXPECT_EQ(sc.gm->gameTime, 0.0f);
  EXPECT_FALSE(state::flags(*w.rt).timeOver);
  EXPECT_FALSE(sc.failed->active_self());
  w.frames(1, 0.125);
  EXPECT_TRUE(state::flags(*w.rt).timeOver);
  EXPECT_TRUE(state::flags(*w.rt).gameOver);
  EXPECT_EQ(sc.timer->text, "00:00:00");
  EXPECT_TRUE(sc.failed->active_self());
  w.frames(23, 0.125);  // 2.875 s after the failure
  EXPECT_EQ(w.rt->time_scale(), 1.0f);
  w.frames(1, 0.125);
  EXPECT_EQ(w.rt->time_scale(), 0.0f);
}

TEST_F(GmTest, TimeOutAndParkingInTheSameFrameFailsTheLevel) {
  sc.auto_times = std::vector<float>(15, 0.25f);
  start(0, 3, "TimeBased");
  // Two ticks use up the 0.25 s exactly, so the next frame is the one that runs below zero and
  // also the first to see the flag.
  w.frames(2, 0.125);
  state::flags(*w.rt).isComplete = true;  // the bay completes in the frame time runs out
  w.frames(1, 0.125);
  EXPECT_TRUE(state::flags(*w.rt).timeOver);
  w.run_for(5.0);
  EXPECT_FALSE(sc.gm->isMissionCompleted);
  EXPECT_FALSE(sc.complete->active_self());
  EXPECT_TRUE(sc.failed->active_self());
  EXPECT_EQ(w.store.read("AutoLevel_4"), 0);
}

TEST_F(GmTest, RewardAfterTimeOutIsPaidButNothingUnlocks) {
  sc.auto_times = std::vector<float>(15, 0.1f);
  w.store.write(keys::kCash, 1000);
  start(0, 3, "TimeBased");
  w.run_for(0.2);
  ASSERT_TRUE(state::flags(*w.rt).timeOver);
  // The reward arrives after the time-out and still adds 100 to 1000; only the completion raised
  // after it is ignored.
  w.rt->send(*w.find("GameManager"), "CalculateScore", eng::Arg{std::int32_t{100}});
  state::flags(*w.rt).isComplete = true;
  w.run_for(2.0);
  EXPECT_EQ(w.store.read(keys::kCash), 1100);
  EXPECT_FALSE(sc.complete->active_self());
  EXPECT_EQ(w.store.read("AutoLevel_4"), 0);
}

// ----------------------------------------------------------------- completion and score

TEST_F(GmTest, CompletionUnlocksNextLevelShowsPanelAfterOneSecondAndFreezesThreeLater) {
  struct Case {
    int vehicle, level;
    const char* key;
  };
  // The key is the level index plus one. Index 14 is the last of fifteen, and key 15 is still
  // written.
  const Case cases[] = {{0, 3, "AutoLevel_4"}, {1, 0, "JeepLevel_1"}, {2, 14, "BusLevel_15"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    World world;
    GmScene s;
    world.store.write(keys::kVehicle, c.vehicle);
    world.store.write(keys::kLevelNumber, c.level);
    state::flags(*world.rt).mode = "Free";
    world.load("GamePlay", [&s](eng::Scene& sc2) { s.build(sc2); });
    world.frames(1, 0.125);
    state::flags(*world.rt).isComplete = true;
    world.frames(1, 0.125);
    EXPECT_TRUE(s.gm->isMissionCompleted);
    EXPECT_EQ(world.store.read(c.key), 1);
    // The completion frame starts the wait: 7 more frames make 0.875 s, the eighth makes 1 s and
    // shows the panel. From there 23 frames make 2.875 s and the 24th reaches the 3 s freeze.
    world.frames(7, 0.125);
    EXPECT_FALSE(s.complete->active_self());
    world.frames(1, 0.125);
    EXPECT_TRUE(s.complete->active_self());
    world.frames(23, 0.125);
    EXPECT_EQ(world.rt->time_scale(), 1.0f);
    world.frames(1, 0.125);
    EXPECT_EQ(world.rt->time_scale(), 0.0f);
  }
}

TEST_F(GmTest, CashGrowsByTheRunningTotalAndScorerIsOptional) {
  for (bool scorer : {true, false}) {
    World world;
    GmScene s;
    s.with_scorer = scorer;
    world.store.write(keys::kCash, 1000);
    world.load("GamePlay", [&s](eng::Scene& sc2) { s.build(sc2); });
    eng::Node& gm = *world.find("GameManager");
    world.rt->send(gm, "CalculateScore", eng::Arg{std::int32_t{100}});
    EXPECT_EQ(world.store.read(keys::kCash), 1100);
    // Each message adds the whole running total, not just its own amount: the total goes from 100
    // to 200, so the cash goes from 1000 to 1100 and then to 1300.
    world.rt->send(gm, "CalculateScore", eng::Arg{std::int32_t{100}});
    EXPECT_EQ(world.store.read(keys::kCash), 1300);
    EXPECT_EQ(s.gm->gameScore, 200);
    if (scorer) {
      EXPECT_EQ(s.scorer->text, "200");
    }
  }
}

TEST_F(GmTest, MissionFailedMessageShowsPanelFreezesAndSetsNoFlag) {
  // The 60 s limit is far off, so no time-out can raise the flags during the 3 s checked here.
  start(0, 0, "TimeBased");
  w.frames(1);
  w.rt->send(*w.find("GameManager"), "MissionFailed");
  EXPECT_TRUE(sc.failed->active_self());
  EXPECT_FALSE(state::flags(*w.rt).gameOver);
  EXPECT_FALSE(state::flags(*w.rt).timeOver);
  // 2.9 s and then 3.1 s lie either side of the freeze at 3 s.
  w.run_for(2.9);
  EXPECT_EQ(w.rt->time_scale(), 1.0f);
  w.run_for(0.2);
  EXPECT_EQ(w.rt->time_scale(), 0.0f);
}

TEST_F(GmTest, MissingPanelsEndTheSequenceWithALogLine) {
  state::flags(*w.rt).mode = "Free";
  w.store.write(keys::kVehicle, 0);
  w.load("GamePlay", [this](eng::Scene& s) {
    sc.build(s);
    sc.gm->MissionCompletePanel = nullptr;
    sc.gm->MissionFailedPanel = nullptr;
  });
  w.frames(1);
  state::flags(*w.rt).isComplete = true;
  w.run_for(5.0);
  EXPECT_EQ(w.store.read("AutoLevel_1"), 1);  // the steps before the panel stay done
  // A freeze would have been due 4 s after completion; with the sequence ended at the missing
  // panel, time runs on.
  EXPECT_EQ(w.rt->time_scale(), 1.0f);
  EXPECT_EQ(drive_fixture::log_count("MissionCompletePanel is not set"), 1u);
  w.rt->send(*w.find("GameManager"), "MissionFailed");
  EXPECT_EQ(drive_fixture::log_count("MissionFailedPanel is not set"), 1u);
}

}  // namespace
