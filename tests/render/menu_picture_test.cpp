// Pictures of the menu from the real executable: each script
// tests/render/scenes/menu-*.scn is played with `parking --scenario FILE
// --screenshot PNG --no-adverts` on the virtual display and the picture is
// checked for what must be in it. Where things are (widgets, the showroom
// models) comes from the same script played in this process: scenarios are
// deterministic, so its end state is the one the executable drew.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/run_command.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/model.h"
#include "engine/ui/widgets.h"
#include "frontend/store_manager.h"
#include "host/host.h"
#include "picture.h"
#include "scenario/runner.h"
#include "scenario_pictures.h"

namespace {

using namespace picture;

class MenuPictures : public ScenarioPictures {
 protected:
  MenuPictures() : ScenarioPictures("menu") {}

  eng::Node& at(const std::string& path) {
    const auto slash = path.find('/');
    for (auto& r : rt().scene()->roots())
      if (r->name() == path.substr(0, slash)) {
        if (slash == std::string::npos) return *r;
        if (eng::Node* n = r->find_child(path.substr(slash + 1))) return *n;
      }
    throw std::runtime_error("no object " + path);
  }

  // A widget's rectangle as fractions of the picture.
  static std::array<double, 4> box(const eng::Widget& w) {
    const eng::vec4 r = w.screen_rect({1280, 720});
    return {r.x / 1280.0, r.y / 720.0, r.z / 1280.0, r.w / 720.0};
  }
  static double share(const Image& im, const std::array<double, 4>& b, auto f) {
    return im.share(b[0], b[1], b[2], b[3], f);
  }

