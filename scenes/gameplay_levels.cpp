// The levels of one vehicle type inside its root: the level container (tag
// "Levels", the level roots in order, all inactive) and the start-point
// container (tag "Position", the start points in the same order). A level
// root holds its bay ("Parking": the parking zone on a trigger, painted
// lines with a glowing outline, flashing lights and a pulsing marker) and its props (tag "Props",
// static colliders, so a hard hit counts as crash damage).
#include <algorithm>
#include <string>

#include "driving/parking.h"
#include "driving/scenery_effects.h"
#include "engine/physics/collider.h"
#include "engine/render/primitives.h"
#include "scenes/art/textures.h"
#include "scenes/gameplay.h"

namespace scenes::gameplay {

namespace {

namespace prim = eng::prim;
using eng::vec2;
using eng::vec3;
using eng::vec4;

// Shared looks of the props and bays, made once per scene build: every cone
// of every level draws the same mesh with the same material.
struct PropLooks {
  eng::MeshRef cone_mesh = prim::cylinder(0.5f * 0.35f, 0.75f, 12);
  eng::MeshRef cone_base = prim::box({0.5f, 0.05f, 0.5f});
  eng::MeshRef barrel_mesh = prim::cylinder(0.35f, 1.0f, 16);
  eng::MeshRef barrier_mesh = prim::box({0.4f, 1.0f, 2.0f});
  eng::MeshRef crate_mesh = prim::box({1.2f, 1.2f, 1.2f});
  eng::MeshRef car_body = prim::box({1.8f, 0.7f, 4.2f});
  eng::MeshRef car_cabin = prim::box({1.6f, 0.55f, 2.1f});
  eng::MaterialRef bay_paint =
      eng::make_material("bay", vec4(1), art::bay_on_first_use({0.25f, 0.25f, 0.27f, 1}, {0.95f, 0.95f, 0.95f, 1}));
  eng::MaterialRef marker =
      eng::make_material("bay marker", vec4(1), art::bay_on_first_use({0.1f, 0.3f, 0.8f, 1}, {1, 1, 1, 1}, 64));
  eng::MaterialRef lamp = eng::make_material("bay lamp", driving::flasher::kRed);
  eng::MaterialRef post = eng::make_material("post", {0.2f, 0.2f, 0.22f, 1});
  eng::MeshRef lamp_mesh = prim::sphere(0.15f, 8, 12);
  eng::MeshRef post_mesh = prim::cylinder(0.06f, 1.2f, 8);
  eng::MaterialRef cone = eng::make_material(
      "cone", vec4(1), art::stripes_on_first_use({1.0f, 0.45f, 0.05f, 1}, {0.95f, 0.95f, 0.95f, 1}, 32, 3, true));
  eng::MaterialRef barrier = eng::make_material("barrier", vec4(1), art::kerb_stripes_on_first_use());
  eng::MaterialRef crate = eng::make_material(
      "crate", vec4(1), art::stripes_on_first_use({0.62f, 0.45f, 0.26f, 1}, {0.50f, 0.35f, 0.20f, 1}, 32, 4, true));
  eng::MaterialRef barrel = eng::make_material("barrel", {0.15f, 0.35f, 0.75f, 1});
  std::vector<eng::MaterialRef> cars = {eng::make_material("parked car", {0.75f, 0.75f, 0.78f, 1}),
                                        eng::make_material("parked car", {0.20f, 0.30f, 0.55f, 1}),
                                        eng::make_material("parked car", {0.55f, 0.12f, 0.12f, 1}),
                                        eng::make_material("parked car", {0.92f, 0.92f, 0.90f, 1})};
  eng::MaterialRef glass = eng::make_material("glass", {0.18f, 0.24f, 0.30f, 1});
};

void prop(eng::Node& level, const content::Prop& p, int index, const PropLooks& looks) {
  const vec3 e = content::prop_extent(p.kind);  // width, length, height
  std::string name = p.kind == "parked_car"
                         ? "Parked car"
                         : std::string(1, static_cast<char>(p.kind[0] - 'a' + 'A')) + p.kind.substr(1);
  auto& n = placed(level, name + " " + std::to_string(index), p.pos, 0, p.heading);
  n.set_tag("Props");
  eng::add_box_collider(n, {e.x, e.z, e.y}, {0, e.z * 0.5f, 0});
  auto& shape = n.add_child("Shape");
  shape.set_local_position({0, e.z * 0.5f, 0});
  if (p.kind == "cone") {
    eng::add_mesh_renderer(shape, looks.cone_mesh, {looks.cone, looks.cone});
    eng::add_mesh_renderer(n.add_child("Base"), looks.cone_base, {looks.cone})
        .node()
        .set_local_position({0, 0.025f, 0});
  } else if (p.kind == "barrel") {
    eng::add_mesh_renderer(shape, looks.barrel_mesh, {looks.barrel, looks.barrel});
  } else if (p.kind == "barrier") {
    eng::add_mesh_renderer(shape, looks.barrier_mesh, {looks.barrier});
  } else if (p.kind == "crate") {
    eng::add_mesh_renderer(shape, looks.crate_mesh, {looks.crate});
  } else {  // a parked car: body and cabin
    const auto& paint = looks.cars[static_cast<std::size_t>(index) % looks.cars.size()];
    shape.set_local_position({0, 0.45f, 0});
    eng::add_mesh_renderer(shape, looks.car_body, {paint});
    eng::add_mesh_renderer(n.add_child("Cabin"), looks.car_cabin, {looks.glass})
        .node()
        .set_local_position({0, 1.07f, -0.2f});
  }
}

// The bay: the parking zone on a trigger covering where the vehicle's centre
// may be for the whole vehicle to sit within the lines (with 10 cm of play),
// painted lines, two flashing lights at its far corners and a pulsing marker.
// The bay's origin stands at the height of a vehicle's origin parked in it
// (`ride` above the ground), so a vehicle put where the bay stands rests on
// its wheels; the bay's parts sit that much lower.
void bay(eng::Node& level,
         const content::Bay& b,
         const content::VehicleSpec& vspec,
         float ride,
         const Panels& ui,
         const PropLooks& looks) {
  auto& n = placed(level, "Parking", b.pos, ride, b.heading);
  auto& zone = n.add<driving::Parking>();
  zone.ParkingText = ui.parked;
  zone.CountDownText = ui.count_down;
  zone.CarControls = ui.car_controls;
  zone.Slider = ui.slider_root;
  zone.ParkingTimeSlider = ui.slider;
  const float play = 0.1f;
  vec2 region{std::max(0.1f, b.size.x - vspec.width + 2 * play), std::max(0.1f, b.size.y - vspec.length + 2 * play)};
  eng::add_trigger_box(n, {region.x, 4.0f, region.y}, {0, 2.0f - ride, 0});

  auto& lines = n.add_child("Bay lines");
  lines.set_local_position({0, 0.03f - ride, 0});
  eng::add_mesh_renderer(lines, prim::plane(b.size), {looks.bay_paint}).cast_shadows = false;  // paint on the ground

  // The outline: four unlit strips along the bay's edges, in a material of
  // this bay's own that the zone brightens as the vehicle nears.
  auto& outline = n.add_child("Outline");
  outline.set_local_position({0, 0.05f - ride, 0});
  auto glow = eng::make_material("bay outline", driving::Parking::kOutlineDim);
  glow->unlit = true;
  zone.Outline = glow.get();
  const float strip = 0.22f;
  const eng::MeshRef across = prim::box({b.size.x + strip, 0.03f, strip});
  const eng::MeshRef along = prim::box({strip, 0.03f, b.size.y + strip});
  for (int side = -1; side <= 1; side += 2) {
    auto& end = outline.add_child(side < 0 ? "Near edge" : "Far edge");
    end.set_local_position({0, 0, side * b.size.y * 0.5f});
    eng::add_mesh_renderer(end, across, {glow}).cast_shadows = false;
    auto& edge = outline.add_child(side < 0 ? "Left edge" : "Right edge");
    edge.set_local_position({side * b.size.x * 0.5f, 0, 0});
    eng::add_mesh_renderer(edge, along, {glow}).cast_shadows = false;
  }

  // Lights at the far corners: their lamps pulse red to yellow, their light
  // between the two colours set here.
  for (int side = -1; side <= 1; side += 2) {
    auto& post = n.add_child(side < 0 ? "Bay light left" : "Bay light right");
    post.set_local_position({side * (b.size.x * 0.5f + 0.35f), -ride, b.size.y * 0.5f + 0.35f});
    eng::add_mesh_renderer(post.add_child("Post"), looks.post_mesh, {looks.post})
        .node()
        .set_local_position({0, 0.6f, 0});
    auto& lamp = post.add_child("flasher");
    lamp.set_local_position({0, 1.3f, 0});
    eng::add_mesh_renderer(lamp, looks.lamp_mesh, {looks.lamp});
    auto& light = lamp.add<eng::Light>();
    light.range = 6;
    light.intensity = 0.9f;
    auto& f = lamp.add<driving::flasher>();
    f.speed = 2.0f;
    f.color1 = {1.0f, 0.2f, 0.1f, 1};
    f.color2 = {1.0f, 0.85f, 0.2f, 1};
  }
  // A "P" marker floating over the bay, pulsing grey to yellow.
  auto& marker = n.add_child("flasher");
  marker.set_local_position({0, 3.2f - ride, 0});
  auto& sprite = marker.add<eng::SpriteRenderer>();
  sprite.size = {1.4f, 1.4f};
  sprite.billboard = true;
  sprite.set_shared_materials({looks.marker});
  marker.add<driving::flasher>().speed = 1.0f;
}

}  // namespace

void build_levels(eng::Node& mode_root,
                  const content::VehicleSpec& vspec,
                  const std::vector<content::Level>& levels,
                  const Panels& ui) {
  PropLooks looks;
  auto& container = mode_root.add_child("LevelContainer");
  container.set_tag("Levels");
  auto& starts = mode_root.add_child("PlayerPositionsContainer");
  starts.set_tag("Position");
  const float y = spawn_height(vspec.tuning);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const auto& lv = levels[i];
    auto& root = container.add_child("Level " + std::to_string(i + 1));
    root.set_active(false);
    bay(root, lv.bay, vspec, y, ui, looks);
    for (std::size_t k = 0; k < lv.props.size(); ++k) prop(root, lv.props[k], static_cast<int>(k + 1), looks);

    auto& start = starts.add_child("PlayerPosition " + std::to_string(i + 1));
    start.set_local_position({lv.start.pos.x, y, lv.start.pos.y});
    start.set_local_euler({0, lv.start.heading, 0});
  }
}

}  // namespace scenes::gameplay
