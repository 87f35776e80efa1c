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
#include "engine/ui/ui_layout.h"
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

// The pages in a 4:3 and a 21:9 window: every widget shown lies inside the
// picture, and the page's main buttons are drawn where their anchors put them.
TEST_F(MenuPictures, ThePagesHoldInFourThreeAndTwentyOneNineWindows) {
  struct Row {
    const char* script;
    const char* button;  // a main button of the page
    eng::vec3 colour;  // its colour
  };
  const eng::vec3 yellow{0.95f, 0.70f, 0.12f}, green{0.22f, 0.72f, 0.40f};
  const Row rows[] = {{"menu-main", "Canvas/MainMenu/Play", yellow},
                      {"menu-vehicles", "Canvas/VehicleSelection/Jeep", yellow},
                      {"menu-store-jeep", "Canvas/StoreManager/Play", green},  // green: the paint shown is owned
                      {"menu-levels", "Canvas/level/JeepLevels/Level 0", yellow},
                      {"menu-modes", "Canvas/ModeSelection/Free", yellow}};
  for (const auto& [w, h] : {std::pair{1024, 768}, std::pair{2560, 1080}})
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(r.script) + " " + std::to_string(w) + "x" + std::to_string(h));
      const Image im = shoot_sized(r.script, w, h);
      ASSERT_FALSE(im.px.empty());
      const eng::vec2 canvas(static_cast<float>(w), static_cast<float>(h));
      for (const eng::UiItem& it : eng::collect_widgets(*rt().scene(), canvas)) {
        const eng::vec4 b = it.rect;
        // Full-page backgrounds and the main page's road may reach past the
        // edges; nothing else does.
        if (b.z - b.x >= canvas.x - 1 && b.w - b.y >= canvas.y - 1) continue;
        if (it.widget->node().path().find("/Road/") != std::string::npos) continue;
        EXPECT_TRUE(b.x >= -0.5f && b.y >= -0.5f && b.z <= canvas.x + 0.5f && b.w <= canvas.y + 0.5f)
            << it.widget->node().path() << " at " << b.x << "," << b.y << " - " << b.z << "," << b.w;
      }
      const auto fb = fraction_box(*at(r.button).get<eng::Button>(), im);
      EXPECT_GT(im.share(fb[0],
                         fb[1],
                         fb[2],
                         fb[3],
                         [&](const std::array<int, 3>& p) { return same_hue(p, r.colour.r, r.colour.g, r.colour.b); }),
                0.5)
          << r.button;
    }
}
