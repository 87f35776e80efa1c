// The driving scene as built from the content: what the game manager, the
// panels and the vehicles rely on is there, named as they look for it and
// wired to the right operations, for each vehicle type.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "driving/game_manager.h"
#include "driving/parking.h"
#include "driving/scenery_effects.h"
#include "driving/ui_controller.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/ui/widgets.h"
#include "host/host.h"
#include "kit/adverts/adverts.h"
#include "kit/camera/follow_camera.h"
#include "kit/loading/loading_screen.h"
#include "kit/vehicle/driving_controls.h"
#include "kit/vehicle/vehicle.h"
#include "scenes/gameplay.h"
#include "state/flags.h"
#include "state/keys.h"

namespace {

namespace keys = state::keys;

struct Drive {
  host::Host h;
  explicit Drive(int vehicle, int level, const char* mode = "Free", int paint = 0) {
    eng::Log::instance().set_echo(false);
    h.store().write(keys::kVehicle, vehicle);
    h.store().write(keys::kLevelNumber, level);
    if (auto k = keys::equipped_key(vehicle); !k.empty()) h.store().write(k, paint);
    state::flags(h.runtime()).mode = mode;
    EXPECT_TRUE(h.start("GamePlay"));
    h.run_frames(2);
  }
  eng::Runtime& rt() { return h.runtime(); }
  eng::Node& named(const std::string& name) {
    eng::Node* found = nullptr;
    int count = 0;
    rt().scene()->visit([&](eng::Node& n) {
      if (n.name() == name) {
        found = &n;
        ++count;
      }
    });
    EXPECT_EQ(count, 1) << name;
    if (!found) throw std::runtime_error("no object " + name);
    return *found;
  }
  driving::gameManager& gm() { return *named("GameManager").get<driving::gameManager>(); }
};

const char* kModes[] = {"AutoMode", "JeepMode", "BusMode"};

}  // namespace

// Per vehicle type: the chosen root only, its vehicle with one "Player"
// collider, the containers the game manager finds, the level's environment,
// the time limit from the content and the equipped paint.
TEST(GamePlayScene, SetUpFindsTheChosenVehicleLevelsAndPaint) {
  struct Row {
    int vehicle, level, paint;
    int environment;  // 1 or 2
  };
  const Row rows[] = {
      {0, 0, 3, 1},  // auto-rickshaw in the city, fourth paint
      {1, 4, 5, 2},  // jeep in the yard, sixth colour
      {2, 14, 6, 1},  // bus, last level, seventh paint
  };
  const auto& data = scenes::content::game_content();
  ASSERT_TRUE(scenes::content::game_content_error().empty()) << scenes::content::game_content_error();
  for (const Row& r : rows) {
    SCOPED_TRACE(kModes[r.vehicle]);
    Drive d(r.vehicle, r.level, "TimeBased", r.paint);
    for (int m = 0; m < 3; ++m) EXPECT_EQ(d.named(kModes[m]).active_self(), m == r.vehicle);
    EXPECT_TRUE(d.named("Environment" + std::to_string(r.environment)).active_self());
    EXPECT_FALSE(d.named("Environment" + std::to_string(3 - r.environment)).active_self());

    // The one vehicle tagged "Traffic", with exactly one collider tagged "Player".
    auto traffic = d.rt().find_all_with_tag("Traffic");
    ASSERT_EQ(traffic.size(), 1u);
    int players = 0;
    std::function<void(eng::Node&)> count = [&](eng::Node& n) {
      if (n.tag() == "Player" && n.get<eng::Collider>()) ++players;
      for (auto& c : n.children()) count(*c);
    };
    count(*traffic[0]);
    EXPECT_EQ(players, 1);

    // Containers: 15 level roots and 15 start points in order; only the chosen level is active.
    auto& gm = d.gm();
    ASSERT_EQ(gm.Levels.size(), 15u);
    ASSERT_EQ(gm.PlayerPositions.size(), 15u);
    for (std::size_t i = 0; i < 15; ++i) {
      EXPECT_EQ(gm.Levels[i]->name(), "Level " + std::to_string(i + 1));
      EXPECT_EQ(gm.Levels[i]->active_self(), static_cast<int>(i) == r.level);
      ASSERT_NE(gm.Levels[i]->find_child("Parking"), nullptr);
      EXPECT_NE(gm.Levels[i]->find_child("Parking")->get<driving::Parking>(), nullptr);
    }
    EXPECT_EQ(gm.Player, traffic[0]);
    const auto& lv = data.levels[static_cast<std::size_t>(r.vehicle)][static_cast<std::size_t>(r.level)];
    EXPECT_NEAR(gm.gameTime, lv.time_limit, 0.1f);
    EXPECT_TRUE(gm.TimerImg->active_self());
    // Every prop of the level is tagged "Props" and solid.
    int props = 0;
    for (auto& c : gm.Levels[static_cast<std::size_t>(r.level)]->children())
      if (c->tag() == "Props") {
        ++props;
        EXPECT_NE(c->get<eng::Collider>(), nullptr) << c->name();
      }
    EXPECT_EQ(props, static_cast<int>(lv.props.size()));

    // The equipped paint reached the body.
    if (r.vehicle == 1) {
      ASSERT_GE(gm.JeepMesh->material_count(), 4u);
      EXPECT_EQ(gm.JeepMesh->material(3)->color, gm.JeepColor[static_cast<std::size_t>(r.paint)]);
      EXPECT_EQ(eng::Log::instance().count_containing("mat_name==JeepPaint"), 1u);
    } else {
      const auto& list = r.vehicle == 0 ? gm.RikshawTexture : gm.BusTexture;
      eng::Material* m = r.vehicle == 0 ? gm.rikshawMaterial : gm.bussMaterials;
      ASSERT_GT(list.size(), static_cast<std::size_t>(r.paint));
      EXPECT_EQ(m->main_texture, list[static_cast<std::size_t>(r.paint)]);
    }
  }
}

