// The paint equipped in a store is the paint the next drive shows, and the
// store sells exactly the paints the drive paints each vehicle with.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "driving/game_manager.h"
#include "engine/core/log.h"
#include "engine/render/model.h"
#include "fixture.h"
#include "scenario/runner.h"
#include "scenes/gameplay_content.h"
#include "scenes/menu/menu_content.h"
#include "state/keys.h"

namespace {

namespace k = state::keys;

// Plays the road through the real menu: store `vehicle`, equip scheme `paint`
// (bought with enough cash), its first level, a free drive.
std::string road(int vehicle, int paint) {
  const char* buttons[3] = {"Rikshaw", "Jeep", "Bus"};
  const char* pages[3] = {"StoreManagerRikshaw", "StoreManager", "StoreManagerBus"};
  const char* grids[3] = {"AutoLevels", "JeepLevels", "BusLevels"};
  std::ostringstream s;
  s << "settings fresh\nsetting \"First Play\" 1\nsetting Cash 100000\nload MainMenu\nframes 1\nclick Play\nclick "
    << buttons[vehicle] << "\nframes 1\n";
  for (int i = 0; i < paint; ++i) s << "click nextButton\n";
  if (paint > 0) s << "click buyButton\nclick Yes\n";
  s << "click selectButton\nclick Canvas/" << pages[vehicle] << "/Play\nframes 1\nclick \"Canvas/level/"
    << grids[vehicle] << "/Level 0\"\nclick Free\nuntil scene GamePlay timeout 10\nframes 2\n";
  return s.str();
}

TEST(Road, TheEquippedPaintReachesTheDrive) {
  const scenes::content::GameContent& data = scenes::content::game_content();
  for (int vehicle = 0; vehicle < 3; ++vehicle)
    for (int paint : {0, 4}) {
      SCOPED_TRACE("vehicle " + std::to_string(vehicle) + ", paint " + std::to_string(paint));
      std::ostringstream out;
      scenario::Options opts;
      opts.adverts = false;
      scenario::Runner runner(std::move(opts), out, out);
      ASSERT_EQ(runner.run(road(vehicle, paint), "road").exit_code, 0) << out.str();
      eng::Runtime& rt = runner.host().runtime();
      EXPECT_EQ(rt.store().read(k::equipped_key(vehicle)), paint);
      eng::Node* gm_node = rt.find("GameManager");
      ASSERT_NE(gm_node, nullptr);
      const auto& gm = *gm_node->get<driving::gameManager>();
      const auto& vd = data.vehicles[static_cast<std::size_t>(vehicle)];
      if (vehicle == 1) {
        // The jeep's own copy of its body slot carries the colour.
        EXPECT_EQ(gm.JeepMesh->materials()[3]->color, vd.colors[static_cast<std::size_t>(paint)]);
      } else {
        const eng::Material* body = vehicle == 0 ? gm.rikshawMaterial : gm.bussMaterials;
        ASSERT_NE(body, nullptr);
        const auto& want = vehicle == 0 ? gm.RikshawTexture : gm.BusTexture;
        EXPECT_EQ(body->main_texture, want[static_cast<std::size_t>(paint)]);
      }
    }
}

// One list of paints: every paint of the drive is on sale in its store, with
// the price and ratings of the content, and nothing else is.
TEST(Road, TheStoresSellTheDrivesPaints) {
  const scenes::content::GameContent& data = scenes::content::game_content();
  menu_fixture::Menu m;
  const char* pages[3] = {"Canvas/StoreManagerRikshaw", "Canvas/StoreManager", "Canvas/StoreManagerBus"};
  for (std::size_t v = 0; v < 3; ++v) {
    SCOPED_TRACE(pages[v]);
    const auto& vd = data.vehicles[v];
    auto& store = *m.at(pages[v]).get<frontend::VehicleStore>();
    ASSERT_EQ(static_cast<std::size_t>(store.Items), vd.paint_count());
    ASSERT_EQ(store.scheme_count(), vd.paint_count());
    for (std::size_t i = 0; i < vd.paint_count(); ++i) {
      const frontend::SchemeRecord& r = *store.scheme(static_cast<std::int32_t>(i));
      EXPECT_EQ(r.Price, vd.offers[i].price);
      EXPECT_EQ(r.EngineRPM, vd.offers[i].ratings[0]);
      EXPECT_EQ(r.Brakes, vd.offers[i].ratings[3]);
    }
    EXPECT_EQ(store.scheme(0)->Price, 0) << "the first paint is always owned: it costs nothing";
  }
}

// Malformed menu content names the file and the item; the game's own file loads.
TEST(MenuContent, MalformedFilesAreReportedByFileAndItem) {
  EXPECT_NO_THROW(scenes::menu::load_menu_content(std::filesystem::path(PARKING_CONTENT_DIR) / "menu.json"));
  struct Row {
    const char* json;
    const char* says;
  };
  const Row rows[] = {
      {R"({"title": ""})", "menu.json: title: expected a non-empty text"},
      {R"({"titel": "x"})", "menu.json: unknown key 'titel'"},
      {R"({"vehicle_labels": ["a", "b"]})", "menu.json: vehicle_labels: expected 3 entries, one per vehicle type"},
      {R"({"showroom": {"spacing": [1, -2, 3]}})", "menu.json: showroom.spacing 2: expected a positive number"},
      {R"({"showroom": {"camera_fov": [40, 40, 400]}})",
       "menu.json: showroom.camera_fov 3: expected degrees from 10 to 120"},
      {R"({"modes": {"Free": 3}})", "menu.json: modes.Free: expected a non-empty text"},
      {"{", "menu.json: not valid JSON"},
  };
  const auto file =
      std::filesystem::temp_directory_path() / ("parking-menu-" + std::to_string(::getpid())) / "menu.json";
  std::filesystem::create_directories(file.parent_path());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.json);
    std::ofstream(file) << r.json;
    try {
      scenes::menu::load_menu_content(file);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(r.says), std::string::npos) << e.what();
    }
  }
  std::filesystem::remove_all(file.parent_path());
}

}  // namespace
