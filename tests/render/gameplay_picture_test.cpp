// Pictures of the driving scene from the real executable: each script in
// tests/render/scenes/ is played with `parking --scenario FILE --screenshot
// PNG` on the virtual display, and the picture is checked for what must be
// in it. Where things are (the vehicle, its paint, the panel's box) is taken
// from the same script played in this process: scenarios are deterministic,
// so its end state is the one the executable drew.
#include <gtest/gtest.h>

#include "common/run_command.h"

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "driving/game_manager.h"
#include "driving/parking.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/model.h"
#include "engine/ui/widgets.h"
#include "host/host.h"
#include "picture.h"
#include "scenario/runner.h"
#include "scenario_pictures.h"

namespace {

using namespace picture;

class GamePlayPictures : public ScenarioPictures {
 protected:
  GamePlayPictures() : ScenarioPictures("gameplay") {}

  // Where a world point lands in the picture, as fractions of its size.
  eng::vec2 on_screen(const Image& im, const eng::vec3& at) {
    const eng::FrameView fv = eng::frame_view(rt(), static_cast<float>(im.w) / static_cast<float>(im.h));
    const eng::vec4 clip = fv.proj * fv.view * eng::vec4(at, 1);
    EXPECT_GT(clip.w, 0.0f) << "behind the camera";
    return {clip.x / clip.w * 0.5f + 0.5f, 0.5f - clip.y / clip.w * 0.5f};
  }

  // The panel's box is drawn in its colour (blended over the dimmed drive
  // behind it) over most of its area.
  void expect_box_drawn(const Image& im, const char* panel) {
    eng::Node* n = rt().find(panel);
    ASSERT_NE(n, nullptr) << panel << " is not shown";
    eng::Node* box = n->find_child("Box");
    ASSERT_NE(box, nullptr);
    const auto* p = box->get<eng::Panel>();
    ASSERT_NE(p, nullptr);
    const eng::vec4 r = p->screen_rect(eng::vec2(static_cast<float>(im.w), static_cast<float>(im.h)));
    const eng::vec4 c = p->color;
    const int tol = static_cast<int>((1.0f - c.a) * 0.55f * 255.0f) + 4;
    const auto want = [&](const std::array<int, 3>& px) {
      return near(px, static_cast<int>(c.r * 255), static_cast<int>(c.g * 255), static_cast<int>(c.b * 255), tol);
    };
    const float w = static_cast<float>(im.w), h = static_cast<float>(im.h);
    const double inside = im.share(r.x / w, r.y / h, r.z / w, r.w / h, want);
    EXPECT_GT(inside, 0.4) << panel;
    // Beside the box the dimmed drive shows, far less of it in the box's colour.
    EXPECT_GT(inside, im.share(0, 0, r.x / w * 0.9, 1, want) + 0.3) << panel;
  }

  // Pixels of a widget's rectangle that pass `f`, as a share.
  static double share_in(const Image& im, const eng::Widget& w, auto f) {
    const auto b = fraction_box(w, im);
    return im.share(b[0], b[1], b[2], b[3], f);
  }
  template <class W>
  W& widget(const std::string& path) {
    W* w = at("Canvas/UIManager/" + path).get<W>();
    if (!w) throw std::runtime_error("no widget at " + path);
    return *w;
  }