  // Where a world point lands in the picture, as fractions of its size.
  eng::vec2 on_screen(const Image& im, const eng::vec3& p) {
    const eng::FrameView fv = eng::frame_view(rt(), static_cast<float>(im.w) / static_cast<float>(im.h));
    const eng::vec4 clip = fv.proj * fv.view * eng::vec4(p, 1);
    EXPECT_GT(clip.w, 0.0f) << "behind the camera";
    return {clip.x / clip.w * 0.5f + 0.5f, 0.5f - clip.y / clip.w * 0.5f};
  }
};

const auto kYellow = [](const std::array<int, 3>& p) { return same_hue(p, 0.95f, 0.70f, 0.12f); };

// The colours a painted body shows: its material's colour, times the two
// commonest colours of its texture when it has one; near-greys left out.
std::vector<eng::vec3> paint_colours(const eng::Material& m) {
  const eng::vec3 tint(m.color);
  if (!m.main_texture) return {tint};
  std::map<std::array<std::uint8_t, 3>, int> count;
  const auto& px = m.main_texture->rgba;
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

// The painted renderer of a showroom model: the jeep's body (slot 3), the
// others' body panels.
const eng::Material* painted(eng::Node& model) {
  if (eng::Node* jeep = model.find_child("Model/JeepMesh")) return jeep->get<eng::MeshRenderer>()->shared_material(3);
  if (eng::Node* body = model.find_child("Model/Body panels"))
    return body->get<eng::MeshRenderer>()->shared_material(0);
  return nullptr;
}

// Share of the pixels around a model's body that show its paint.
double paint_share(
    const Image& im, const eng::vec2& s, const std::vector<eng::vec3>& paint, double half_w, double half_h) {
  return im.share(s.x - half_w, s.y - half_h, s.x + half_w, s.y + half_h, [&](const std::array<int, 3>& p) {
    for (const eng::vec3& c : paint)
      if (same_hue(p, c.r, c.g, c.b)) return true;
    return false;
  });
}

TEST_F(MenuPictures, TheMainPageShowsTheTitleAndItsButtons) {
  const Image im = shoot("menu-main");
  ASSERT_FALSE(im.px.empty());
  const auto white = [](const std::array<int, 3>& p) { return p[0] > 220 && p[1] > 220 && p[2] > 220; };
  const auto title = box(*at("Canvas/MainMenu/Title").get<eng::Text>());
  EXPECT_GT(share(im, title, white), 0.08) << "the title's letters";
  EXPECT_GT(share(im, box(*at("Canvas/MainMenu/Play").get<eng::Button>()), kYellow), 0.6);
  const auto pale = [](const std::array<int, 3>& p) { return near(p, 219, 227, 240, 12); };
  for (const char* b : {"Settings", "RateApp", "MoreGames"})
    EXPECT_GT(share(im, box(*at(std::string("Canvas/MainMenu/") + b).get<eng::Button>()), pale), 0.5) << b;
  // Between the buttons, the page.
  EXPECT_GT(im.share(0.02, 0.45, 0.15, 0.7, [](const std::array<int, 3>& p) { return near(p, 26, 36, 56, 12); }), 0.9);
}

TEST_F(MenuPictures, TheVehiclePageShowsEachVehicleAboveItsButton) {
  const Image im = shoot("menu-vehicles");
  ASSERT_FALSE(im.px.empty());
  EXPECT_GT(im.distinct_colours(), 40u);  // a lit showroom, not a flat page
  const char* names[3] = {"Rikshaw", "Jeep", "Bus"};
  for (const char* n : names) {
    SCOPED_TRACE(n);
    eng::Node& model = at(std::string("Canvas/VehicleSelection/Showroom/") + n + "Model");
    const eng::Material* m = painted(model);
    ASSERT_NE(m, nullptr);
    const eng::Node& body =
        *model.find_child(model.find_child("Model/JeepMesh") ? "Model/JeepMesh" : "Model/Body panels");
    const eng::vec2 s = on_screen(im, body.position() + eng::vec3(0, 0.5f, 0));
    const auto button = box(*at(std::string("Canvas/VehicleSelection/") + n).get<eng::Button>());
    EXPECT_GT(s.x, button[0]) << "the vehicle stands above its button";
    EXPECT_LT(s.x, button[2]);
    EXPECT_LT(s.y, button[1]);
    EXPECT_GT(paint_share(im, s, paint_colours(*m), 0.04, 0.05), 0.25) << "at " << s.x << ", " << s.y;
    EXPECT_GT(share(im, button, kYellow), 0.5);
  }
}

TEST_F(MenuPictures, EachStoreShowsTheShownSchemeInItsPaint) {
  struct Row {
    const char* script;
    const char* page;
    const char* room;
  };
  const Row rows[] = {{"menu-store-rikshaw", "Canvas/StoreManagerRikshaw", "RikshawShowroom"},
                      {"menu-store-jeep", "Canvas/StoreManager", "JeepShowroom"},
                      {"menu-store-bus", "Canvas/StoreManagerBus", "BusShowroom"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.script);
    const Image im = shoot(r.script);
    ASSERT_FALSE(im.px.empty());
    auto& store = *at(r.page).get<frontend::VehicleStore>();
    eng::Node& model = at(std::string(r.room) + "/Scheme " + std::to_string(store.arrayIndex));
    const eng::Material* m = painted(model);
    ASSERT_NE(m, nullptr);
    const std::vector<eng::vec3> paint = paint_colours(*m);
    ASSERT_FALSE(paint.empty());
    // The camera has settled on the shown model: it is in the middle of the picture, in its paint.
    const eng::vec2 s = on_screen(im, model.position() + eng::vec3(0, 0.8f, 0));
    EXPECT_NEAR(s.x, 0.5f, 0.05f);
    EXPECT_NEAR(s.y, 0.5f, 0.15f);
    EXPECT_GT(paint_share(im, s, paint, 0.06, 0.06), 0.3) << "at " << s.x << ", " << s.y;
    // The first scheme's paint, which is not shown, is not what fills the middle.
    const eng::Material* first = painted(at(std::string(r.room) + "/Scheme 0"));
    EXPECT_LT(paint_share(im, s, paint_colours(*first), 0.06, 0.06), 0.15);
    // The rating bars and the play control are drawn.
    EXPECT_GT(share(im,
                    box(*store.specsSlider[0]),
                    [](const std::array<int, 3>& p) { return same_hue(p, 0.95f, 0.45f, 0.25f); }),
              0.2);
    EXPECT_GT(share(im, box(*store.Play), [](const std::array<int, 3>& p) { return same_hue(p, 0.22f, 0.72f, 0.40f); }),
              0.5);
  }
}

TEST_F(MenuPictures, ALevelGridShowsOpenLevelsBrightAndLockedOnesGrey) {
  const Image im = shoot("menu-levels");
  ASSERT_FALSE(im.px.empty());
  const auto grey = [](const std::array<int, 3>& p) {
    return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) < 24 && p[0] > 70 && p[0] < 160;
  };
  for (int i = 0; i < 15; ++i) {
    SCOPED_TRACE("Level " + std::to_string(i));
    const auto b = box(*at("Canvas/level/JeepLevels/Level " + std::to_string(i)).get<eng::Button>());
    if (i < 5) {
      EXPECT_GT(share(im, b, kYellow), 0.5);
    } else {
      EXPECT_GT(share(im, b, grey), 0.5);
      EXPECT_LT(share(im, b, kYellow), 0.05);
    }
  }
}

TEST_F(MenuPictures, TheModePageShowsBothModes) {
  const Image im = shoot("menu-modes");
  ASSERT_FALSE(im.px.empty());
  for (const char* b : {"Free", "TimeBased"})
    EXPECT_GT(share(im, box(*at(std::string("Canvas/ModeSelection/") + b).get<eng::Button>()), kYellow), 0.5) << b;
}

TEST_F(MenuPictures, TheSettingsPageShowsItsRowsAndTheChosenQuality) {
  const Image im = shoot("menu-settings");
  ASSERT_FALSE(im.px.empty());
  const auto green = [](const std::array<int, 3>& p) { return same_hue(p, 0.22f, 0.72f, 0.40f); };
  const auto pale = [](const std::array<int, 3>& p) { return near(p, 219, 227, 240, 12); };
  EXPECT_GT(share(im, box(*at("Canvas/SettingPanel/Quality High").get<eng::Button>()), green), 0.5);
  for (const char* q : {"Quality Low", "Quality Medium"}) {
    const auto b = box(*at(std::string("Canvas/SettingPanel/") + q).get<eng::Button>());
    EXPECT_GT(share(im, b, pale), 0.5) << q;
    EXPECT_LT(share(im, b, green), 0.05) << q;
  }
  // Each switch is drawn with its knob (white) on the right of its label.
  const auto white = [](const std::array<int, 3>& p) { return p[0] > 230 && p[1] > 230 && p[2] > 230; };
  for (const char* t : {"Sound", "Music", "Adverts"}) {
    const auto r = box(*at(std::string("Canvas/SettingPanel/") + t).get<eng::Toggle>());
    EXPECT_GT(im.share(r[0], r[1], r[0] + (r[2] - r[0]) * 0.6, r[3], white), 0.01) << t << ": its label";
    EXPECT_GT(im.share(r[0] + (r[2] - r[0]) * 0.8, r[1], r[2], r[3], white), 0.1) << t << ": its knob";
  }
}

TEST_F(MenuPictures, TheControlsCardCoversThePageWithTheRealBindings) {
  const Image im = shoot("menu-controls");
  ASSERT_FALSE(im.px.empty());
  eng::Node& card = at("Canvas/ControlsCard/Card");
  const auto b = box(*card.find_child("Box")->get<eng::Panel>());
  // An opaque box: the main page's yellow Play button does not show through.
  EXPECT_LT(share(im, box(*at("Canvas/MainMenu/Play").get<eng::Button>()), kYellow), 0.02);
  const auto light = [](const std::array<int, 3>& p) { return p[0] > 150 && p[1] > 150 && p[2] > 150; };
  // Each column of the driving rows has letters in it.
  eng::Node& box_node = *card.find_child("Box");
  for (const char* cell : {"Driving Accelerate keys", "Driving Steer gamepad", "Window Screenshot keys"}) {
    eng::Node* n = box_node.find_child(cell);
    ASSERT_NE(n, nullptr) << cell;
    EXPECT_GT(share(im, box(*n->get<eng::Text>()), light), 0.005) << cell;
  }
  // Between the rows and the close button, only the box.
  EXPECT_LT(im.share(b[0] + 0.02, b[3] - 0.13, b[0] + 0.3, b[3] - 0.12, light), 0.001);
  EXPECT_EQ(box_node.find_child("Driving Accelerate keys")->get<eng::Text>()->text, "Up, W");
  EXPECT_EQ(box_node.find_child("Window Screenshot keys")->get<eng::Text>()->text, "F12");
  EXPECT_GT(share(im, box(*card.find_child("Close")->get<eng::Button>()), kYellow), 0.5);
  EXPECT_GT(b[3] - b[1], 0.7);  // tall enough for every row
  EXPECT_LT(b[3], 1.0);  // and inside the picture
}

}  // namespace
