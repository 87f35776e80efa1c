// The three player vehicles, each under its inactive root (AutoMode,
// JeepMode, BusMode): the kit vehicle (body, wheels, driving component,
// clips) with the game's looks and paints. The auto-rickshaw and the bus are
// painted through their shared body material's main texture; the jeep
// through the colour of the fourth material slot of its body renderer.
//
// Parking is judged by a small sensor at the centre of the vehicle, the one
// collider tagged "Player": a bay's trigger covers the area where that centre
// may be for the vehicle to sit within the bay lines, so "inside the bay"
// means the whole vehicle, not a bumper touching the lines.
#include <cmath>
#include <string>

#include "engine/physics/collider.h"
#include "engine/render/primitives.h"
#include "kit/vehicle/vehicle.h"
#include "kit/vehicle/vehicle_builder.h"
#include "kit/vehicle/vehicle_settings.h"
#include "scenes/art/textures.h"
#include "scenes/gameplay.h"

#include "state/switches.h"

namespace scenes::gameplay {

namespace {

namespace prim = eng::prim;
using eng::vec3;
using eng::vec4;

// One material slot's parts: boxes placed in the vehicle's space.
struct Part {
  vec3 size, at;
};

// A single mesh with one submesh per slot, from boxes.
eng::MeshRef merged(const std::string& name, const std::vector<std::vector<Part>>& slots) {
  auto m = std::make_shared<eng::Mesh>();
  m->name = name;
  for (const auto& parts : slots) {
    eng::Mesh::Range range;
    range.first = static_cast<std::uint32_t>(m->indices.size());
    for (const Part& p : parts) {
      auto b = prim::box(p.size);
      auto base = static_cast<std::uint32_t>(m->positions.size());
      for (const vec3& v : b->positions) m->positions.push_back(v + p.at);
      m->normals.insert(m->normals.end(), b->normals.begin(), b->normals.end());
      m->uvs.insert(m->uvs.end(), b->uvs.begin(), b->uvs.end());
      for (auto i : b->indices) m->indices.push_back(base + i);
    }
    range.count = static_cast<std::uint32_t>(m->indices.size()) - range.first;
    m->submeshes.push_back(range);
  }
  m->compute_bounds();
  return m;
}

eng::Node& part(eng::Node& parent, const std::string& name, const vec3& at) {
  auto& n = parent.add_child(name);
  n.set_local_position(at);
  return n;
}

const vec4 kGlass{0.18f, 0.24f, 0.30f, 1};
const vec4 kDark{0.10f, 0.10f, 0.11f, 1};

std::uint8_t byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

float spawn_height(const kit::VehicleSettings& s) {
  // The origin is the suspension mount: a wheel's radius and its spring's
  // rest length above the ground, plus a little so the wheels settle.
  float r = s.wheels.empty() ? 0.35f : s.wheels.front().radius;
  return r + s.suspension_rest_length + 0.05f;
}

eng::TextureRef paint_texture(const content::Paint& paint, int type, int index) {
  constexpr int kSize = 64;
  auto t = std::make_shared<eng::Texture>();
  t->name = std::string(kVehicleNames[static_cast<std::size_t>(type)]) + " paint " + std::to_string(index) + ": " +
            paint.name;
  t->width = t->height = kSize;
  t->rgba.resize(kSize * kSize * 4);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      bool accent = false;
      const std::string& p = paint.pattern;
      if (p == "band") accent = y >= 26 && y < 38;
      else if (p == "stripes") accent = (x / 8) % 2 == 1;
      else if (p == "checks") accent = ((x / 8) + (y / 8)) % 2 == 1;
      else if (p == "dots") accent = ((x % 16) - 8) * ((x % 16) - 8) + ((y % 16) - 8) * ((y % 16) - 8) < 20;
      else if (p == "chevron") accent = ((x + std::abs((y % 16) - 8)) / 6) % 2 == 1;
      else if (p == "diagonal") accent = ((x + y) / 8) % 2 == 1;
      const vec4& c = accent ? paint.accent : paint.base;
      std::size_t i = static_cast<std::size_t>((y * kSize + x) * 4);
      t->rgba[i] = byte(c.r);
      t->rgba[i + 1] = byte(c.g);
      t->rgba[i + 2] = byte(c.b);
      t->rgba[i + 3] = byte(c.a);
    }
  return t;
}

ModelParts build_vehicle_model(eng::Node& car, int type, const content::VehicleSpec& vspec) {
  ModelParts out;
  const kit::VehicleSettings& settings = vspec.tuning;
  const vec3 bs = settings.body_size;
  const vec3 bc = settings.body_center;
  auto& model = part(car, "Model", vec3(0));
  if (type == 1) {
    // Jeep: one renderer, four slots; slot 3 is the painted body.
    std::vector<std::vector<Part>> slots(4);
    slots[0] = {{{bs.x + 0.1f, 0.25f, bs.z + 0.2f}, {0, bc.y - bs.y * 0.5f, 0}}};  // chassis and bumpers
    slots[1] = {{{bs.x - 0.2f, 0.5f, 0.08f}, {0, bc.y + bs.y * 0.5f + 0.25f, 0.45f}}};  // windscreen
    slots[2] = {{{bs.x - 0.1f, 0.08f, 0.08f}, {0, bc.y + bs.y * 0.5f + 0.55f, -0.6f}},  // roll bar
                {{0.08f, 0.6f, 0.08f}, {-(bs.x * 0.5f - 0.1f), bc.y + bs.y * 0.5f + 0.25f, -0.6f}},
                {{0.08f, 0.6f, 0.08f}, {bs.x * 0.5f - 0.1f, bc.y + bs.y * 0.5f + 0.25f, -0.6f}},
                {{0.5f, 0.5f, 0.25f}, {0, bc.y + 0.2f, -bs.z * 0.5f - 0.1f}}};  // spare wheel
    slots[3] = {{{bs.x, bs.y * 0.7f, bs.z}, {0, bc.y - bs.y * 0.1f, 0}},  // body tub
                {{bs.x, 0.3f, bs.z * 0.35f}, {0, bc.y + bs.y * 0.4f, bs.z * 0.3f}}};  // bonnet
    auto& mesh_node = part(model, "JeepMesh", vec3(0));
    auto paint = eng::make_material("JeepPaint", vspec.body);
    out.body_renderer = &eng::add_mesh_renderer(mesh_node,
                                                merged("jeep body", slots),
                                                {eng::make_material("JeepChassis", kDark),
                                                 eng::make_material("JeepGlass", kGlass),
                                                 eng::make_material("JeepTrim", vspec.trim),
                                                 paint});
    out.paint_colors = vspec.colors;
  } else {
    out.body_material = eng::make_material(type == 0 ? "RikshawBody" : "BusBody", vec4(1));
    for (std::size_t i = 0; i < vspec.paints.size(); ++i)
      out.paint_textures.push_back(paint_texture(vspec.paints[i], type, static_cast<int>(i)));
    if (!out.paint_textures.empty()) out.body_material->main_texture = out.paint_textures.front();
    if (type == 0) {
      // Auto-rickshaw: a painted lower body, a dark canopy on four posts, a windscreen.
      eng::add_mesh_renderer(part(model, "Body panels", {0, bc.y - bs.y * 0.2f, 0}),
                             prim::box({bs.x, bs.y * 0.6f, bs.z}),
                             {out.body_material});
      eng::add_mesh_renderer(part(model, "Canopy", {0, bc.y + bs.y * 0.5f, -0.1f}),
                             prim::box({bs.x + 0.1f, 0.12f, bs.z * 0.8f}),
                             {eng::make_material("canopy", vspec.trim)});
      eng::add_mesh_renderer(part(model, "Windscreen", {0, bc.y + bs.y * 0.25f, bs.z * 0.3f}),
                             prim::box({bs.x - 0.2f, bs.y * 0.4f, 0.05f}),
                             {eng::make_material("glass", kGlass)});
      for (int sx = -1; sx <= 1; sx += 2)
        eng::add_mesh_renderer(part(model,
                                    sx < 0 ? "Post left" : "Post right",
                                    {sx * (bs.x * 0.5f - 0.05f), bc.y + bs.y * 0.2f, -bs.z * 0.45f}),
                               prim::box({0.06f, bs.y * 0.6f, 0.06f}),
                               {eng::make_material("post", kDark)});
    } else {
      // Bus: a painted body with a band of windows and a pale roof.
      eng::add_mesh_renderer(part(model, "Body panels", bc), prim::box(bs), {out.body_material});
      eng::add_mesh_renderer(part(model, "Windows", {0, bc.y + bs.y * 0.18f, 0.2f}),
                             prim::box({bs.x + 0.04f, bs.y * 0.3f, bs.z * 0.88f}),
                             {eng::make_material("bus windows", kGlass)});
      eng::add_mesh_renderer(part(model, "Roof", {0, bc.y + bs.y * 0.5f + 0.05f, 0}),
                             prim::box({bs.x - 0.1f, 0.1f, bs.z - 0.2f}),
                             {eng::make_material("roof", vspec.trim)});
    }
  }
  return out;
}

void add_wheel_mesh(eng::Node& wheel, float radius, float width) {
  const auto tyre = eng::make_material("tyre", kDark, art::stripes_on_first_use(kDark, {0.2f, 0.2f, 0.2f, 1}, 32, 4));
  const auto hub = eng::make_material("hub", {0.7f, 0.7f, 0.72f, 1});
  eng::add_mesh_renderer(wheel, prim::wheel(radius, width), {tyre, hub});
}

eng::Node& build_showroom_vehicle(
    eng::Node& parent, const std::string& name, int type, const content::VehicleSpec& vspec, std::size_t paint) {
  const kit::VehicleSettings& settings = vspec.tuning;
  auto& car = parent.add_child(name);
  for (std::size_t i = 0; i < settings.wheels.size(); ++i) {
    const kit::WheelSettings& w = settings.wheels[i];
    auto& wn = part(car, "Wheel " + std::to_string(i), w.position - vec3(0, settings.suspension_rest_length, 0));
    add_wheel_mesh(wn, w.radius, w.width);
  }
  ModelParts looks = build_vehicle_model(car, type, vspec);
  if (looks.body_renderer && looks.body_renderer->material_count() > 3 && paint < looks.paint_colors.size())
    looks.body_renderer->shared_material(3)->color = looks.paint_colors[paint];
  if (looks.body_material && paint < looks.paint_textures.size())
    looks.body_material->main_texture = looks.paint_textures[paint];
  return car;
}

VehicleParts build_vehicle(eng::Scene& s, int type, const content::VehicleSpec& vspec) {
  VehicleParts out;
  auto& root = s.create(kModeRoots[static_cast<std::size_t>(type)]);
  root.set_active(false);
  out.mode_root = &root;

  const kit::VehicleSettings& settings = vspec.tuning;
  kit::VehicleLook look;
  look.meshes = false;  // the game's own bodies below; the wheels get meshes here too
  kit::Vehicle& v = kit::build_vehicle(
      root, kVehicleNames[static_cast<std::size_t>(type)], settings, {0, spawn_height(settings), 0}, 0, look);
  v.music_on = state::music_on;
  eng::Node& car = v.node();
  out.vehicle = &car;
  out.physics = &v;

  // The shell keeps its collider but not the "Player" tag: the centre
  // sensor below is the vehicle's one collider that bays count.
  if (auto* shell = car.find_child("Body")) shell->set_tag("Untagged");
  auto& sensor = part(car, "ParkingSensor", {0, settings.body_center.y, 0});
  sensor.set_tag("Player");
  eng::add_box_collider(sensor, vec3(0.2f));

  // The kit's shell is the upper body; the skirt fills in the body down to
  // about 0.35 m above the ground, so low props (cones, barrels) are hit by
  // the vehicle instead of passing under it.
  {
    const float mount = spawn_height(settings) - 0.05f;  // wheel radius plus spring rest length
    const float top = settings.body_center.y - settings.body_size.y * 0.5f;
    const float bottom = -mount + 0.35f;
    if (top > bottom) {
      auto& skirt = part(car, "Skirt", {0, (top + bottom) * 0.5f, settings.body_center.z});
      eng::add_box_collider(skirt, {settings.body_size.x, top - bottom, settings.body_size.z});
    }
  }

  for (std::size_t i = 0; i < settings.wheels.size() && i < v.wheel_nodes.size(); ++i)
    add_wheel_mesh(*v.wheel_nodes[i], settings.wheels[i].radius, settings.wheels[i].width);
  ModelParts looks = build_vehicle_model(car, type, vspec);
  out.body_material = looks.body_material;
  out.body_renderer = looks.body_renderer;
  out.paint_textures = std::move(looks.paint_textures);
  out.paint_colors = std::move(looks.paint_colors);
  return out;
}

}  // namespace scenes::gameplay