// Paint lists and time lists are full, and the paints differ from each other.
TEST(GamePlayScene, PaintAndTimeListsAreComplete) {
  Drive d(0, 0);
  auto& gm = d.gm();
  EXPECT_EQ(gm.AutoTimeMode.size(), 15u);
  EXPECT_EQ(gm.JeepTimeMode.size(), 15u);
  EXPECT_EQ(gm.BusTimeMode.size(), 15u);
  for (const auto* list : {&gm.RikshawTexture, &gm.BusTexture}) {
    ASSERT_GE(list->size(), 6u);
    std::set<std::vector<std::uint8_t>> distinct;
    for (const auto& t : *list) {
      ASSERT_TRUE(t);
      EXPECT_EQ(t->rgba.size(), static_cast<std::size_t>(t->width * t->height * 4));
      distinct.insert(t->rgba);
    }
    EXPECT_EQ(distinct.size(), list->size());
  }
  ASSERT_GE(gm.JeepColor.size(), 6u);
  std::set<std::vector<float>> colours;
  for (auto c : gm.JeepColor) colours.insert({c.r, c.g, c.b, c.a});
  EXPECT_EQ(colours.size(), gm.JeepColor.size());
  // Every field of the game manager that the scene wires is set.
  for (eng::Node* n : {gm.MissionCompletePanel,
                       gm.MissionFailedPanel,
                       gm.GameCompletedPanel,
                       gm.Environment1,
                       gm.Environment2,
                       gm.AutoMode,
                       gm.JeepMode,
                       gm.BusMode,
                       gm.TimerImg})
    EXPECT_NE(n, nullptr);
  EXPECT_EQ(gm.MissionCompletePanel->name(), "LevelComplete");
  EXPECT_EQ(gm.MissionFailedPanel->name(), "LevelFailed");
  EXPECT_NE(gm.gameScorer, nullptr);
  EXPECT_NE(gm.BgSounds, nullptr);
  EXPECT_EQ(gm.Timer->node().name(), "Timer");
  EXPECT_EQ(gm.Timer->node().parent(), gm.TimerImg);
}