  // Over a drive: the arrow to the bay in its yellow, the bay itself in
  // view ahead (unless it lies behind), and the boxes of the level, the
  // damage meter and the speed.
  void expect_drive_hud(const Image& im, bool bay_ahead = true) {
    const auto guide = [](const std::array<int, 3>& p) { return same_hue(p, 1.0f, 0.86f, 0.25f); };
    const auto boxed = [](const std::array<int, 3>& p) { return near(p, 20, 28, 46, 12); };
    EXPECT_GT(share_in(im, widget<eng::IconImage>("GamePlayUI/BayGuide/BayArrow"), guide), 0.15) << "the arrow";
    EXPECT_GT(share_in(im, widget<eng::Text>("GamePlayUI/BayGuide/BayDistance"), guide), 0.04) << "the distance";
    for (const char* b : {"GamePlayUI/LevelBox", "GamePlayUI/DamageMeter", "GamePlayUI/SpeedBox"})
      EXPECT_GT(share_in(im, widget<eng::Panel>(b), boxed), 0.4) << b;
    EXPECT_GT(share_in(im, widget<eng::Text>("GamePlayUI/LevelBox/LevelText"), [](auto p) { return p[0] > 200; }), 0.04)
        << "the level's letters";
    if (!bay_ahead) return;
    const auto bays = rt().find_all<driving::Parking>();
    ASSERT_EQ(bays.size(), 1u);
    const eng::vec2 s = on_screen(im, bays.front()->node().position());
    EXPECT_TRUE(s.x > 0.05f && s.x < 0.95f && s.y > 0.05f && s.y < 0.95f) << "the bay at " << s.x << ", " << s.y;
  }
};

// The colours of the vehicle's paint, as the game manager applied it: the
// shared body material of the auto-rickshaw and the bus, the jeep's own copy
// of its paint slot (paint_colours). `body` is a renderer drawing it.
std::vector<eng::vec3> paint_of(const eng::Runtime& rt, const eng::Node& vehicle, const eng::MeshRenderer*& body) {
  body = nullptr;
  eng::Node* manager = rt.find("GameManager");
  const auto* gm = manager ? manager->get<driving::gameManager>() : nullptr;
  if (!gm) return {};
  const eng::Material* m = nullptr;
  if (gm->JeepMesh && vehicle.is_ancestor_of(gm->JeepMesh->node()) && gm->JeepMesh->material_count() > 3) {
    body = gm->JeepMesh;
    m = body->materials()[3].get();
  } else {
    for (const eng::MeshRenderer* r : rt.find_all<eng::MeshRenderer>())
      if (vehicle.is_ancestor_of(r->node()) && !r->materials().empty() &&
          (r->materials()[0].get() == gm->rikshawMaterial || r->materials()[0].get() == gm->bussMaterials)) {
        body = r;
        m = r->materials()[0].get();
      }
  }
  if (!m) return {};
  return paint_colours(*m);
}

TEST_F(GamePlayPictures, EachVehicleTypeDrivesInTheCityInItsPaint) {
  for (const char* script : {"drive-rickshaw", "drive-jeep", "drive-bus"}) {
    SCOPED_TRACE(script);
    const Image im = shoot(script);
    ASSERT_FALSE(im.px.empty());
    EXPECT_GT(im.distinct_colours(), 40u);  // a lit city, not a blank or flat frame
    eng::Node* vehicle = rt().find_with_tag("Traffic");
    ASSERT_NE(vehicle, nullptr);
    // It drove off its start point on the first level, (-25, -34) facing +x.
    EXPECT_GT(vehicle->position().x, -25.0f + 2.0f) << "the vehicle did not move";
    const eng::MeshRenderer* body = nullptr;
    const std::vector<eng::vec3> paint = paint_of(rt(), *vehicle, body);
    ASSERT_FALSE(paint.empty()) << "no body renderer under " << vehicle->name();
    std::string paints;
    for (const eng::vec3& c : paint)
      paints += " (" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
    SCOPED_TRACE("paint" + paints + " on " + body->node().name());
    // Where the body is on screen, the paint shows (lit or shaded, the same hue).
    const eng::vec2 s = on_screen(im, body->node().position());
    ASSERT_GT(s.x, 0.05f);
    ASSERT_LT(s.x, 0.95f);
    ASSERT_GT(s.y, 0.05f);
    ASSERT_LT(s.y, 0.95f);
    const auto painted = [&](const std::array<int, 3>& p) {
      for (const eng::vec3& c : paint)
        if (same_hue(p, c.r, c.g, c.b)) return true;
      return false;
    };
    const double at_vehicle = im.share(s.x - 0.05, s.y - 0.08, s.x + 0.05, s.y + 0.08, painted);
    EXPECT_GT(at_vehicle, 0.2) << "the paint is not where the vehicle is, at " << s.x << ", " << s.y;
    // ... and it is the vehicle's: the road just beside it is not painted so.
    EXPECT_LT(im.share(s.x + 0.15, s.y - 0.08, s.x + 0.25, s.y + 0.08, painted), 0.05);
    expect_drive_hud(im);
  }
}

// A bay behind the vehicle, out of sight: the arrow points back at it.
TEST_F(GamePlayPictures, TheArrowPointsBackToABayBehindTheVehicle) {
  const Image im = shoot("drive-bay-behind");
  ASSERT_FALSE(im.px.empty());
  expect_drive_hud(im, false);
  const auto& arrow = widget<eng::IconImage>("GamePlayUI/BayGuide/BayArrow");
  EXPECT_GT(std::abs(arrow.angle), 2.0f) << "the arrow points " << arrow.angle;
  // Drawn turned: the lower half of its box (where the head of an arrow
  // pointing back is) holds more of it than the upper half.
  const auto b = fraction_box(arrow, im);
  const auto guide = [](const std::array<int, 3>& p) { return same_hue(p, 1.0f, 0.86f, 0.25f); };
  const double mid = (b[1] + b[3]) * 0.5;
  EXPECT_GT(im.share(b[0], mid, b[2], b[3], guide), im.share(b[0], b[1], b[2], mid, guide) + 0.05);
}

// In the bay, seen from above: the outline glows and the progress box holds
// its count and its bar.
TEST_F(GamePlayPictures, InTheBayTheOutlineGlowsAndTheProgressFillsItsBox) {
  const Image im = shoot("drive-parking");
  ASSERT_FALSE(im.px.empty());
  const auto& box = widget<eng::Panel>("GamePlayUI/Slider");
  const eng::vec4 outer = box.screen_rect({static_cast<float>(im.w), static_cast<float>(im.h)});
  for (const char* part : {"GamePlayUI/CountDownText", "GamePlayUI/Slider/ParkingTimeSlider"}) {
    const eng::vec4 r = widget<eng::Widget>(part).screen_rect({static_cast<float>(im.w), static_cast<float>(im.h)});
    EXPECT_TRUE(r.x >= outer.x && r.y >= outer.y && r.z <= outer.z && r.w <= outer.w) << part << " outside its box";
  }
  EXPECT_EQ(widget<eng::Text>("GamePlayUI/CountDownText").text, "3");
  const auto white = [](const std::array<int, 3>& p) { return p[0] > 220 && p[1] > 220 && p[2] > 220; };
  EXPECT_GT(share_in(im, widget<eng::Text>("GamePlayUI/CountDownText"), white), 0.05) << "the count's figure";
  EXPECT_EQ(widget<eng::Text>("GamePlayUI/BayGuide/BayDistance").text, "Here");
  // The outline in its bright colour around the bay.
  const auto bays = rt().find_all<driving::Parking>();
  ASSERT_EQ(bays.size(), 1u);
  EXPECT_EQ(bays.front()->Outline->color, driving::Parking::kOutlineBright);
  const eng::vec2 s = on_screen(im, bays.front()->node().position());
  const auto glow = [](const std::array<int, 3>& p) {
    return same_hue(
        p, driving::Parking::kOutlineBright.r, driving::Parking::kOutlineBright.g, driving::Parking::kOutlineBright.b);
  };
  EXPECT_GT(im.share(s.x - 0.06, s.y - 0.17, s.x + 0.06, s.y + 0.17, glow), 0.08) << "at " << s.x << ", " << s.y;
  EXPECT_LT(im.share(s.x + 0.14, s.y - 0.17, s.x + 0.26, s.y + 0.17, glow), 0.01) << "beside the bay";
}

// The completion panel tells the time taken and the damage; the failure
// panel why the level failed.
TEST_F(GamePlayPictures, TheEndPanelsSayHowTheDriveWent) {
  {
    const Image im = shoot("drive-complete");
    ASSERT_FALSE(im.px.empty());
    expect_box_drawn(im, "LevelComplete");
    const auto& time = widget<eng::Text>("LevelComplete/CompleteTime");
    EXPECT_TRUE(time.text.starts_with("Time 0:")) << time.text;
    EXPECT_EQ(widget<eng::Text>("LevelComplete/CompleteDamage").text, "Damage 35 / 100");
    const auto white = [](const std::array<int, 3>& p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
    for (const char* line : {"LevelComplete/CompleteTime", "LevelComplete/CompleteDamage"})
      EXPECT_GT(share_in(im, widget<eng::Text>(line), white), 0.02) << line;
    // The damage meter behind the panel shows the knock: its bar about a third full.
    EXPECT_NEAR(widget<eng::FillImage>("GamePlayUI/DamageMeter/DamageBar").fill(), 0.35f, 1e-3f);
  }
  {
    const Image im = shoot("drive-failed");
    ASSERT_FALSE(im.px.empty());
    expect_box_drawn(im, "LevelFailed");
    const auto& reason = widget<eng::Text>("LevelFailed/FailReason");
    EXPECT_EQ(reason.text, "Time ran out");
    // Its letters in its colour, which nothing else on the panel has.
    const auto pink = [](const std::array<int, 3>& p) { return near(p, 255, 158, 140, 30); };
    EXPECT_GT(share_in(im, reason, pink), 0.008) << "the reason's letters";
    EXPECT_LT(share_in(im, widget<eng::Button>("LevelFailed/Retry"), pink), 0.001);
  }
}

// A 4:3 and a 21:9 window: every box of the drive is drawn where its anchor
// puts it, inside the picture (the layout itself is checked at many more
// shapes headless, in tests/driving/drive_hud_test.cpp).
TEST_F(GamePlayPictures, TheDriveHoldsInFourThreeAndTwentyOneNineWindows) {
  for (const auto& [w, h] : {std::pair{1024, 768}, std::pair{2560, 1080}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const Image im = shoot_sized("drive-jeep", w, h);
    ASSERT_FALSE(im.px.empty());
    expect_drive_hud(im);
    const auto yellow = [](const std::array<int, 3>& p) { return same_hue(p, 0.95f, 0.70f, 0.12f); };
    for (const char* b : {"GamePlayUI/Pause", "GamePlayUI/Settings", "GamePlayUI/NextView"})
      EXPECT_GT(share_in(im, widget<eng::Button>(b), yellow), 0.4) << b;
    const auto card = [](const std::array<int, 3>& p) { return p[2] > p[0] && p[2] < 90; };
    EXPECT_GT(share_in(im, widget<eng::Panel>("GamePlayUI/CarControls/KeyHint"), card), 0.3) << "the key card";
  }
}

TEST_F(GamePlayPictures, PauseButtonShowsThePausePanelOverTheDrive) {
  const Image im = shoot("drive-pause");
  ASSERT_FALSE(im.px.empty());
  EXPECT_GT(im.distinct_colours(), 20u);
  expect_box_drawn(im, "PausePanel");
}

TEST_F(GamePlayPictures, CrashDamageShowsTheCrashPanelOverTheDrive) {
  const Image im = shoot("drive-crash");
  ASSERT_FALSE(im.px.empty());
  EXPECT_GT(im.distinct_colours(), 20u);
  expect_box_drawn(im, "CrashPanel");
  const auto& line = widget<eng::Text>("CrashPanel/CrashDamage");
  EXPECT_EQ(line.text, "Damage 105 / 100");
  EXPECT_GT(share_in(im, line, [](auto p) { return near(p, 255, 158, 140, 30); }), 0.008) << "the damage line";
}

// The picture after a scenario does not hide the scenario's outcome: a failed
// expectation still exits 1 (with its picture), a script error 2, and a
// picture that cannot be written makes a passing run fail, naming the file.
TEST_F(GamePlayPictures, AScenarioPictureKeepsTheScenarioExitCode) {
  struct Row {
    const char* what;
    const char* script;
    const char* png;  // in the test's folder, or a path of its own
    int code;
    bool written;
    const char* says;
  };
  const Row rows[] = {
      {"a failed expectation", "frames 2\nexpect scene Nowhere\n", "a.png", 1, true, "FAILED"},
      {"a script error", "frames 2\nclick Nothing\n", "b.png", 2, true, "error"},
      {"an unwritable picture",
       "frames 2\nexpect scene Boot\n",
       "/nonexistent-dir/c.png",
       1,
       false,
       "/nonexistent-dir/c.png"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const fs::path script = dir_ / "s.scn";
    std::ofstream(script) << r.script;
    const std::string png = r.png[0] == '/' ? std::string(r.png) : (dir_ / r.png).string();
    const auto [code, output] = parking("--scenario " + script.string() + " --screenshot " + png);
    EXPECT_EQ(code, r.code) << output;
    EXPECT_EQ(fs::exists(png), r.written) << output;
    EXPECT_NE(output.find(r.says), std::string::npos) << output;
  }
  // A scenario picture needs a window: headless is refused.
  const auto [code, output] = parking("--headless --scenario x.scn --screenshot " + (dir_ / "d.png").string());
  EXPECT_NE(code, 0);
  EXPECT_NE(output.find("--screenshot"), std::string::npos) << output;
}

}  // namespace
