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
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driving/game_manager.h"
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
};

// The colours of the vehicle's paint, as the game manager applied it: the
// shared body material of the auto-rickshaw and the bus (its colour times the
// two commonest colours of its paint texture, a pattern of a base and an
// accent), the jeep's own copy of its paint slot. Near-greys are left out, so
// the asphalt does not pass for a white accent. `body` is a renderer drawing it.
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
  const eng::vec3 tint(m->color);
  if (!m->main_texture) return {tint};
  std::map<std::array<std::uint8_t, 3>, int> count;
  const auto& px = m->main_texture->rgba;
  for (std::size_t i = 0; i + 3 < px.size(); i += 4) ++count[{px[i], px[i + 1], px[i + 2]}];
  std::vector<std::pair<int, std::array<std::uint8_t, 3>>> ranked;
  for (const auto& [c, n] : count) ranked.push_back({n, c});
  std::sort(ranked.rbegin(), ranked.rend());
  std::vector<eng::vec3> out;
  for (std::size_t i = 0; i < std::min<std::size_t>(2, ranked.size()); ++i) {
    const eng::vec3 c = tint * eng::vec3(ranked[i].second[0], ranked[i].second[1], ranked[i].second[2]) / 255.0f;
    if (std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 0.15f) out.push_back(c);
  }
  return out;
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
