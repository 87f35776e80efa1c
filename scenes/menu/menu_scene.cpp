// The menu scene "MainMenu" (see menu_scene.h): pages, level grids, the three
// paint stores with their showrooms, the menu's music and adverts, wired to
// menuController, LevelManager and the store family.
//
// Every button is named after the operation it triggers, or after what it
// picks where several buttons share one operation (Rikshaw, Jeep, Bus; Free,
// TimeBased; Level i); every object a component field points at is named
// after that field.
#include "scenes/menu/menu_scene.h"

#include <array>
#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "driving/audio_controllers.h"
#include "engine/audio/music.h"
#include "engine/core/runtime.h"
#include "engine/render/model.h"
#include "engine/render/primitives.h"
#include "engine/ui/focus.h"
#include "frontend/level_manager.h"
#include "frontend/menu_controller.h"
#include "frontend/store_manager.h"
#include "kit/adverts/adverts.h"
#include "kit/loading/loading_screen.h"
#include "scenes/art/music.h"
#include "scenes/art/textures.h"
#include "scenes/common/controls_card.h"
#include "scenes/common/ui_build.h"
#include "scenes/controls_sheet.h"
#include "scenes/gameplay.h"
#include "scenes/gameplay_content.h"
#include "scenes/menu/menu_content.h"
#include "state/adverts.h"
#include "state/flags.h"
#include "state/keys.h"

