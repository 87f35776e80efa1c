// The two environments of the drive, built from their layouts: a city block
// (a ring road round a block of buildings, closed in by more buildings) and a
// market and depot yard (walls, a row of stalls, the depot shed with its
// loading docks). Solid blocks get static colliders; roads and yard surfaces
// are paint on the ground.
#include <cmath>
#include <cstdint>
#include <map>
#include <string>

#include "driving/scenery_effects.h"
#include "engine/physics/collider.h"
#include "engine/render/model.h"
#include "engine/render/primitives.h"
#include "scenes/art/textures.h"
#include "scenes/gameplay.h"

namespace scenes::gameplay {

namespace {

namespace prim = eng::prim;
using eng::vec2;
using eng::vec3;
using eng::vec4;

// Materials of the environment being built, shared by everything that looks
// the same (so the renderer can merge the scenery into few draws).
std::map<std::string, eng::MaterialRef>& material_cache() {
  static std::map<std::string, eng::MaterialRef> cache;
  return cache;
}

eng::MaterialRef material(const std::string& name, const vec4& color, eng::TextureRef tex = nullptr) {
  const std::string key =
      name + " " + art::key_of(color) + " " + std::to_string(reinterpret_cast<std::uintptr_t>(tex.get()));
  auto& slot = material_cache()[key];
  if (!slot) slot = eng::make_material(name, color, std::move(tex));
  return slot;
}

// Scenery that never moves: drawn merged with the rest of its material.
eng::MeshRenderer& scenery(eng::Node& n, eng::MeshRef mesh, eng::MaterialRef mat) {
  auto& r = eng::add_mesh_renderer(n, std::move(mesh), std::move(mat));
  r.static_batch = true;
  return r;
}

// Paint and surfaces lying on the ground: nothing is below them to shade, so
// they stay out of the shadow map (the ground alone would fill all of it).
eng::MeshRenderer& ground_paint(eng::Node& n, eng::MeshRef mesh, eng::MaterialRef mat) {
  auto& r = scenery(n, std::move(mesh), std::move(mat));
  r.cast_shadows = false;
  return r;
}

std::string capitalised(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

// A solid block: a box standing on the ground with a static collider.
void block(eng::Node& root, const content::Block& b, int index) {
  vec3 size{b.size.x, b.height, b.size.y};
  auto& n = placed(root, capitalised(b.kind) + " " + std::to_string(index + 1), b.pos, 0, b.heading);
  auto& body = n.add_child("Shape");
  body.set_local_position({0, b.height * 0.5f, 0});
  eng::TextureRef tex;
  if (b.kind == "building" || b.kind == "shed")
    tex = art::building_windows_on_first_use(b.color,
                                             {0.25f, 0.35f, 0.45f, 1},
                                             128,
                                             std::max(2, static_cast<int>(b.size.x / 4)),
                                             std::max(2, static_cast<int>(b.height / 3)),
                                             static_cast<std::uint32_t>(index + 3));
  else if (b.kind == "wall") tex = art::brick_on_first_use(b.color, {0.85f, 0.82f, 0.76f, 1});
  else if (b.kind == "pavement")
    tex = art::noise_on_first_use(b.color, b.color * 0.85f + vec4(0, 0, 0, 0.15f), 64, 16, 5);
  else if (b.kind == "crates")
    tex = art::stripes_on_first_use(b.color, b.color * 0.75f + vec4(0, 0, 0, 0.25f), 64, 6, true);
  else if (b.kind == "stall") tex = art::stall_front_on_first_use(b.color);
  // A textured block takes its colours from the texture; any other shows its own colour.
  scenery(body, prim::box(size), material(b.kind, tex ? vec4(1) : b.color, tex));
  if (b.solid) eng::add_box_collider(n, size, {0, b.height * 0.5f, 0});

  if (b.kind == "stall") {
    // A striped awning over the stall's front.
    auto& awning = n.add_child("Awning");
    awning.set_local_position({0, b.height + 0.15f, 0});
    awning.set_local_euler({0, 0, 0});
    scenery(awning,
            prim::box({b.size.x + 0.6f, 0.2f, b.size.y + 1.2f}),
            material("awning", vec4(1), art::stripes_on_first_use(b.color, {0.96f, 0.94f, 0.88f, 1}, 64, 5)));
  }
}

// A surface painted on the ground (roads, the yard), no collider.
void surface(eng::Node& root, const content::Block& b, int index) {
  auto& n = placed(root, capitalised(b.kind) + " " + std::to_string(index + 1), b.pos, 0.01f, b.heading);
  float repeat = std::max(b.size.x, b.size.y) / 8.0f;
  ground_paint(n, prim::plane(b.size, 1, repeat), material(b.kind, b.color, art::asphalt_on_first_use(128, 7)));
}

// Dashed lane markings along the centre of the city's ring road.
void ring_markings(eng::Node& root) {
  auto& marks = root.add_child("Road markings");
  auto paint = eng::make_material("road paint", {0.95f, 0.92f, 0.80f, 1});
  auto dash = prim::box({0.2f, 0.02f, 2.0f});
  int k = 0;
  for (float a = -40; a <= 40; a += 5) {
    for (int side = 0; side < 4; ++side) {
      vec2 p = side == 0 ? vec2(a, -34) : side == 1 ? vec2(a, 34) : side == 2 ? vec2(-34, a) : vec2(34, a);
      if (std::abs(a) > 30) continue;  // keep the corners clear
      auto& d = placed(marks, "Dash " + std::to_string(++k), p, 0.02f, side < 2 ? 90.0f : 0.0f);
      ground_paint(d, dash, paint);
    }
  }
}

void lamp(eng::Node& root, const content::Decor& d, int index) {
  auto& n = placed(root, "Lamp " + std::to_string(index), d.pos, 0, d.heading);
  scenery(n.add_child("Pole"), prim::cylinder(0.12f, 6.0f, 8), material("lamp pole", {0.25f, 0.27f, 0.30f, 1}))
      .node()
      .set_local_position({0, 3.0f, 0});
  auto& head = n.add_child("Lamp head");
  head.set_local_position({0, 6.0f, 0.8f});
  scenery(head, prim::box({0.5f, 0.25f, 1.2f}), material("lamp glass", {1.0f, 0.95f, 0.75f, 1}));
  auto& light = head.add<eng::Light>();
  light.color = {1.0f, 0.92f, 0.7f, 1};
  light.range = 14;
  light.intensity = 0.8f;
  eng::add_box_collider(n, {0.3f, 6.0f, 0.3f}, {0, 3.0f, 0});
}

void tree(eng::Node& root, const content::Decor& d, int index) {
  auto& n = placed(root, "Tree " + std::to_string(index), d.pos, 0.2f, d.heading);
  scenery(n.add_child("Trunk"), prim::cylinder(0.25f, 3.0f, 8), material("bark", {0.40f, 0.28f, 0.18f, 1}))
      .node()
      .set_local_position({0, 1.5f, 0});
  scenery(n.add_child("Crown"), prim::sphere(1.8f, 8, 12), material("leaves", {0.20f, 0.50f, 0.22f, 1}))
      .node()
      .set_local_position({0, 4.2f, 0});
}

// A sign on a pole that turns about the vertical: the spinning part's own Z
// axis is turned to point up, since `rotation` spins about local Z.
void spinning_sign(eng::Node& root, const content::Decor& d, int index) {
  float lift = d.lift > 0 ? d.lift : 4.0f;
  auto& n = placed(root, "Sign " + std::to_string(index), d.pos, 0, d.heading);
  if (d.lift <= 0)
    scenery(n.add_child("Pole"), prim::cylinder(0.15f, lift, 8), material("sign pole", {0.3f, 0.3f, 0.32f, 1}))
        .node()
        .set_local_position({0, lift * 0.5f, 0});
  auto& spin = n.add_child("rotation");
  spin.set_local_position({0, lift + 1.0f, 0});
  spin.set_local_euler({-90, 0, 0});
  spin.add<driving::rotation>().Speed = d.spin;
  auto& board = spin.add_child("Board");
  board.set_local_euler({90, 0, 0});
  eng::add_mesh_renderer(
      board,
      prim::box({3.0f, 1.6f, 0.2f}),
      eng::make_material(
          "sign board", vec4(1), art::checker_on_first_use({0.95f, 0.75f, 0.1f, 1}, {0.15f, 0.2f, 0.6f, 1}, 64, 4)));
}

// An extractor fan: a square metal frame with a round guard, its blades
// turning in the plane facing its heading (the spinning part keeps the
// node's own Z, the heading, as its axis). On a wall (no `lift`) its centre
// is 6 m up with its back on the wall; with a `lift` it stands on a roof at
// that height, in a box housing that rests on the roof.
void fan(eng::Node& root, const content::Decor& d, int index) {
  constexpr float kFrame = 1.5f, kRadius = 0.6f;
  const bool on_roof = d.lift > 0;
  const float centre = on_roof ? d.lift + kFrame * 0.5f - 0.05f : 6.0f;
  auto& n = placed(root, "Fan " + std::to_string(index), d.pos, centre, d.heading);
  const auto metal = material("fan frame", {0.72f, 0.74f, 0.76f, 1});
  const auto dark = material("fan duct", {0.16f, 0.17f, 0.18f, 1});
  if (on_roof) {
    auto& housing = n.add_child("Housing");
    housing.set_local_position({0, 0, -0.45f});
    scenery(housing, prim::box({kFrame, kFrame, 0.9f}), metal);
  }
  auto& frame = n.add_child("Frame");
  frame.set_local_position({0, 0, 0.04f});
  scenery(frame, prim::box({kFrame, kFrame, 0.08f}), metal);
  auto& duct = n.add_child("Duct");
  duct.set_local_position({0, 0, 0.05f});
  duct.set_local_euler({90, 0, 0});
  scenery(duct, prim::cylinder(kRadius, 0.04f, 20), dark);
  auto& blades = n.add_child("rotation");
  blades.set_local_position({0, 0, 0.12f});
  blades.add<driving::rotation>().Speed = d.spin;
  auto blade_mat = eng::make_material("fan blade", {0.82f, 0.82f, 0.84f, 1});
  eng::add_mesh_renderer(blades.add_child("Hub"), prim::cylinder(0.12f, 0.08f, 12), blade_mat)
      .node()
      .set_local_euler({90, 0, 0});
  for (int i = 0; i < 3; ++i) {
    auto& blade = blades.add_child("Blade " + std::to_string(i + 1));
    blade.set_local_euler({0, 0, 120.0f * static_cast<float>(i)});
    auto& shape = blade.add_child("Shape");
    shape.set_local_position({0, 0.3f, 0});
    shape.set_local_euler({0, 20, 0});  // pitched like a propeller's blade
    eng::add_mesh_renderer(shape, prim::box({0.2f, 0.46f, 0.02f}), blade_mat);
  }
  // The guard in front of the blades: a ring and a cross of bars.
  auto& guard = n.add_child("Guard");
  guard.set_local_position({0, 0, 0.2f});
  scenery(guard, prim::torus(kRadius - 0.02f, 0.02f, 24, 4), metal).node().set_local_euler({90, 0, 0});
  for (int i = 0; i < 2; ++i) {
    auto& bar = guard.add_child("Bar " + std::to_string(i + 1));
    bar.set_local_euler({0, 0, 45.0f + 90.0f * static_cast<float>(i)});
    scenery(bar, prim::box({0.03f, 2 * kRadius, 0.03f}), metal);
  }
}

// A warning beacon: its lamp and light pulse between red and amber.
void beacon(eng::Node& root, const content::Decor& d, int index, const char* what, float height) {
  auto& n = placed(root, std::string(what) + " " + std::to_string(index), d.pos, 0, d.heading);
  scenery(n.add_child("Post"), prim::cylinder(0.1f, height, 8), material("post", {0.2f, 0.2f, 0.22f, 1}))
      .node()
      .set_local_position({0, height * 0.5f, 0});
  auto& lampn = n.add_child("flasher");
  lampn.set_local_position({0, height + 0.2f, 0});
  eng::add_mesh_renderer(lampn, prim::sphere(0.25f, 8, 12), eng::make_material("beacon", driving::flasher::kRed));
  auto& light = lampn.add<eng::Light>();
  light.range = 8;
  auto& f = lampn.add<driving::flasher>();
  f.speed = 1.5f;
  f.color1 = driving::flasher::kRed;
  f.color2 = driving::flasher::kYellow;
}

}  // namespace

eng::Node& build_environment(eng::Scene& s, const content::EnvironmentLayout& env) {
  auto& root = s.create(env.name);
  root.set_active(false);
  material_cache().clear();

  auto& ground = root.add_child("Ground");
  ground_paint(
      ground,
      prim::plane(env.ground, 1, env.ground.x / 6.0f),
      material("ground",
               vec4(1),
               art::noise_on_first_use(env.ground_color, env.ground_color * 0.8f + vec4(0, 0, 0, 0.2f), 128, 24, 9)));
  eng::add_box_collider(ground, {env.ground.x, 1.0f, env.ground.y}, {0, -0.5f, 0});

  for (std::size_t i = 0; i < env.blocks.size(); ++i) {
    const auto& b = env.blocks[i];
    if (b.solid) block(root, b, static_cast<int>(i));
    else surface(root, b, static_cast<int>(i));
  }
  if (env.name == "Environment1") ring_markings(root);

  int lamps = 0, trees = 0, signs = 0, fans = 0, beacons = 0;
  for (const auto& d : env.decor) {
    if (d.kind == "lamp") lamp(root, d, ++lamps);
    else if (d.kind == "tree") tree(root, d, ++trees);
    else if (d.kind == "sign") spinning_sign(root, d, ++signs);
    else if (d.kind == "fan") fan(root, d, ++fans);
    else if (d.kind == "signal") beacon(root, d, ++beacons, "Signal", 3.2f);
    else if (d.kind == "dock_light") beacon(root, d, ++beacons, "Dock light", 4.5f);
  }
  return root;
}

eng::Node& placed(eng::Node& parent, std::string name, eng::vec2 pos, float y, float heading) {
  auto& n = parent.add_child(std::move(name));
  n.set_local_position({pos.x, y, pos.y});
  n.set_local_euler({0, heading, 0});
  return n;
}

}  // namespace scenes::gameplay
