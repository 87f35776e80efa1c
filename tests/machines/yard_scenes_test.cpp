// The machine yard's scenes as the game builds them: every controller wired,
// every part inside its working range at rest and still until worked, the
// crane's hook on its cable, the orbiting camera, and the content file's
// errors.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/device/device.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/model.h"
#include "host/host.h"
#include "machines/controllers.h"
#include "machines/lever.h"
#include "machines/yard_parts.h"
#include "scenes/yard/yard_content.h"

namespace {

using eng::vec3;

struct Game {
  host::Host host;
  explicit Game(const std::string& scene) {
    host.log().set_echo(false);
    EXPECT_TRUE(host.start(scene));
  }
  eng::Runtime& rt() { return host.runtime(); }
  eng::Node& node(const std::string& name) {
    eng::Node* n = rt().find(name);
    EXPECT_NE(n, nullptr) << name;
    return *n;
  }
};

// Every local pose below the scene's machine, to compare before and after.
std::vector<std::pair<vec3, eng::quat>> poses(eng::Runtime& rt) {
  std::vector<std::pair<vec3, eng::quat>> out;
  rt.scene()->visit([&](eng::Node& n) {
    if (n.name() != "Hooks" && n.name() != "Load" && n.name() != "Main Camera" && n.name() != "Cable")
      out.push_back({n.local_position(), n.local_rotation()});
  });
  return out;
}

TEST(YardScenes, EachMachineIsWiredStartsInRangeAndStandsStill) {
  struct Row {
    const char* scene;
    const char* part;
    int axis;  // reading tested: 0 x, 1 y
    float lo, hi;
  };
  const Row rows[] = {
      {"ExcavatorControll", "loaderFront", 0, 0, 90},
      {"ExcavatorControll", "fox", 0, 1, 89},
      {"CraneControll", "FrontArm", 1, 30, 70},
      {"BullDozerControls", "FrontArm", 0, 275, 359},
      {"BullDozerControls", "Jaws", 0, 320, 359},
      {"DumperControls", "DumperRotateable", 0, 0, 45},
      {"CarrierControls", "UpperInclined", 0, 70, 89},
      {"CarrierControls", "LowerInclined", 0, 70, 89},
      {"LoaderControls", "loaderFront", 0, 0, 90},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.scene) + " " + r.part);
    Game g(r.scene);
    g.host.run_frames(1);
    const float a = g.node(r.part).local_euler()[r.axis];
    EXPECT_GT(a, r.lo);
    EXPECT_LT(a, r.hi);
    const auto before = poses(g.rt());
    g.host.run_frames(120);
    const auto after = poses(g.rt());
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
      EXPECT_LT(glm::length(before[i].first - after[i].first), 1e-5f) << "node " << i << " moved";
      EXPECT_GT(std::abs(glm::dot(before[i].second, after[i].second)), 0.999999f) << "node " << i << " turned";
    }
    EXPECT_EQ(g.host.log().count_containing("is not wired"), 0u);
  }
  // The lift's local x and z are 0 in its scene pose, so a snap does not jump it sideways.
  Game lifter("LifterControlls");
  const vec3 p = lifter.node("lifterLift").local_position();
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(p.z, 0.0f);
  EXPECT_GT(p.y, 0.0f);
  EXPECT_LT(p.y, 1.8f);
}

TEST(YardScenes, TurningSpeedsAndTheLoaderBand) {
  Game ex("ExcavatorControll");
  ex.host.run_frames(1);
  auto* c = ex.rt().find("ExcavatorControl")->get<machines::ExcavatorControl>();
  EXPECT_GT(c->RotationSpeed, 0.0f);
  EXPECT_LE(c->RotationSpeed, 1.0f);
  Game lo("LoaderControls");
  lo.host.run_frames(1);
  auto* t = lo.rt().find("testing")->get<machines::testing>();
  EXPECT_GT(t->RotationSpeed, 0.0f);
  EXPECT_LE(t->RotationSpeed, 1.0f);
  EXPECT_EQ(t->LocalEulerXUpward, 90.0f);
}

// The hook: frozen at the start, let go it drops on its cable to the
// lowest it may hang (the load clear of the ground) and stays there; wound,
// it rises until it reaches the boom tip.
TEST(YardScenes, CraneHookHangsOnItsCableAndWindsUpToTheTip) {
  Game g("CraneControll");
  g.host.run_frames(2);
  eng::Node& hook = g.node("Hooks");
  auto* body = hook.get<eng::Rigidbody>();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->constraints(), eng::Rigidbody::kFreezeAll);
  const float start_y = hook.position().y;
  g.host.input().key_down('w');
  g.host.run_frames(2);
  g.host.input().key_up('w');
  EXPECT_EQ(body->constraints(), 0);
  EXPECT_TRUE(hook.get<eng::PointJoint>()->enabled());
  float lowest = 1e9f;
  for (int i = 0; i < 600; ++i) {
    g.host.run_frames(1);
    lowest = std::min(lowest, hook.position().y);
  }
  EXPECT_LT(hook.position().y, start_y - 1.0f);  // paid out
  EXPECT_GT(lowest, 2.0f);  // the load (2.5 below the hook) never reaches the ground
  EXPECT_NEAR(hook.position().y, 2.75f, 0.1f);  // hangs at the cable's full length

  // Winding: frozen again, up along its own X until just past the tip.
  g.host.input().key_down('e');
  g.host.run_frames(60 * 12);
  g.host.input().key_up('e');
  EXPECT_EQ(body->constraints(), eng::Rigidbody::kFreezeAll);
  const float x = hook.local_position().x;
  EXPECT_LT(x, 0.0f);
  EXPECT_GT(x, -0.05f);
  EXPECT_LT(glm::length(hook.position() - g.node("BoomTip").position()), 0.1f);
}