namespace scenes {

namespace {

using namespace scenes::ui;
using eng::vec3;
namespace prim = eng::prim;

const vec4 kNavColor{0.28f, 0.52f, 0.86f, 1.0f};  // back and browse controls
const vec4 kQuietColor{0.86f, 0.89f, 0.94f, 1.0f};  // secondary choices
const vec4 kGoColor{0.22f, 0.72f, 0.40f, 1.0f};  // leading on: select, play, yes
const vec4 kLabelColor{0.80f, 0.85f, 0.92f, 1.0f};

// Where each store's showroom stands: far apart, so one never shows in another.
constexpr float kShowroomSpacing = 400.0f;
// Types 0, 1 and 2 start at x = 400, 800 and 1200, which leaves the area around 0 to the vehicle
// page's showroom. The gap between two origins is more than the 300 that showroom_camera sets as
// far_clip.
vec3 showroom_origin(int type) { return {kShowroomSpacing * static_cast<float>(type + 1), 0, 0}; }

// The store classes' names, by vehicle type, as their objects are named.
constexpr const char* kStoreNames[3] = {"StoreManagerRikshaw", "StoreManager", "StoreManagerBus"};
constexpr const char* kShowroomNames[3] = {"RikshawShowroom", "JeepShowroom", "BusShowroom"};
// Indexed by vehicle type: 0 auto-rickshaw, 1 jeep, 2 bus. These names and the button names below
// also appear inside the focus paths at the end of build_main_menu, such as
// "level/AutoLevels/Level 0", so a rename has to be made in both places.
constexpr const char* kGridNames[3] = {"AutoLevels", "JeepLevels", "BusLevels"};
constexpr const char* kVehicleButtons[3] = {"Rikshaw", "Jeep", "Bus"};

// The button's node goes by the name of op unless the caller renames it. build_main_menu finds
// several buttons by that name ("ConfirmBuy/Yes", "BackFromStore"), so renaming an operation means
// changing the paths there too.
eng::Button& go_button(eng::Node& parent,
                       eng::Component& target,
                       const std::string& op,
                       const std::string& label,
                       vec2 anchor,
                       vec2 size,
                       vec2 offset,
                       vec4 color,
                       eng::Arg arg = {}) {
  auto& b = bound_button(parent, target, op, label, anchor, size, offset, std::move(arg));
  b.color = color;
  return b;
}

eng::Toggle& toggle(eng::Node& parent,
                    const std::string& name,
                    const std::string& label,
                    vec2 offset,
                    eng::Component& target,
                    const std::string& op) {
  auto& t = parent.add_child(name).add<eng::Toggle>();
  place(t, {0.5f, 0.5f}, {440, 72}, offset);
  t.label = label;
  t.color = kWhite;
  t.on_change.push_back({&target, op, {}});
  return t;
}

eng::Node& page(eng::Node& canvas, const std::string& name, bool active) {
  return full_panel(canvas, name, kPageColor, 0, active);
}

// A band across the top of a page with its title.
void header(eng::Node& parent, const std::string& title) {
  // The x anchors 0 and 1 stretch the band over the full width of its parent, while the y anchors
  // are both 0, so the offsets alone give the height of 100. The title's y of 50 is the middle of
  // that.
  auto& band = parent.add_child("Header").add<eng::Panel>();
  band.rect.anchor_min = {0, 0};
  band.rect.anchor_max = {1, 0};
  band.rect.offset_min = {0, 0};
  band.rect.offset_max = {0, 100};
  band.color = kPanelColor;
  band.corner_radius = 0;
  text(parent, "Title", title, 44, {0.5f, 0}, {800, 70}, {0, 50}).bold = true;
}

eng::Button& back_button(eng::Node& parent, eng::Component& target, const std::string& op) {
  return go_button(parent, target, op, "Back", {0, 0}, {150, 60}, {100, 50}, kNavColor);
}

// A road across the lower part of the main page, for the look.
void road_band(eng::Node& parent) {
  auto& road = parent.add_child("Road").add<eng::Panel>();
  road.rect.anchor_min = {0, 0.80f};
  road.rect.anchor_max = {1, 0.92f};
  road.rect.offset_min = road.rect.offset_max = vec2(0);
  road.color = {0.16f, 0.17f, 0.19f, 1};
  road.corner_radius = 0;
  // The road stretches with the page, but the dashes have fixed places counted from its left edge:
  // 70, 220 and so on up to 70 + 150 * 8 = 1270.
  for (int i = 0; i < 9; ++i) {
    auto& dash = road.node().add_child("Dash " + std::to_string(i)).add<eng::Panel>();
    place(dash, {0, 0.5f}, {70, 8}, {70.0f + 150.0f * static_cast<float>(i), 0});
    dash.color = {0.95f, 0.80f, 0.20f, 1};
    dash.corner_radius = 2;
  }
}

// --------------------------------------------------------------- 3D

void add_light_and_look(eng::Scene& s) {
  auto& sun = s.create("Sun");
  auto& env = sun.add<eng::Environment>();
  env.sky_top = {0.10f, 0.14f, 0.24f, 1};
  env.sky_horizon = {0.30f, 0.36f, 0.48f, 1};
  // Copied from the horizon colour, so sky_horizon must be set before this line. With the two
  // equal, the far floor fades into the sky instead of standing out against it.
  env.fog_color = env.sky_horizon;
  env.fog_start = 60;
  env.fog_end = 160;
  env.ambient = {0.45f, 0.47f, 0.52f, 1};
  sun.set_local_euler({45, -35, 0});
  auto& light = sun.add<eng::Light>();
  light.kind = eng::Light::Kind::Directional;
  light.shadows = true;
}

// A floor with a podium under each stand.
void showroom_floor(eng::Node& parent, const vec3& centre, float length) {
  // The box is 0.1 thick and sunk by half of that, so its top lies at the height of centre. The
  // extra 60 of length leaves 30 beyond the first and the last stand.
  auto& floor = parent.add_child("Floor");
  floor.set_local_position(centre + vec3(0, -0.05f, 0));
  eng::add_mesh_renderer(
      floor,
      prim::box({length + 60, 0.1f, 80}),
      eng::make_material("showroom floor",
                         {1, 1, 1, 1},
                         art::checker_on_first_use({0.20f, 0.22f, 0.26f, 1}, {0.25f, 0.27f, 0.31f, 1}, 64, 8)));
}

void podium(eng::Node& parent, const std::string& name, const vec3& at, float radius) {
  auto& p = parent.add_child(name);
  // Raised by half its height of 0.12, so it rests on the floor with its top at 0.12. The same
  // 0.12f is added wherever a vehicle or an itemPos is placed, and these numbers have to change
  // together.
  p.set_local_position(at + vec3(0, 0.06f, 0));
  eng::add_mesh_renderer(p, prim::cylinder(radius, 0.12f, 40), eng::make_material("podium", {0.55f, 0.58f, 0.64f, 1}));
}

// Half the diagonal of the footprint plus a margin of 0.4, so a vehicle centred on the podium
// stays within its edge whichever way it is turned. A footprint of 3 by 4 gives 2.5 + 0.4 = 2.9.
float vehicle_radius(const content::VehicleSpec& v) {
  return 0.5f * std::sqrt(v.width * v.width + v.length * v.length) + 0.4f;
}

// Sets what the showroom cameras share. The place and the field of view are left to the caller,
// and the vehicle page also replaces the angles taken from the menu file.
eng::Camera& showroom_camera(eng::Node& parent, const std::string& name, const menu::MenuContent& mc) {
  auto& n = parent.add_child(name);
  n.set_local_euler({mc.camera_pitch, mc.camera_yaw, 0});
  auto& cam = n.add<eng::Camera>();
  cam.depth = 1;  // over the main camera while its page shows
  cam.clear_color = {0.10f, 0.14f, 0.24f, 1};
  cam.far_clip = 300;
  return cam;
}

// The vehicle page's three vehicles, one above each vehicle button.
void vehicle_page_showroom(eng::Node& page, const content::GameContent& data, const menu::MenuContent& mc) {
  // A child of the page, so it shows and hides together with it. The stores' showrooms are roots
  // of the scene instead, and menuController is given each of them next to its page.
  auto& room = page.add_child("Showroom");
  auto& cam = showroom_camera(room, "VehicleCamera", mc);
  cam.fov_degrees = 60;
  // Overrides the pitch and yaw from the menu file, because the depths and screen places below are
  // chosen for this one fixed view.
  cam.node().set_local_euler({10, 0, 0});
  cam.node().set_local_position({0, 3.2f, -2});
  showroom_floor(room, {0, 0, 20}, 60);
  // Screen x of the buttons (fractions), and how far each vehicle stands
  // from the camera so that it fills its third of the page.
  const float screen_x[3] = {0.21f, 0.5f, 0.77f};
  const float depth[3] = {9.0f, 11.0f, 21.0f};
  const float heading[3] = {125, 145, 242};
  // Half the width of the view at a distance of 1, taking the field of view as vertical and the
  // page as 16:9: tan(30 degrees) = 0.577, times 16 / 9, is about 1.026. On another aspect ratio
  // the vehicles would no longer line up with their buttons.
  const float tan_half_w = std::tan(0.5f * cam.fov_degrees * 3.14159265f / 180.0f) * 16.0f / 9.0f;
  for (int t = 0; t < 3; ++t) {
    const auto ti = static_cast<std::size_t>(t);
    // Turns a screen fraction into a sideways place at the vehicle's depth. The middle, 0.5, gives
    // 0; the bus at 0.77 and depth 21 gives 0.27 * 2 * 21 * 1.026, about 11.6. A vehicle moved
    // further away therefore needs a larger x to stay above its button.
    const float x = (screen_x[ti] - 0.5f) * 2.0f * depth[ti] * tan_half_w;
    // The -2 is the camera's own z, so that depth counts from the camera; moving the camera means
    // changing it here as well.
    const vec3 at{x, 0, -2 + depth[ti]};
    podium(room, std::string("Podium ") + kVehicleButtons[ti], at, vehicle_radius(data.vehicles[ti]));
    auto& car =
        gameplay::build_showroom_vehicle(room, std::string(kVehicleButtons[ti]) + "Model", t, data.vehicles[ti], 0);
    // The vehicle's origin lies above the foot of its wheels, so placing it at the podium's
    // position alone would sink it. spawn_height lifts it onto its wheels and 0.12 onto the
    // podium's top.
    car.set_local_position(at + vec3(0, gameplay::spawn_height(data.vehicles[ti].tuning) + 0.12f, 0));
    car.set_local_euler({0, heading[ti], 0});
  }
}

// --------------------------------------------------------------- stores

// Shows the name of the paint a store shows (the store itself shows only its price).
class SchemeCaption : public eng::Component {
 public:
  // This pointer and label are set by build_store and not owned here; while either is null,
  // on_update does nothing.
  const frontend::VehicleStore* store = nullptr;
  std::vector<std::string> names;
  eng::Text* label = nullptr;
  // Reads the store's index on each update instead of being told of a change, so the name follows
  // the browsing without the store knowing about the caption. An index below 0 or past the last
  // name blanks the label.
  void on_update() override {
    if (!store || !label) return;
    const auto i = static_cast<std::size_t>(store->arrayIndex);
    label->text = store->arrayIndex >= 0 && i < names.size() ? names[i] : std::string();
  }
};

// Non-owning pointers to what build_store made. They stay null when the vehicles' content could
// not be loaded and no store was built, which is why build_main_menu tests them before use.
struct StoreParts {
  frontend::VehicleStore* store = nullptr;
  eng::Node* showroom = nullptr;
  eng::Node* page = nullptr;
};

frontend::VehicleStore& add_store_component(
    eng::Node& page, int type, const content::VehicleSpec& v, const vec3& origin, float spacing) {
  // Generic because each of the three store classes has its own ModelSpecs: the record type is
  // read off the vector itself, and the caller gets back just the shared VehicleStore base.
  auto fill = [&](auto& store) -> frontend::VehicleStore& {
    using Record = typename std::decay_t<decltype(store.ModelSpecs)>::value_type;
    // Stops at the shorter of the two lists, so each record has both a price and a paint behind
    // it: six offers for four paints give four records.
    for (std::size_t i = 0; i < v.offers.size() && i < v.paint_count(); ++i) {
      Record r;
      // These four lines fix the order of the ratings in the content: engine, speed, stability,
      // brakes.
      r.EngineRPM = v.offers[i].ratings[0];
      r.Speed = v.offers[i].ratings[1];
      r.Stability = v.offers[i].ratings[2];
      r.Brakes = v.offers[i].ratings[3];
      r.Price = v.offers[i].price;
      // Must agree with where build_store stands scheme i, since the store's camera is placed from
      // itemPos and not from the model. For the jeep, with its origin at 800 and a spacing of 7,
      // scheme 2 is at x = 814 in both.
      r.itemPos = origin + vec3(spacing * static_cast<float>(i), gameplay::spawn_height(v.tuning) + 0.12f, 0);
      store.ModelSpecs.push_back(r);
    }
    store.Items = static_cast<std::int32_t>(store.ModelSpecs.size());
    return store;
  };
  if (type == 0) return fill(page.add<frontend::StoreManagerRikshaw>());
  if (type == 1) return fill(page.add<frontend::StoreManager>());
  return fill(page.add<frontend::StoreManagerBus>());
}

// Builds the two halves of a store: the showroom as a root of the scene, and the page with its
// controls under the canvas. Both start hidden, and menuController receives them as a pair. The
// store component is created early because nearly everything after it is either bound to its
// operations or stored in its fields.
StoreParts build_store(eng::Scene& s,
                       eng::Node& canvas,
                       int type,
                       const content::VehicleSpec& v,
                       const menu::MenuContent& mc,
                       frontend::menuController& menu,
                       kit::Adverts& ads,
                       kit::LoadingScreen* loading) {
  const auto ti = static_cast<std::size_t>(type);
  const vec3 origin = showroom_origin(type);
  const float spacing = mc.spacing[ti];
  StoreParts out;

  // The showroom: every scheme on its podium, and the camera.
  auto& room = s.create(kShowroomNames[ti]);
  room.set_active(false);
  out.showroom = &room;
  // Schemes have one gap fewer than their number: four of them 7 apart span 21. The test keeps a
  // vehicle without paints at length 0 instead of subtracting from a count of zero.
  const float length = spacing * static_cast<float>(v.paint_count() > 0 ? v.paint_count() - 1 : 0);
  showroom_floor(room, origin + vec3(length * 0.5f, 0, 0), length);

  // The page, carrying the store.
  auto& pg = canvas.add_child(kStoreNames[ti]);
  pg.set_active(false);
  out.page = &pg;
  frontend::VehicleStore& store = add_store_component(pg, type, v, origin, spacing);
  out.store = &store;
  for (std::size_t i = 0; i < v.paint_count(); ++i) {
    const vec3 at = origin + vec3(spacing * static_cast<float>(i), 0, 0);
    podium(room, "Podium " + std::to_string(i), at, vehicle_radius(v));
    auto& car = gameplay::build_showroom_vehicle(room, "Scheme " + std::to_string(i), type, v, i);
    car.set_local_position(at + vec3(0, gameplay::spawn_height(v.tuning) + 0.12f, 0));
    car.set_local_euler({0, mc.heading, 0});
  }
  eng::Camera& cam = showroom_camera(room, "StoreCamera", mc);
  cam.fov_degrees = mc.camera_fov[ti];  // the shown model fills the middle of the page from the store's distance
  // The camera's angles must be set by now, because the starting place below is found by backing
  // away from the first itemPos along forward(). If scheme(0) gives null, the camera stays where
  // it was created.
  store.StoreCamera = &cam;
  // It starts settled on the first scheme.
  if (const frontend::SchemeRecord* first = store.scheme(0))
    cam.node().set_position(first->itemPos - frontend::VehicleStore::kCameraDistance * cam.node().forward() +
                            store.cameraOffset);

  header(pg, mc.store_titles[ti]);
  // Leaving the page is an operation of the menu, as is Play further down; browsing, buying and
  // selecting go to the store.
  back_button(pg, menu, "BackFromStore");
  text(pg, "CashLabel", "Cash", 24, {1, 0}, {200, 40}, {-250, 50}).color = kLabelColor;
  auto& cash = text(pg, "totalCashText", "", 36, {1, 0}, {200, 50}, {-110, 50});
  cash.bold = true;
  cash.align = eng::Text::Align::Left;
  cash.color = {1.0f, 0.85f, 0.25f, 1};
  store.totalCashText = &cash;

  // The ratings, on the left.
  auto& ratings = pg.add_child("specsSlider").add<eng::Panel>();
  place(ratings, {0, 0.5f}, {300, 250}, {175, -10});
  ratings.color = kPanelColor;
  text(ratings.node(), "Title", "Ratings", 28, {0.5f, 0}, {260, 40}, {0, 30}).bold = true;
  // specsSlider receives the bars in this order, which is that of the first three ratings in a
  // record. Brakes is stored in the records but has no bar here.
  const char* bar_names[3] = {"EngineRPM", "Speed", "Stability"};
  const char* bar_labels[3] = {"Engine", "Speed", "Stability"};
  const vec4 bar_colors[3] = {{0.95f, 0.45f, 0.25f, 1}, {0.30f, 0.70f, 0.95f, 1}, {0.40f, 0.85f, 0.45f, 1}};
  for (int b = 0; b < 3; ++b) {
    const float y = 80.0f + 55.0f * static_cast<float>(b);
    auto& lbl =
        text(ratings.node(), std::string(bar_labels[b]) + "Label", bar_labels[b], 20, {0, 0}, {110, 30}, {70, y});
    lbl.align = eng::Text::Align::Left;
    lbl.color = kLabelColor;
    auto& track = ratings.node().add_child(std::string(bar_names[b]) + "Track").add<eng::Panel>();
    place(track, {0, 0}, {150, 18}, {205, y});
    track.color = {0.22f, 0.25f, 0.32f, 1};
    track.corner_radius = 6;
    // Has the same place and size as its track and is added after it, so the track shows as the
    // unfilled rest of the bar. It starts empty.
    auto& bar = ratings.node().add_child(bar_names[b]).add<eng::FillImage>();
    place(bar, {0, 0}, {150, 18}, {205, y});
    bar.color = bar_colors[b];
    bar.set_fill(0);
    store.specsSlider.push_back(&bar);
  }

  // Browsing.
  store.previousButton = &go_button(pg, store, "Previous", "<", {0, 0.5f}, {80, 110}, {390, -10}, kNavColor).node();
  // Only the node's name changes, to that of the field holding it; the button still triggers
  // Previous.
  store.previousButton->set_name("previousButton");
  store.nextButton = &go_button(pg, store, "Next", ">", {1, 0.5f}, {80, 110}, {-70, -10}, kNavColor).node();
  store.nextButton->set_name("nextButton");

  // The price, the marker and the controls along the bottom.
  auto& price_box = pg.add_child("PriceBox").add<eng::Panel>();
  place(price_box, {0.5f, 1}, {300, 64}, {0, -170});
  price_box.color = kPanelColor;
  text(price_box.node(), "PriceLabel", "Price", 22, {0, 0.5f}, {100, 40}, {60, 0}).color = kLabelColor;
  auto& price = text(price_box.node(), "PriceText", "", 34, {0, 0.5f}, {160, 50}, {190, 0});
  price.bold = true;
  price.color = {1.0f, 0.85f, 0.25f, 1};
  store.PriceText = &price;

  auto& selected = pg.add_child("selectedButton").add<eng::Panel>();
  place(selected, {1, 0}, {220, 46}, {-140, 140});
  selected.color = {0.22f, 0.72f, 0.40f, 0.95f};
  text(selected.node(), "Label", "Equipped", 26, {0.5f, 0.5f}, {200, 40}).bold = true;

  // The shown paint's name, above the price.
  auto& caption = pg.add<SchemeCaption>();
  caption.store = &store;
  // One name per paint, in paint order, so that the store's arrayIndex can look up the name
  // directly.
  for (std::size_t i = 0; i < v.paint_count(); ++i) caption.names.push_back(v.paint_name(i));
  caption.label = &text(pg, "SchemeName", "", 30, {0.5f, 1}, {600, 44}, {0, -230});
  caption.label->bold = true;
  selected.node().set_active(false);
  store.selectedButton = &selected.node();

  // Replaces the operation's name on the node with that of the store's field. The focus lists in
  // build_main_menu look for "buyButton" and "selectButton", so those lookups depend on this
  // renaming.
  auto named = [](eng::Button& b, const char* name) -> eng::Node& {
    b.node().set_name(name);
    return b.node();
  };
  store.buyButton =
      &named(go_button(pg, store, "Buy", "Buy", {0.5f, 1}, {240, 76}, {-140, -80}, kButtonColor), "buyButton");
  // Buy and Select occupy exactly the same place, so no more than one of them should be active at
  // a time; the page starts with Select.
  store.buyButton->set_active(false);
  store.selectButton =
      &named(go_button(pg, store, "Select", "Select", {0.5f, 1}, {240, 76}, {-140, -80}, kQuietColor), "selectButton");
  auto& play = go_button(pg, menu, "StoreToLevelSelection", "Play", {0.5f, 1}, {240, 76}, {140, -80}, kGoColor);
  play.node().set_name("Play");
  store.Play = &play;

  auto& video = go_button(pg, store, "WatchVideo", "Watch video +1000", {1, 1}, {340, 70}, {-190, -80}, kQuietColor);
  // A second operation on the same press: go_button has already bound the store's WatchVideo, and
  // this one asks the adverts for the video. The payment arrives separately, through the
  // rewardCallback set in build_main_menu. The 1000 in the label is text only and sets no amount.
  video.on_click.push_back({&ads, "WatchRewardedVideo", {}});
  video.node().set_name("videoButton");
  store.videoButton = &video.node();

  // The two panels.
  auto& confirm = dialog(pg, "ConfirmBuy", "Buy this paint?", 50, {560, 300});
  text(confirm, "Message", "The price is taken from your cash.", 24, {0.5f, 0.5f}, {480, 40}, {0, -20}).color =
      kLabelColor;
  go_button(confirm, store, "Yes", "Yes", {0.5f, 0.5f}, {200, 70}, {-115, 80}, kGoColor);
  go_button(confirm, store, "No", "No", {0.5f, 0.5f}, {200, 70}, {115, 80}, kQuietColor);
  store.ConfirmBuy = &confirm;
  // The 50 draws this dialog, like the one before it, over the page's own controls but under the
  // loading panel (100), the controls card (150) and the exit prompt (200).
  auto& nec = dialog(pg, "NECMessage", "Not enough cash", 50, {560, 300});
  text(nec, "Message", "Park to earn more, or watch a video.", 24, {0.5f, 0.5f}, {480, 40}, {0, -20}).color =
      kLabelColor;
  go_button(nec, store, "OKButton", "OK", {0.5f, 0.5f}, {200, 70}, {0, 80}, kButtonColor);
  store.NECMessage = &nec;

  // The click, and the loading screen the store holds but never uses.
  auto& click = pg.add<eng::AudioSource>();
  click.clip = eng::music::click(eng::music::Make::OnFirstPlay);
  click.volume = 0.8f;
  store.BtnClickSound = &click;
  store.Loading = loading;
  return out;
}

// --------------------------------------------------------------- level grids

eng::Node& level_page(eng::Node& canvas,
                      frontend::menuController& menu,
                      const menu::MenuContent& mc,
                      frontend::LevelManager*& manager_out,
                      std::array<eng::Node*, 3>& grids) {
  // One page holds the grids of all three vehicles, each hidden at first. The caller gets them
  // through grids and passes them on to menuController as LevelSelection, in order of vehicle
  // type.
  auto& lv = page(canvas, "level", false);
  auto& manager = lv.add<frontend::LevelManager>();
  manager_out = &manager;
  auto& click = lv.add<eng::AudioSource>();
  click.clip = eng::music::click(eng::music::Make::OnFirstPlay);
  click.volume = 0.8f;
  header(lv, "Choose a level");
  back_button(lv, menu, "LevelsBack");
  for (int t = 0; t < 3; ++t) {
    const auto ti = static_cast<std::size_t>(t);
    auto& grid = lv.add_child(kGridNames[ti]);
    grid.set_active(false);
    grids[ti] = &grid;
    text(grid, "Vehicle", mc.vehicle_labels[ti], 30, {0.5f, 0}, {600, 50}, {0, 150}).color = kLabelColor;
    // A reference, so the push_back below fills the manager's own list. Buttons are added in level
    // order, which makes a button's place in the list equal to its level index.
    std::vector<eng::Button*>& buttons = t == 0 ? manager.AutoLevels : t == 1 ? manager.JeepLevels : manager.BusLevels;
    for (int i = 0; i < state::keys::kLevelsPerType; ++i) {
      // Five levels to a row, with the middle column at x = 0. Level index 7 is in column 2 of row
      // 1, which gives x = 0 and y = 60; index 0 lands at x = -380 and y = -75.
      const float x = (static_cast<float>(i % 5) - 2.0f) * 190.0f;
      const float y = (static_cast<float>(i / 5) - 1.0f) * 135.0f + 60.0f;
      auto& b = ui::button(grid, "Level " + std::to_string(i), std::to_string(i + 1), {0.5f, 0.5f}, {150, 105}, {x, y});
      // The operation receives the level counted from 0, while the label counts from 1: the button
      // "Level 0" reads "1" and passes 0.
      b.on_click.push_back({&manager, "SelectLevels", static_cast<std::int32_t>(i)});
      buttons.push_back(&b);
    }
  }
  return lv;
}

}  // namespace

// Builds the scene in order of need. The loading screen and the adverts come before the stores,
// which take both as arguments; the menu's fields are filled once the pages exist; the focus lists
// come last, because they look up finished nodes by path.
void build_main_menu(eng::Scene& s) {
  const menu::MenuContent& mc = menu::menu_content();
  const std::string& content_error = content::game_content_error();
  static const content::GameContent kNone{};
  // If the vehicles' content failed to load, the menu still opens: data refers to an empty set,
  // and the vehicle page's showroom and the stores are left out. Code that reads data.vehicles
  // therefore belongs behind have_vehicles.
  const content::GameContent& data = content_error.empty() ? content::game_content() : kNone;
  const bool have_vehicles = content_error.empty();

  auto& cam = s.create("Main Camera");
  cam.add<eng::Camera>().clear_color = {0.10f, 0.14f, 0.22f, 1};
  add_light_and_look(s);

  auto& manager = s.create("MenuManager");
  auto& menu = manager.add<frontend::menuController>();
  auto& click = manager.add<eng::AudioSource>();
  click.clip = eng::music::click(eng::music::Make::OnFirstPlay);
  click.volume = 0.8f;

  auto& bg = s.create("BgMusic");
  auto& music = bg.add<eng::AudioSource>();
  music.clip = art::menu_loop(eng::music::Make::OnFirstPlay);
  music.loop = true;
  music.volume = 0.6f;
  bg.add<driving::musicController>();

  // Built before the stores so they can wire the watch-video control to it;
  // a root of its own, drawn over everything.
  auto& canvas = s.create("Canvas");
  auto& focus = canvas.add<eng::FocusNavigator>();

  // ---------------------------------------------------------------- main page
  auto& main = page(canvas, "MainMenu", true);
  road_band(main);
  text(main, "Title", mc.title, 76, {0.5f, 0.18f}, {1100, 100}).bold = true;
  text(main, "Subtitle", mc.subtitle, 30, {0.5f, 0.30f}, {900, 50}).color = kLabelColor;
  go_button(main, menu, "Play", "Play", {0.5f, 0.5f}, {340, 100}, {0, 10}, kButtonColor);
  go_button(main, menu, "Settings", "Settings", {0.5f, 0.5f}, {240, 70}, {-270, 140}, kQuietColor);
  go_button(main, menu, "RateApp", "Rate us", {0.5f, 0.5f}, {240, 70}, {0, 140}, kQuietColor);
  go_button(main, menu, "MoreGames", "More games", {0.5f, 0.5f}, {240, 70}, {270, 140}, kQuietColor);
  // Made without an operation, since the controls card it opens does not exist yet; its two
  // operations are added once the card is built.
  auto& help = ui::button(main, "Help", "Controls", {1, 0}, {200, 60}, {-120, 50}, kQuietColor);
  text(main, "Hint", "Mouse, touch, arrows and Enter, or a gamepad", 20, {0.5f, 1}, {900, 30}, {0, -22}).color =
      kLabelColor;

  // ---------------------------------------------------------------- settings
  auto& settings = page(canvas, "SettingPanel", false);
  header(settings, "Settings");
  menu.Sound = &toggle(settings, "Sound", "Sound effects", {0, -150}, menu, "SoundButton");
  menu.Music = &toggle(settings, "Music", "Music", {0, -65}, menu, "MusicButton");
  menu.Adverts = &toggle(settings, "Adverts", "Adverts on pause, between pages", {0, 20}, menu, "AdvertsButton");
  text(settings, "QualityLabel", "Graphics quality", 26, {0.5f, 0.5f}, {440, 40}, {0, 100}).color = kLabelColor;
  const char* quality_labels[3] = {"Low", "Medium", "High"};
  for (int q = 0; q < 3; ++q) {
    // The three buttons share one operation and differ by its argument: 1 for Low, 2 for Medium, 3
    // for High. Their places in menu.Quality run from 0 to 2, one less than the argument. Sharing
    // the operation would also give them the same name, hence the renaming below.
    auto& b = go_button(settings,
                        menu,
                        "GraphicsQuality",
                        quality_labels[q],
                        {0.5f, 0.5f},
                        {140, 60},
                        {150.0f * static_cast<float>(q - 1), 155},
                        kQuietColor,
                        static_cast<std::int32_t>(q + 1));
    b.node().set_name(std::string("Quality ") + quality_labels[q]);
    menu.Quality.push_back(&b);
  }
  menu.chosenColor = kGoColor;
  menu.otherColor = kQuietColor;
  // The settings page has no Back button, so OK is kept to serve as its way back in the focus
  // list.
  auto& ok = go_button(settings, menu, "OK", "OK", {0.5f, 0.5f}, {220, 72}, {0, 250}, kButtonColor);

  // ---------------------------------------------------------------- vehicle page
  auto& vehicles = canvas.add_child("VehicleSelection");
  // A bare node rather than one made by page(), which would lay a full panel in kPageColor over
  // the 3D view of the vehicles. The store pages are bare for the same reason.
  vehicles.set_active(false);
  if (have_vehicles) vehicle_page_showroom(vehicles, data, mc);
  header(vehicles, "Choose your vehicle");
  auto& vehicle_back = back_button(vehicles, menu, "VehicleBack");
  for (int t = 0; t < 3; ++t) {
    const auto ti = static_cast<std::size_t>(t);
    // The argument is the vehicle type, 0 to 2. The buttons sit at -370, 0 and 370 from the
    // middle; moving them means adjusting screen_x in vehicle_page_showroom, which holds the same
    // places as fractions.
    auto& b = go_button(vehicles,
                        menu,
                        "VehicleSelectedButton",
                        mc.vehicle_labels[ti],
                        {0.5f, 1},
                        {300, 84},
                        {(static_cast<float>(t) - 1.0f) * 370.0f, -70},
                        kButtonColor,
                        static_cast<std::int32_t>(t));
    b.node().set_name(kVehicleButtons[ti]);
  }

  // ---------------------------------------------------------------- loading panel (the stores hold its screen)
  auto& loading = gameplay::build_loading_panel(canvas);
  auto* screen = loading.get<kit::LoadingScreen>();

  auto& admob = s.create("Admob");
  auto& ads = admob.add<kit::Adverts>();
  ads.showUnasked = state::unasked_adverts_on;

  // ---------------------------------------------------------------- stores
  std::array<StoreParts, 3> stores{};
  if (have_vehicles)
    for (int t = 0; t < 3; ++t)
      stores[static_cast<std::size_t>(t)] =
          build_store(s, canvas, t, data.vehicles[static_cast<std::size_t>(t)], mc, menu, ads, screen);

  // ---------------------------------------------------------------- levels and modes
  frontend::LevelManager* levels = nullptr;
  std::array<eng::Node*, 3> grids{};
  auto& lv = level_page(canvas, menu, mc, levels, grids);

  auto& modes = page(canvas, "ModeSelection", false);
  header(modes, "Choose a mode");
  auto& mode_back = back_button(modes, menu, "ModeBack");
  struct Mode {
    const char* name;
    std::string_view value;
    // Refers to the text inside mc, which menu_content keeps for the rest of the program's run, so
    // no copy is needed.
    const std::string& label;
    const char* about;
    float x;
  };
  const Mode mode_list[] = {
      {"Free", state::kModeFree, mc.free_label, "Park at your own pace", -230},
      {"TimeBased", state::kModeTimeBased, mc.timed_label, "Park before the clock runs out", 230}};
  for (const Mode& m : mode_list) {
    auto& b = go_button(
        modes, menu, "ModeSelected", m.label, {0.5f, 0.5f}, {380, 120}, {m.x, 0}, kButtonColor, std::string(m.value));
    b.node().set_name(m.name);
    text(modes, std::string(m.name) + "About", m.about, 22, {0.5f, 0.5f}, {380, 40}, {m.x, 100}).color = kLabelColor;
  }

  // Loading above the pages, the controls card above them, the exit prompt above everything.
  loading.get<eng::Panel>()->order = 100;
  auto& card = ui::build_controls_card(canvas, controls_sheet(), 150);
  // Both operations run on one press: the menu's ButtonClick is listed first, then the card's
  // Help.
  help.on_click.push_back({&menu, "ButtonClick", {}});
  help.on_click.push_back({&card, "Help", {}});
  menu.ControlsCard = card.card;
  auto& exit = dialog(canvas, "ExitPanel", "Leave the game?", 200, {560, 300});
  go_button(exit, menu, "yes", "Yes", {0.5f, 0.5f}, {200, 70}, {-115, 60}, kQuietColor);
  auto& no = go_button(exit, menu, "no", "No", {0.5f, 0.5f}, {200, 70}, {115, 60}, kButtonColor);

  // ---------------------------------------------------------------- the menu's fields
  menu.MainMenu = &main;
  menu.level = &lv;
  menu.LevelSelection = {grids[0], grids[1], grids[2]};
  menu.Loading = &loading;
  menu.SettingPanel = &settings;
  menu.ModeSelection = &modes;
  menu.ExitPanel = &exit;
  menu.VehicleSelection = &vehicles;
  // In each pair the showroom comes first and the page second. Without vehicles there is nothing
  // to hand over, and the three fields keep what menuController gave them.
  if (have_vehicles) {
    menu.RiskshawStore = {stores[0].showroom, stores[0].page};
    menu.JeepStore = {stores[1].showroom, stores[1].page};
    menu.BussStore = {stores[2].showroom, stores[2].page};
  }

  // A finished rewarded video pays the store that shows; over any other page it pays nothing.
  std::array<frontend::VehicleStore*, 3> paid{stores[0].store, stores[1].store, stores[2].store};
  // The array is captured by copy because the callback runs after this function has returned and
  // its locals are gone. Null entries, from a menu built without vehicles, are passed over.
  ads.rewardCallback = [paid] {
    for (frontend::VehicleStore* st : paid)
      if (st && st->active_and_enabled()) st->runtime().invoke(*st, "adReward");
  };

  // Keyboard and gamepad: Backspace or the east button goes back where a page can.
  focus.backButtons = {&vehicle_back, &ok, &mode_back, &no};
  if (eng::Node* close = card.card->find_child("Close")) focus.backButtons.push_back(close->get<eng::Button>());
  // A path that finds nothing is skipped without a message, so renaming a node or moving it to
  // another parent silently drops it from the list. Check these paths, and those below, after any
  // such change.
  for (const char* path : {"ControlsCard/Card/Close",
                           "MainMenu/Play",
                           "VehicleSelection/Rikshaw",
                           "ModeSelection/Free",
                           "ExitPanel/no",
                           "level/AutoLevels/Level 0",
                           "level/JeepLevels/Level 0",
                           "level/BusLevels/Level 0"})
    if (eng::Node* n = canvas.find_child(path)) focus.preferred.push_back(n->get<eng::Widget>());
  // Within a store the dialogs' buttons are listed ahead of the page's own, and Select ahead of
  // Buy and Play.
  for (const StoreParts& st : stores)
    if (st.page)
      for (const char* path : {"ConfirmBuy/Yes", "NECMessage/OKButton", "selectButton", "buyButton", "Play"})
        if (eng::Node* n = st.page->find_child(path)) focus.preferred.push_back(n->get<eng::Widget>());
  if (eng::Node* b = lv.find_child("LevelsBack")) focus.backButtons.push_back(b->get<eng::Button>());
  // The same order for going back: a dialog's answer comes before the page's Back button. OKButton
  // is in both lists because it is the only button of its dialog.
  for (const StoreParts& st : stores)
    if (st.page)
      for (const char* path : {"ConfirmBuy/No", "NECMessage/OKButton", "BackFromStore"})
        if (eng::Node* b = st.page->find_child(path)) focus.backButtons.push_back(b->get<eng::Button>());
}

}  // namespace scenes
