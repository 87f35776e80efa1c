// The three player vehicles, each under its inactive root (AutoMode,
// JeepMode, BusMode): the kit vehicle (body, wheels, driving component,
// clips) with the game's models (scenes/art/vehicle_models.h), their lamps
// and paints. The auto-rickshaw and the bus are painted through their shared
// body material's main texture; the jeep through the colour of the fourth
// material slot of its body renderer.
//
// Parking is judged by a small sensor at the centre of the vehicle, the one
// collider tagged "Player": a bay's trigger covers the area where that centre
// may be for the vehicle to sit within the bay lines, so "inside the bay"
// means the whole vehicle, not a bumper touching the lines.
#include <cmath>
#include <string>

#include "engine/physics/collider.h"
#include "kit/vehicle/vehicle.h"
#include "kit/vehicle/vehicle_builder.h"
#include "kit/vehicle/vehicle_lights.h"
#include "kit/vehicle/vehicle_settings.h"
#include "scenes/art/textures.h"
#include "scenes/art/vehicle_models.h"
#include "scenes/gameplay.h"

#include "state/switches.h"

namespace scenes::gameplay {

namespace {

using eng::vec3;
using eng::vec4;

eng::Node& part(eng::Node& parent, const std::string& name, const vec3& at) {
  auto& n = parent.add_child(name);
  n.set_local_position(at);
  return n;
}

const vec4 kGlass{0.30f, 0.40f, 0.48f, 0.35f};  // see-through: the seat view looks out through it
const vec4 kDark{0.10f, 0.10f, 0.11f, 1};
constexpr int kPaintTextureSize = 64;
const vec4 kInterior{0.32f, 0.24f, 0.18f, 1};  // seats

// The model's shape from the content: its outer size from vehicles.json, its
// wheels from the tuning, standing on them with the springs half compressed.
art::VehicleShape shape_of(int type, const content::VehicleSpec& v) {
  art::VehicleShape s;
  s.type = type;
  s.width = v.width;
  s.height = v.height;
  s.length = v.length;
  s.center_z = v.tuning.body_center.z;
  s.paint_texture_size = kPaintTextureSize;
  for (const kit::WheelSettings& w : v.tuning.wheels)
    s.wheels.push_back({w.position - vec3(0, 0.5f * v.tuning.suspension_rest_length, 0), w.radius, w.width});
  return s;
}

// The lamps' colours when off (a lens in daylight) and on (glowing).
struct LampLook {
  const char* name;
  vec4 off, on;
};
constexpr LampLook kLampLooks[art::kLampSlots] = {
    {"head lamps", {0.78f, 0.78f, 0.72f, 1}, {1.0f, 0.98f, 0.86f, 1}},
    {"tail lamps", {0.35f, 0.05f, 0.05f, 1}, {0.75f, 0.08f, 0.06f, 1}},
    {"brake lamps", {0.40f, 0.05f, 0.05f, 1}, {1.0f, 0.16f, 0.12f, 1}},
    {"reversing lamps", {0.62f, 0.62f, 0.60f, 1}, {1.0f, 1.0f, 1.0f, 1}},
};

std::uint8_t byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

float spawn_height(const kit::VehicleSettings& s) {
  // The origin is the suspension mount: a wheel's radius and its spring's
  // rest length above the ground, plus a little so the wheels settle.
  float r = s.wheels.empty() ? 0.35f : s.wheels.front().radius;
  return r + s.suspension_rest_length + 0.05f;
}

eng::TextureRef paint_texture(const content::Paint& paint, int type, int index) {
  constexpr int kSize = kPaintTextureSize;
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
      // The swatch in the corner keeps the base colour (panels in the plain colour sample it).
      if (x < art::kPaintSwatchTexels && y < art::kPaintSwatchTexels) accent = false;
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
  const art::VehicleModel& model = art::vehicle_model(shape_of(type, vspec));
  const art::BodySlots slots = art::body_slots(type);
  auto& root = part(car, "Model", vec3(0));
  std::vector<eng::MaterialRef> body(static_cast<std::size_t>(slots.count));
  auto slot = [&](int i) -> eng::MaterialRef& { return body[static_cast<std::size_t>(i)]; };
  slot(slots.dark) = eng::make_material(type == 1 ? "JeepChassis" : "chassis", kDark);
  slot(slots.interior) = eng::make_material(type == 1 ? "JeepSeats" : "seats", kInterior);
  slot(slots.trim) = eng::make_material(type == 1 ? "JeepTrim" : type == 0 ? "canopy" : "roof", vspec.trim);
  if (type == 1) {
    // Jeep: the body renderer's slot 3 carries the paint colour.
    slot(slots.paint) = eng::make_material("JeepPaint", vspec.body);
    out.body_renderer = &eng::add_mesh_renderer(part(root, "JeepMesh", model.body_at), model.body, body);
    out.paint_colors = vspec.colors;
  } else {
    // Auto-rickshaw and bus: one shared body material painted by its texture.
    out.body_material = eng::make_material(type == 0 ? "RikshawBody" : "BusBody", vec4(1));
    for (std::size_t i = 0; i < vspec.paints.size(); ++i)
      out.paint_textures.push_back(paint_texture(vspec.paints[i], type, static_cast<int>(i)));
    if (!out.paint_textures.empty()) out.body_material->main_texture = out.paint_textures.front();
    slot(slots.paint) = out.body_material;
    slot(slots.solid) = out.body_material;
    eng::add_mesh_renderer(part(root, "Body panels", model.body_at), model.body, body);
  }
  auto glass = eng::make_material("glass", kGlass);
  glass->transparent = true;
  eng::add_mesh_renderer(part(root, "Glass", vec3(0)), model.glass, glass).cast_shadows = false;
  std::vector<eng::MaterialRef> lamps;
  for (const LampLook& l : kLampLooks) lamps.push_back(eng::make_material(l.name, l.off));
  out.lamps = &eng::add_mesh_renderer(part(root, "Lamps", vec3(0)), model.lamps, lamps);
  out.lamps->cast_shadows = false;
  if (model.spare) {
    auto& spare = part(root, "Spare wheel", model.spare_at);
    spare.set_local_euler(model.spare_euler);
    add_wheel_mesh(spare, model.spare_radius, model.spare_width);
  }
  // The seat view's camera sits here.
  part(car, "DriverEye", model.driver_eye);
  return out;
}

void add_wheel_mesh(eng::Node& wheel, float radius, float width) {
  const auto tyre = eng::make_material("tyre", kDark, art::stripes_on_first_use(kDark, {0.2f, 0.2f, 0.2f, 1}, 32, 4));
  const auto hub = eng::make_material("hub", {0.7f, 0.7f, 0.72f, 1});
  eng::add_mesh_renderer(wheel, art::wheel_mesh(radius, width), {tyre, hub});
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
  auto& lights = car.add<kit::VehicleLights>();
  lights.vehicle = &v;
  kit::VehicleLights::Lamp* lamp[art::kLampSlots] = {&lights.head, &lights.tail, &lights.brake, &lights.reverse};
  for (int i = 0; i < art::kLampSlots; ++i) {
    const auto si = static_cast<std::size_t>(i);
    lamp[si]->material = looks.lamps->shared_material(si);
    lamp[si]->off = kLampLooks[si].off;
    lamp[si]->on = kLampLooks[si].on;
  }
  out.lights = &lights;
  out.body_material = looks.body_material;
  out.body_renderer = looks.body_renderer;
  out.paint_textures = std::move(looks.paint_textures);
  out.paint_colors = std::move(looks.paint_colors);
  return out;
}

}  // namespace scenes::gameplay