TEST(YardScenes, OrbitCameraTurnsByDragOverTheSceneAndTheRightStick) {
  Game g("BullDozerControls");
  g.host.run_frames(1);
  auto* orbit = g.node("Main Camera").get<machines::OrbitCamera>();
  ASSERT_NE(orbit, nullptr);
  eng::InputState& in = g.host.input();
  const float yaw0 = orbit->yaw;
  const vec3 eye0 = g.node("Main Camera").position();
  // A drag that starts over the ground turns the view...
  in.set_pointer({400, 600});
  in.pointer_down();
  g.host.run_frames(1);
  in.set_pointer({500, 600});
  g.host.run_frames(1);
  in.pointer_up();
  g.host.run_frames(1);
  EXPECT_NEAR(orbit->yaw, yaw0 - 30.0f, 1e-3f);
  EXPECT_GT(glm::length(g.node("Main Camera").position() - eye0), 1.0f);
  // ... one that starts on a lever works the lever, not the view.
  const float yaw1 = orbit->yaw;
  in.set_pointer({1050, 380});
  in.pointer_down();
  g.host.run_frames(1);
  in.set_pointer({1150, 380});
  g.host.run_frames(1);
  in.pointer_up();
  g.host.run_frames(1);
  EXPECT_EQ(orbit->yaw, yaw1);
  // The right stick turns it too; the pitch stays between 5 and 80.
  in.gamepad().connected = true;
  in.gamepad().right_stick = {0, 1};
  g.host.run_frames(120);
  EXPECT_EQ(orbit->pitch, 80.0f);
  in.gamepad().right_stick = {0, -1};
  g.host.run_frames(120);
  EXPECT_EQ(orbit->pitch, 5.0f);
  // The camera keeps looking at the machine.
  const vec3 to_target = glm::normalize(orbit->target - g.node("Main Camera").position());
  EXPECT_GT(glm::dot(g.node("Main Camera").forward(), to_target), 0.9f);
}

TEST(YardScenes, EscapeReturnsToTheSelectorAndQuitsFromIt) {
  Game g("CarrierControls");
  g.host.run_frames(1);
  g.host.input().key_down(eng::key::kEscape);
  g.host.run_frames(1);
  g.host.input().key_up(eng::key::kEscape);
  g.host.run_frames(1);
  EXPECT_EQ(g.rt().scene_name(), "Main");
  EXPECT_FALSE(g.host.device().quit_requested());
  g.host.input().key_down(eng::key::kEscape);
  g.host.run_frames(1);
  EXPECT_TRUE(g.host.device().quit_requested());
}

TEST(YardContent, FaultsNameTheItem) {
  struct Row {
    const char* text;
    const char* error;  // empty: parses
  };
  const Row rows[] = {
      {R"({"scenes": {"A": {"title": "x", "camera": {"distance": 3}}}})", ""},
      {"{", "machines.json: not valid JSON"},
      {R"({"levels": {}})", "machines.json: expected an object with \"scenes\""},
      {R"({"scenes": {"A": {"camera": {"distance": -1}}}})",
       "machines.json: A: camera.distance: expected a positive number"},
      {R"({"scenes": {"A": {"euler": {"fox": [1, 2]}}}})", "machines.json: A: euler.fox: expected three numbers"},
      {R"({"scenes": {"A": {"keys": ["a", 3]}}})", "machines.json: A: keys: expected a list of texts"},
      {R"({"scenes": {"A": {"tuning": {"RotationSpeed": "fast"}}}})",
       "machines.json: A: tuning.RotationSpeed: expected a number"},
  };
  for (const Row& r : rows) {
    scenes::yard::YardContent c;
    std::string error;
    const bool ok = scenes::yard::parse_yard_content(r.text, c, error);
    EXPECT_EQ(ok, std::string(r.error).empty()) << r.text;
    EXPECT_EQ(error, r.error) << r.text;
    if (!ok) {
      EXPECT_TRUE(c.scenes.empty());
    }
  }
  // The game's own file parses and has every machine scene.
  const auto& all = scenes::yard::yard_content().scenes;
  for (const char* s : {"ExcavatorControll",
                        "CraneControll",
                        "BullDozerControls",
                        "LifterControlls",
                        "DumperControls",
                        "CarrierControls",
                        "LoaderControls"})
    EXPECT_EQ(all.count(s), 1u) << s;
}

}  // namespace