// Every button is named after the operation it is bound to, and that
// operation exists on its target; the panels' fields point at the objects of
// their names; the objects other components find by name are there.
TEST(GamePlayScene, ButtonsPanelsAndNamedObjectsAreWired) {
  Drive d(1, 0);
  std::set<std::string> ops_seen;
  eng::Node& admob = d.named("Admob");  // the advert component's own panels are its business
  d.rt().scene()->visit([&](eng::Node& n) {
    if (admob.is_ancestor_of(n)) return;
    if (auto* b = n.get<eng::Button>()) {
      for (const auto& bind : b->on_click) {
        ASSERT_NE(bind.target, nullptr) << n.path();
        EXPECT_NE(bind.target->find_operation(bind.operation), nullptr) << n.path() << " -> " << bind.operation;
        EXPECT_EQ(n.name(), bind.operation) << n.path();
        ops_seen.insert(bind.operation);
      }
    }
    if (auto* t = n.get<eng::Toggle>()) {
      for (const auto& bind : t->on_change) EXPECT_NE(bind.target->find_operation(bind.operation), nullptr) << n.path();
    }
  });
  for (const char* op : {"Retry",
                         "Pause",
                         "Next",
                         "Resume",
                         "MainMenu",
                         "OK",
                         "Yes",
                         "No",
                         "Crashed_ok",
                         "MoreGames",
                         "SelectionBtn",
                         "Settings"})
    EXPECT_TRUE(ops_seen.count(op)) << op;

  auto* ui = d.named("UIManager").get<driving::UIController>();
  ASSERT_NE(ui, nullptr);
  EXPECT_NE(d.named("UIManager").get<eng::AudioSource>(), nullptr);
  const std::pair<eng::Node*, const char*> fields[] = {{ui->PausePanel, "PausePanel"},
                                                       {ui->LevelFailed, "LevelFailed"},
                                                       {ui->LevelComplete, "LevelComplete"},
                                                       {ui->ExitPanel, "ExitPanel"},
                                                       {ui->GamePlayUI, "GamePlayUI"},
                                                       {ui->CrashPanel, "CrashPanel"},
                                                       {ui->Loading, "Loading"},
                                                       {ui->DamagePanel, "DamagePanel"},
                                                       {ui->SettingPanel, "SettingPanel"}};
  for (auto [node, name] : fields) {
    ASSERT_NE(node, nullptr) << name;
    EXPECT_EQ(node->name(), name);
  }
  // Panels start hidden; the game-play panel is up.
  for (eng::Node* p : {ui->PausePanel,
                       ui->LevelFailed,
                       ui->LevelComplete,
                       ui->ExitPanel,
                       ui->CrashPanel,
                       ui->Loading,
                       ui->DamagePanel,
                       ui->SettingPanel})
    EXPECT_FALSE(p->active_self()) << p->name();
  EXPECT_TRUE(ui->GamePlayUI->active_in_hierarchy());
  // The loading screen knows the driving scene; the advert component is on "Admob".
  auto* screen = ui->Loading->get<kit::LoadingScreen>();
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->scenes.size(), 1u);
  EXPECT_EQ(screen->scenes[0].name, "GamePlay");
  EXPECT_NE(d.named("Admob").get<kit::Adverts>(), nullptr);
  // The on-screen controls sit on the root the bays hide.
  auto* zone = d.gm().Levels[0]->find_child("Parking")->get<driving::Parking>();
  EXPECT_EQ(zone->CarControls, &d.named("CarControls"));
  EXPECT_NE(zone->CarControls->get<kit::DrivingControls>(), nullptr);
  EXPECT_EQ(zone->ParkingTimeSlider->node().name(), "ParkingTimeSlider");
  EXPECT_EQ(zone->ParkingTimeSlider->node().parent(), zone->Slider);
  // The follow camera lists the three vehicles by type index.
  auto* follow = d.named("Main Camera").get<kit::FollowCamera>();
  ASSERT_EQ(follow->vehicles.size(), 3u);
  for (int t = 0; t < 3; ++t)
    EXPECT_EQ(follow->vehicles[static_cast<std::size_t>(t)].vehicle->parent(), &d.named(kModes[t]));
}

// The sound switches decide what plays at the start of a drive.
TEST(GamePlayScene, SoundsFollowTheStoredSwitches) {
  struct Row {
    int music, sound;
  };
  for (Row r : {Row{1, 1}, Row{1, 0}, Row{0, 1}, Row{0, 0}}) {
    SCOPED_TRACE("music " + std::to_string(r.music) + " sound " + std::to_string(r.sound));
    host::Host h;
    eng::Log::instance().set_echo(false);
    h.store().write(keys::kMusic, r.music);
    h.store().write(keys::kSound, r.sound);
    h.store().write(keys::kVehicle, 2);
    state::flags(h.runtime()).mode = "Free";
    ASSERT_TRUE(h.start("GamePlay"));
    h.run_frames(3);
    auto* music = h.runtime().find("BgSounds")->get<eng::AudioSource>();
    auto* street = h.runtime().find("Canvas")->get<eng::AudioSource>();
    EXPECT_EQ(music->is_playing(), r.music == 1);
    EXPECT_EQ(street->is_playing(), r.sound == 1);
    auto* bus = h.runtime().find_with_tag("Traffic");
    EXPECT_EQ(bus->find_child("Engine Sound") != nullptr, r.music == 1);
  }
}

