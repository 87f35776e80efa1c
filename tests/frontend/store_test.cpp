// The store family: the controls after each step, as a table, in each of
// the three stores; scheme refresh and easing; the failure handling.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "engine/device/device.h"
#include "engine/render/model.h"
#include "fixture.h"
#include "state/keys.h"

namespace {

using frontend::VehicleStore;
using menu_fixture::Menu;
namespace k = state::keys;

// The three stores: their page and vehicle type.
struct StoreRow {
  const char* page;
  const char* type_name;
  std::int32_t vehicle;
};
const StoreRow kStores[] = {
    {"Canvas/StoreManagerRikshaw", "StoreManagerRikshaw", 0},
    {"Canvas/StoreManager", "StoreManager", 1},
    {"Canvas/StoreManagerBus", "StoreManagerBus", 2},
};

enum class Want { Hidden, Shown, Same };
constexpr Want H = Want::Hidden, S = Want::Shown, U = Want::Same;

// One step of the table: how the store stands before it, the step, and the
// six controls after it (buy, select, selected, Play, ConfirmBuy, NECMessage).
struct Row {
  const char* after;
  std::int32_t index;  // the shown scheme before the step
  std::int32_t owned_extra;  // a scheme bought beforehand besides scheme 0 (-1: none)
  std::int32_t equipped;  // the equipped-paint key
  std::int32_t cash_offset;  // "Cash" = the shown scheme's price + this
  std::function<void(VehicleStore&, eng::Node& page)> step;
  std::array<Want, 6> want;
};

void reenable(VehicleStore&, eng::Node& page) {
  page.set_active(false);
  page.set_active(true);
}

const Row kTable[] = {
    {"enable, shown scheme owned", 0, -1, 0, 0, reenable, {H, S, U, H, U, U}},
    {"enable, shown scheme not owned", 3, -1, 0, 0, reenable, {U, U, U, H, U, U}},
    {"browse to an owned, equipped scheme",
     1,
     2,
     2,
     0,
     [](VehicleStore& s, eng::Node&) { s.Next(); },
     {H, S, U, U, U, U}},
    {"browse to an owned, other scheme", 1, 2, 0, 0, [](VehicleStore& s, eng::Node&) { s.Next(); }, {H, S, H, H, U, U}},
    {"browse to a scheme not owned", 1, -1, 0, 0, [](VehicleStore& s, eng::Node&) { s.Next(); }, {S, H, H, H, U, U}},
    {"browse back to a scheme not owned",
     3,
     -1,
     0,
     0,
     [](VehicleStore& s, eng::Node&) { s.Previous(); },
     {S, H, H, H, U, U}},
    {"Buy, cash = price", 2, -1, 0, 0, [](VehicleStore& s, eng::Node&) { s.Buy(); }, {U, U, U, U, S, U}},
    {"Buy, cash < price", 2, -1, 0, -1, [](VehicleStore& s, eng::Node&) { s.Buy(); }, {U, U, U, U, U, S}},
    {"Yes", 2, -1, 0, 0, [](VehicleStore& s, eng::Node&) { s.Yes(); }, {H, S, H, U, H, U}},
    {"No", 2, -1, 0, 0, [](VehicleStore& s, eng::Node&) { s.No(); }, {U, U, U, U, H, U}},
    {"OKButton", 2, -1, 0, 0, [](VehicleStore& s, eng::Node&) { s.OKButton(); }, {U, U, U, U, U, H}},
    {"Select, scheme owned", 0, -1, 1, 0, [](VehicleStore& s, eng::Node&) { s.Select(); }, {H, H, S, S, U, U}},
    {"Select, scheme not owned", 3, -1, 0, 0, [](VehicleStore& s, eng::Node&) { s.Select(); }, {H, H, S, U, U, U}},
};

TEST(Store, ControlsAfterEachStepFollowTheTableInEveryStore) {
  for (const StoreRow& st : kStores) {
    for (const Row& row : kTable) {
      // "Unchanged" is only shown to hold when it holds from either state.
      for (bool start_on : {false, true}) {
        SCOPED_TRACE(std::string(st.type_name) + ": " + row.after +
                     (start_on ? ", controls shown before" : ", controls hidden before"));
        Menu m;
        eng::Node& page = m.at(st.page);
        page.set_active(true);
        m.frames(1);
        auto& store = *page.get<VehicleStore>();
        ASSERT_EQ(store.type_name(), st.type_name);
        ASSERT_GE(store.Items, 4);
        if (row.owned_extra >= 0) m.store().write(k::bought_key(st.vehicle, row.owned_extra), 1);
        m.store().write(k::equipped_key(st.vehicle), row.equipped);
        store.arrayIndex = row.index;
        m.store().write(k::kCash, store.scheme(row.index)->Price + row.cash_offset);
        eng::Node* controls[6] = {store.buyButton,
                                  store.selectButton,
                                  store.selectedButton,
                                  &store.Play->node(),
                                  store.ConfirmBuy,
                                  store.NECMessage};
        for (eng::Node* c : controls) c->set_active(start_on);
        row.step(store, page);
        const char* names[6] = {"buyButton", "selectButton", "selectedButton", "Play", "ConfirmBuy", "NECMessage"};
        for (int i = 0; i < 6; ++i) {
          const bool want =
              row.want[static_cast<std::size_t>(i)] == S || (row.want[static_cast<std::size_t>(i)] == U && start_on);
          EXPECT_EQ(controls[i]->active_self(), want) << names[i];
        }
      }
    }
  }
}

// Each store keeps its own keys: buying and equipping in one never touches
// another vehicle type's; the first scheme is owned from the first visit.
TEST(Store, KeysBelongToTheStoresVehicleType) {
  Menu m([](eng::SettingsStore& s, state::Flags&) {
    s.write(k::kFirstPlay, 1);
    s.write(k::kCash, 100000);
  });
  for (const StoreRow& st : kStores) {
    SCOPED_TRACE(st.type_name);
    eng::Node& page = m.at(st.page);
    page.set_active(true);
    auto& store = *page.get<VehicleStore>();
    EXPECT_EQ(m.store().read(k::bought_key(st.vehicle, 0)), 1);
    store.Next();
    store.Buy();
    store.Yes();
    store.Select();
    EXPECT_EQ(m.store().read(k::bought_key(st.vehicle, 1)), 1);
    EXPECT_EQ(m.store().read(k::equipped_key(st.vehicle)), 1);
    page.set_active(false);
  }
  // 100000 less the three second schemes' prices.
  std::int32_t spent = 0;
  for (const StoreRow& st : kStores) spent += m.at(st.page).get<VehicleStore>()->scheme(1)->Price;
  EXPECT_EQ(m.store().read(k::kCash), 100000 - spent);
  for (std::int32_t v = 0; v < 3; ++v)
    for (std::int32_t i = 2; i < 7; ++i) EXPECT_EQ(m.store().read(k::bought_key(v, i)), 0) << v << " " << i;
}

// Browsing at the ends: the browse controls follow the index; Next at the
// last scheme still clicks and logs, and moves nothing.
TEST(Store, BrowseControlsAtTheEnds) {
  Menu m;
  eng::Node& page = m.at("Canvas/StoreManager");
  page.set_active(true);
  auto& store = *page.get<frontend::StoreManager>();
  EXPECT_FALSE(store.previousButton->active_self());
  EXPECT_TRUE(store.nextButton->active_self());
  for (int i = 0; i < store.Items + 2; ++i) store.Next();
  EXPECT_EQ(store.arrayIndex, store.Items - 1);
  EXPECT_FALSE(store.nextButton->active_self());
  EXPECT_TRUE(store.previousButton->active_self());
  EXPECT_EQ(Menu::log_count("Next"), store.Items + 2);
  // One scheme only: both browse controls hide.
  store.ModelSpecs.resize(1);
  store.Items = 1;
  store.arrayIndex = 0;
  reenable(store, page);
  EXPECT_FALSE(store.nextButton->active_self());
  EXPECT_FALSE(store.previousButton->active_self());
}

// The bars ease toward the shown scheme's ratings (kept within 0..1), and the
// camera settles 15 units behind it along its own forward, raised by the offset.
TEST(Store, BarsAndCameraEaseTowardTheShownScheme) {
  Menu m;
  eng::Node& page = m.at("Canvas/StoreManagerBus");
  page.set_active(true);
  auto& store = *page.get<frontend::StoreManagerBus>();
  store.ModelSpecs[2].EngineRPM = 150;  // above the scale: a full bar
  store.ModelSpecs[2].Speed = -20;  // below: empty
  store.ModelSpecs[2].Stability = 40;
  store.Next();
  store.Next();
  eng::Node& cam = store.StoreCamera->node();
  const eng::vec3 fwd = cam.forward();
  const float before = store.specsSlider[2]->fill();
  m.frames(1);
  // One frame of 1/60 s: a sixtieth of the way for the bars, a twelfth for the camera.
  EXPECT_NEAR(store.specsSlider[2]->fill(), before + (0.4f - before) / 60.0f, 1e-4f);
  m.frames(600);
  EXPECT_NEAR(store.specsSlider[0]->fill(), 1.0f, 1e-3f);
  EXPECT_NEAR(store.specsSlider[1]->fill(), 0.0f, 1e-3f);
  EXPECT_NEAR(store.specsSlider[2]->fill(), 0.4f, 1e-3f);
  const eng::vec3 want = store.ModelSpecs[2].itemPos - 15.0f * fwd + store.cameraOffset;
  EXPECT_NEAR(cam.position().x, want.x, 1e-3f);
  EXPECT_NEAR(cam.position().y, want.y, 1e-3f);
  EXPECT_NEAR(cam.position().z, want.z, 1e-3f);
  // Its orientation is left as it was.
  EXPECT_NEAR(cam.forward().z, fwd.z, 1e-6f);
  EXPECT_FLOAT_EQ(VehicleStore::lerp01(0, 10, 3), 10);
  EXPECT_FLOAT_EQ(VehicleStore::lerp01(0, 10, -1), 0);
}

// The showroom stands every scheme of the store at its itemPos, in the paint
// the drive paints that vehicle with.
TEST(Store, ShowroomModelsStandAtTheirSchemesInTheirPaints) {
  Menu m;
  const char* rooms[3] = {"RikshawShowroom", "JeepShowroom", "BusShowroom"};
  for (const StoreRow& st : kStores) {
    SCOPED_TRACE(st.type_name);
    auto& store = *m.at(st.page).get<VehicleStore>();
    std::vector<const eng::Material*> paints;
    for (std::int32_t i = 0; i < store.Items; ++i) {
      eng::Node& model = m.at(std::string(rooms[st.vehicle]) + "/Scheme " + std::to_string(i));
      const eng::vec3 p = model.position(), want = store.scheme(i)->itemPos;
      EXPECT_NEAR(glm::length(p - want), 0.0f, 1e-4f) << i;
      // The painted material: the jeep's fourth body slot, the others' body panels.
      const eng::Material* mat = nullptr;
      if (st.vehicle == 1) {
        mat = model.find_child("Model/JeepMesh")->get<eng::MeshRenderer>()->shared_material(3);
      } else {
        mat = model.find_child("Model/Body panels")->get<eng::MeshRenderer>()->shared_material(0);
      }
      ASSERT_NE(mat, nullptr);
      paints.push_back(mat);
    }
    // Every scheme looks different from the one before it.
    for (std::size_t i = 1; i < paints.size(); ++i) {
      const bool differ = st.vehicle == 1 ? paints[i]->color != paints[i - 1]->color
                                          : paints[i]->main_texture->rgba != paints[i - 1]->main_texture->rgba;
      EXPECT_TRUE(differ) << i;
    }
  }
}

// A missing reference stops the operation at the step that needs it and
// says which operation and field; the steps before it stay done.
TEST(Store, AMissingReferenceStopsTheStepThatNeedsIt) {
  Menu m([](eng::SettingsStore& s, state::Flags&) {
    s.write(k::kFirstPlay, 1);
    s.write(k::kCash, 5000);
  });
  eng::Node& page = m.at("Canvas/StoreManager");
  auto& store = *page.get<VehicleStore>();
  page.set_active(true);
  store.Next();
  eng::Node* confirm = store.ConfirmBuy;
  store.PriceText = nullptr;
  store.Yes();  // stops at showing the price: nothing bought
  EXPECT_EQ(Menu::log_count("StoreManager on \"StoreManager\": Yes: PriceText is not set"), 1);
  EXPECT_EQ(m.store().read(k::bought_key(1, 1)), 0);
  EXPECT_EQ(m.store().read(k::kCash), 5000);
  // Without a click source every operation stops at its click.
  store.BtnClickSound = nullptr;
  store.ConfirmBuy = confirm;
  confirm->set_active(true);
  store.No();
  EXPECT_TRUE(confirm->active_self());
  EXPECT_EQ(Menu::log_count("No: BtnClickSound is not set"), 1);
  // adReward has no click: the cash comes before the missing text stops it.
  store.totalCashText = nullptr;
  store.adReward();
  EXPECT_EQ(m.store().read(k::kCash), 6000);
  EXPECT_TRUE(store.videoButton->active_self());
  // A missing bar stops the easing; reported once, not every frame.
  store.specsSlider[1] = nullptr;
  m.frames(5);
  EXPECT_EQ(Menu::log_count("easing: specsSlider[1] is not set"), 1);
}

}  // namespace