// The stored steering mode is the vehicle's from the start of a drive.
TEST(GamePlayScene, StoredSteeringModeReachesTheVehicle) {
  struct Row {
    int tilt, buttons;
    bool steer_by_tilt;
  };
  for (Row r : {Row{1, 0, true}, Row{0, 1, false}, Row{0, 0, false}}) {
    SCOPED_TRACE("tilt " + std::to_string(r.tilt) + " buttons " + std::to_string(r.buttons));
    host::Host h;
    eng::Log::instance().set_echo(false);
    h.store().write(keys::kTilt, r.tilt);
    h.store().write(keys::kBtnControls, r.buttons);
    h.store().write(keys::kVehicle, 1);
    state::flags(h.runtime()).mode = "Free";
    ASSERT_TRUE(h.start("GamePlay"));
    h.run_frames(2);
    auto* v = h.runtime().find_with_tag("Traffic")->get<kit::Vehicle>();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->steer_by_tilt, r.steer_by_tilt);
    EXPECT_EQ(h.runtime().find("btnTilt")->get<eng::Toggle>()->is_on(), r.steer_by_tilt);
  }
}

// Scenery effects where they make sense: flashing lights and a pulsing marker
// at every bay, spinning signs and fans in both environments.
TEST(GamePlayScene, BaysFlashAndEnvironmentsSpin) {
  Drive d(0, 0);
  for (eng::Node* level : d.gm().Levels) {
    int flashers = 0;
    d.rt().scene()->visit([&](eng::Node& n) {
      if (level->is_ancestor_of(n) && n.get<driving::flasher>()) ++flashers;
    });
    EXPECT_GE(flashers, 3) << level->name();
  }
  for (const char* env : {"Environment1", "Environment2"}) {
    int spinning = 0;
    eng::Node& root = d.named(env);
    d.rt().scene()->visit([&](eng::Node& n) {
      if (root.is_ancestor_of(n) && n.get<driving::rotation>() && n.get<driving::rotation>()->Speed != 0) ++spinning;
    });
    EXPECT_GE(spinning, 2) << env;
  }
}

// Content that failed to load leaves a scene without vehicles and levels:
// the drive still starts, says what is missing, and its panels work.
TEST(GamePlayScene, WithoutContentTheSceneStartsAndLogs) {
  host::Host h;
  eng::Log::instance().set_echo(false);
  h.runtime().register_scene("GamePlayNoContent", [](eng::Scene& s) {
    scenes::gameplay::build_scene(s, nullptr, "levels/bus.json: level 3: missing 'bay'");
  });
  h.store().write(keys::kVehicle, 2);
  state::flags(h.runtime()).mode = "TimeBased";
  ASSERT_TRUE(h.start("GamePlayNoContent"));
  h.run_frames(120);
  EXPECT_GE(eng::Log::instance().count_containing("levels/bus.json: level 3: missing 'bay'"), 1u);
  EXPECT_EQ(h.runtime().find_with_tag("Traffic"), nullptr);
  auto* ui = h.runtime().find("UIManager")->get<driving::UIController>();
  ui->Pause();
  EXPECT_TRUE(ui->PausePanel->active_self());
  ui->Resume();
  EXPECT_FALSE(ui->PausePanel->active_self());
}

// The scene is made by code from the content alone: two builds are the same
// object for object, and their paints are the same bytes.
TEST(GamePlayScene, EveryBuildIsTheSame) {
  auto snapshot = [](int vehicle) {
    Drive d(vehicle, 3);
    std::vector<std::string> out;
    d.rt().scene()->visit([&](eng::Node& n) {
      out.push_back(n.path() + (n.active_in_hierarchy() ? " on" : " off") + " " + std::to_string(n.position().x) + "," +
                    std::to_string(n.position().z));
    });
    for (const auto& t : d.gm().RikshawTexture) out.emplace_back(t->rgba.begin(), t->rgba.end());
    return out;
  };
  for (int v : {0, 2}) EXPECT_EQ(snapshot(v), snapshot(v)) << "vehicle " << v;
}
