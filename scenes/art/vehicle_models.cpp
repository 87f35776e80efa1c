#include "scenes/art/vehicle_models.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/primitives.h"

namespace art {

namespace {

namespace prim = eng::prim;
using eng::mat4;
using eng::vec2;
using eng::vec3;

constexpr float kPanel = 0.06f;  // thickness of body panels

mat4 pose(const vec3& at, const vec3& euler_deg = vec3(0)) {
  return glm::translate(mat4(1.0f), at) * glm::mat4_cast(eng::quat_from_euler_deg(euler_deg));
}

// Pieces of one mesh being put together.
struct Parts {
  std::vector<prim::Piece> pieces;

  void add(eng::MeshRef m, const mat4& at, int slot) { pieces.push_back({std::move(m), at, slot}); }
  void box(int slot, const vec3& size, const vec3& at, const vec3& euler = vec3(0)) {
    add(prim::box(size), pose(at, euler), slot);
  }
  // A box from `lo` to `hi` (corners).
  void span(int slot, const vec3& lo, const vec3& hi) { box(slot, glm::abs(hi - lo), (lo + hi) * 0.5f); }
  // A beam of square section `t` from a to b.
  void beam(int slot, const vec3& a, const vec3& b, float t) {
    const vec3 d = b - a;
    const float len = glm::length(d);
    if (len < 1e-4f) return;
    const eng::quat q(vec3(0, 0, 1), d / len);  // the turn from +Z onto the beam
    add(prim::box({t, t, len}), glm::translate(mat4(1.0f), (a + b) * 0.5f) * glm::mat4_cast(q), slot);
  }
  // A side profile of points (z, y) extruded across the width, centred on x.
  void side_profile(int slot, const std::vector<vec2>& zy, float width, float x = 0) {
    add(prim::prism(zy, width), pose({x, 0, 0}), slot);
  }
  // A cross-section of points (x, y) extruded along the length, centred on z.
  void cross_section(int slot, const std::vector<vec2>& xy, float length, float z) {
    // The prism runs along X with its profile in (z, y); a quarter turn about
    // Y lays the profile's first coordinate along X and the run along Z.
    add(prim::prism(xy, length), pose({0, 0, z}, {0, 90, 0}), slot);
  }
  // A disc facing along Z (a lamp, a hub).
  void disc_z(int slot, float radius, float depth, const vec3& at) {
    add(prim::cylinder(radius, depth, 14), pose(at, {90, 0, 0}), slot);
  }
  void ring(int slot, float radius, float tube, const vec3& at, const vec3& euler) {
    add(prim::torus(radius, tube, 18, 6), pose(at, euler), slot);
  }
  eng::MeshRef done(const std::string& name, int slots, const vec3& origin = vec3(0)) const {
    std::vector<prim::Piece> moved = pieces;
    for (auto& p : moved) p.transform = glm::translate(mat4(1.0f), -origin) * p.transform;
    return prim::combine(name, moved, slots);
  }
};

// The intervals of [lo, hi] left when the holes are taken out.
std::vector<std::pair<float, float>> spans(float lo, float hi, std::vector<std::pair<float, float>> holes) {
  std::sort(holes.begin(), holes.end());
  std::vector<std::pair<float, float>> out;
  float at = lo;
  for (const auto& [a, b] : holes) {
    if (a > at) out.push_back({at, std::min(a, hi)});
    at = std::max(at, b);
    if (at >= hi) break;
  }
  if (at < hi) out.push_back({at, hi});
  std::erase_if(out, [](const auto& s) { return s.second - s.first < 0.01f; });
  return out;
}

// Paint is mapped onto the painted panels by projection, so a pattern runs on
// from one panel to the next: across the sides along the length, across the
// ends and the top by the width; V runs from `v_top` down to `v_bottom`.
eng::MeshRef paint_mapped(const eng::MeshRef& body,
                          const BodySlots& k,
                          float v_top,
                          float v_bottom,
                          vec2 x_range,
                          vec2 z_range,
                          int texture_size) {
  const int paint_slot = k.paint;
  if (!body || std::max(paint_slot, k.solid) >= static_cast<int>(body->submeshes.size())) return body;
  auto m = std::make_shared<eng::Mesh>(*body);
  if (k.solid != paint_slot) {
    const auto& solid = m->submeshes[static_cast<std::size_t>(k.solid)];
    for (std::uint32_t i = solid.first; i < solid.first + solid.count; ++i)
      m->uvs[m->indices[i]] = paint_swatch_uv(texture_size);
  }
  const auto& r = m->submeshes[static_cast<std::size_t>(paint_slot)];
  const float dy = std::max(1e-3f, v_top - v_bottom);
  const float dx = std::max(1e-3f, x_range.y - x_range.x), dz = std::max(1e-3f, z_range.y - z_range.x);
  for (std::uint32_t i = r.first; i < r.first + r.count; ++i) {
    const std::uint32_t v = m->indices[i];
    const vec3 p = m->positions[v], n = glm::abs(m->normals[v]);
    const float u_len = (p.z - z_range.x) / dz, u_wide = (p.x - x_range.x) / dx, vv = (v_top - p.y) / dy;
    if (n.x >= n.y && n.x >= n.z) m->uvs[v] = {u_len, vv};
    else if (n.z >= n.y) m->uvs[v] = {u_wide, vv};
    else m->uvs[v] = {u_wide, u_len};
  }
  return m;
}

// ------------------------------------------------------------------ the auto-rickshaw

void rickshaw(const VehicleShape& s, VehicleModel& out) {
  const BodySlots k = body_slots(0);
  const float g = s.ground(), hw = s.width * 0.5f;
  const float front = s.center_z + s.length * 0.5f, rear = s.center_z - s.length * 0.5f;
  const float ws = front - 0.55f;  // the windscreen
  const float seat = front - 1.2f;  // the driver's seat
  const float cabin = seat - 0.15f;  // where the passengers' part begins
  Parts body, glass, lamps;

  body.span(k.dark, {-hw + 0.1f, g + 0.3f, rear + 0.05f}, {hw - 0.1f, g + 0.35f, front - 0.15f});  // floor
  // The nose over the front wheel, with the cowl behind the windscreen.
  body.side_profile(k.paint,
                    {{ws - 0.15f, g + 0.55f},
                     {front - 0.05f, g + 0.55f},
                     {front, g + 0.8f},
                     {front - 0.15f, g + 1.06f},
                     {ws - 0.15f, g + 1.1f}},
                    0.95f);
  body.span(k.paint, {-0.475f, g + 0.35f, ws - 0.18f}, {0.475f, g + 0.55f, ws - 0.12f});  // apron behind the wheel
  for (float sx : {-1.0f, 1.0f}) {
    // The driver's footwell and the passengers' tub.
    body.span(k.paint, {sx * 0.475f, g + 0.35f, cabin}, {sx * 0.535f, g + 1.0f, ws - 0.12f});
    body.span(k.paint, {sx * hw, g + 0.52f, rear}, {sx * (hw - kPanel), g + 0.92f, cabin + 0.05f});
    // The canopy's valance over the passengers and its posts.
    body.span(k.trim, {sx * (hw + 0.01f), g + 1.38f, rear}, {sx * (hw - 0.03f), g + 1.62f, cabin + 0.05f});
    body.span(k.dark, {sx * (hw - 0.01f), g + 0.9f, cabin}, {sx * (hw - 0.05f), g + 1.62f, cabin + 0.04f});
    body.span(k.dark, {sx * 0.45f, g + 1.06f, ws - 0.02f}, {sx * 0.5f, g + 1.64f, ws + 0.02f});  // windscreen posts
  }
  body.span(k.paint, {-hw, g + 0.35f, rear}, {hw, g + 1.15f, rear + kPanel});  // rear panel over the engine
  body.span(k.dark, {-hw + 0.05f, g + 0.36f, rear - 0.06f}, {hw - 0.05f, g + 0.46f, rear});  // rear guard
  // The canopy: a rounded roof from the windscreen to the back, closed at the back.
  body.cross_section(k.solid,
                     {{-hw - 0.02f, g + 1.6f},
                      {hw + 0.02f, g + 1.6f},
                      {hw - 0.04f, g + 1.74f},
                      {hw - 0.3f, g + 1.8f},
                      {-hw + 0.3f, g + 1.8f},
                      {-hw + 0.04f, g + 1.74f}},
                     ws + 0.15f - (rear - 0.03f),
                     (ws + 0.15f + rear - 0.03f) * 0.5f);
  // The canopy's back, with a small window in it over a black rim.
  for (const auto& [a, b] : spans(-hw, hw, {{-0.4f, 0.4f}}))
    body.span(k.solid, {a, g + 1.15f, rear}, {b, g + 1.62f, rear + 0.04f});
  body.span(k.solid, {-0.4f, g + 1.15f, rear}, {0.4f, g + 1.3f, rear + 0.04f});
  body.span(k.solid, {-0.4f, g + 1.5f, rear}, {0.4f, g + 1.62f, rear + 0.04f});
  body.span(k.trim, {-hw - 0.01f, g + 1.14f, rear - 0.01f}, {hw + 0.01f, g + 1.19f, rear + 0.05f});
  body.span(k.dark, {-0.5f, g + 1.62f, ws - 0.03f}, {0.5f, g + 1.66f, ws + 0.03f});  // windscreen header
  // Seats, the bar behind the driver and the handlebar.
  body.span(k.interior, {-0.25f, g + 0.72f, seat - 0.18f}, {0.25f, g + 0.82f, seat + 0.18f});
  body.box(k.interior, {0.5f, 0.32f, 0.08f}, {0, g + 1.0f, seat - 0.22f}, {-12, 0, 0});
  body.span(k.interior, {-hw + 0.08f, g + 0.78f, rear + 0.3f}, {hw - 0.08f, g + 0.9f, rear + 0.75f});
  body.box(k.interior, {s.width - 0.16f, 0.45f, 0.1f}, {0, g + 1.15f, rear + 0.16f}, {-8, 0, 0});
  body.span(k.dark, {-hw + 0.05f, g + 1.12f, cabin - 0.03f}, {hw - 0.05f, g + 1.16f, cabin + 0.01f});
  body.span(k.dark, {-0.35f, g + 1.17f, ws - 0.2f}, {0.35f, g + 1.2f, ws - 0.17f});
  body.span(k.dark, {-0.025f, g + 1.08f, ws - 0.2f}, {0.025f, g + 1.18f, ws - 0.15f});
  for (float sx : {-1.0f, 1.0f})
    body.span(k.interior, {sx * 0.3f, g + 1.165f, ws - 0.205f}, {sx * 0.38f, g + 1.205f, ws - 0.165f});

  glass.box(0, {0.9f, 0.55f, 0.012f}, {0, g + 1.34f, ws}, {-6, 0, 0});
  glass.span(0, {-0.4f, g + 1.3f, rear + 0.015f}, {0.4f, g + 1.5f, rear + 0.03f});

  lamps.disc_z(kHeadLamps, 0.09f, 0.05f, {0, g + 0.92f, front - 0.06f});
  for (float sx : {-1.0f, 1.0f}) {
    lamps.span(kTailLamps, {sx * 0.5f, g + 0.74f, rear - 0.015f}, {sx * 0.64f, g + 0.82f, rear + 0.005f});
    lamps.span(kBrakeLamps, {sx * 0.5f, g + 0.85f, rear - 0.015f}, {sx * 0.64f, g + 0.93f, rear + 0.005f});
  }
  lamps.span(kReverseLamps, {-0.06f, g + 0.8f, rear - 0.015f}, {0.06f, g + 0.86f, rear + 0.005f});

  out.body_at = {0, g + 0.7f, s.center_z};
  out.body = paint_mapped(body.done("auto-rickshaw body", k.count, out.body_at),
                          k,
                          0.5f,
                          -0.35f,
                          {-hw, hw},
                          {rear - s.center_z, front - s.center_z},
                          s.paint_texture_size);
  out.glass = glass.done("auto-rickshaw glass", 1);
  out.lamps = lamps.done("auto-rickshaw lamps", kLampSlots);
  out.driver_eye = {0, g + 1.38f, seat};
}

// ------------------------------------------------------------------ the jeep

void jeep(const VehicleShape& s, VehicleModel& out) {
  const BodySlots k = body_slots(1);
  const float g = s.ground(), hw = s.width * 0.5f, tub = hw - 0.12f;
  const float front = s.center_z + s.length * 0.5f, rear = s.center_z - s.length * 0.5f;
  const float belt = g + 1.3f, floor = g + 0.62f, top = g + s.height;
  const float ws = s.center_z + 0.35f;  // foot of the windscreen
  const float back = rear + 0.1f;  // the tailgate
  const float pillar = s.center_z - 0.6f;  // behind the doors
  float front_axle = front - 0.8f, rear_axle = rear + 0.8f, r = 0.38f, tyre = 0.28f;
  for (const auto& w : s.wheels) {
    front_axle = std::max(front_axle, w.hub.z);
    rear_axle = std::min(rear_axle, w.hub.z);
    r = w.radius;
    tyre = w.width;
  }
  const float arch = g + 2.0f * r + 0.08f;
  Parts body, glass, lamps;

  // Chassis, bumpers and the floor.
  for (float sx : {-1.0f, 1.0f})
    body.span(k.dark, {sx * 0.5f, g + 0.42f, rear + 0.2f}, {sx * 0.62f, g + 0.58f, front - 0.2f});
  body.span(k.dark, {-hw + 0.05f, g + 0.45f, front - 0.14f}, {hw - 0.05f, g + 0.61f, front});
  body.span(k.dark, {-hw + 0.05f, g + 0.45f, rear}, {hw - 0.05f, g + 0.61f, back});
  body.span(k.dark, {-tub + 0.05f, floor - 0.03f, back}, {tub - 0.05f, floor + 0.02f, ws});

  // The body: sides cut round the rear wheels, wheel flares, front wings.
  for (float sx : {-1.0f, 1.0f}) {
    for (const auto& [a, b] : spans(back, ws, {{rear_axle - r - 0.08f, rear_axle + r + 0.08f}}))
      body.span(k.paint, {sx * tub, floor, a}, {sx * (tub - kPanel), arch, b});
    body.span(k.paint, {sx * tub, arch, back}, {sx * (tub - kPanel), belt, ws});
    body.span(
        k.paint, {sx * (tub - 0.02f), arch, rear_axle - r - 0.16f}, {sx * hw, arch + 0.07f, rear_axle + r + 0.16f});
    body.span(
        k.dark, {sx * tub, arch - 0.04f, pillar + 0.05f}, {sx * (tub + 0.01f), belt, pillar + 0.08f});  // door line
    body.span(k.paint, {sx * 0.72f, g + 0.9f, front_axle - r - 0.25f}, {sx * hw, g + 0.96f, front - 0.12f});
    body.span(k.paint, {sx * 0.72f, g + 0.72f, front_axle - r - 0.25f}, {sx * 0.74f, g + 0.96f, front - 0.12f});
  }
  // The bonnet, sloping a little to the grille, and the grille with its slats.
  body.side_profile(
      k.paint, {{ws, g + 0.72f}, {front - 0.1f, g + 0.72f}, {front - 0.1f, g + 1.17f}, {ws, g + 1.25f}}, 1.46f);
  body.span(k.dark, {-0.4f, g + 0.76f, front - 0.11f}, {0.4f, g + 1.1f, front - 0.08f});
  for (int i = 0; i < 7; ++i) {
    const float x = -0.3f + 0.1f * static_cast<float>(i);
    body.span(k.trim, {x - 0.018f, g + 0.78f, front - 0.085f}, {x + 0.018f, g + 1.08f, front - 0.07f});
  }

  // The windscreen leaning back in its frame.
  const float lean = 10.0f, ws_h = top - 0.06f - (g + 1.25f);
  const float ws_top_z = ws - ws_h * std::sin(glm::radians(lean));
  {
    const mat4 frame = pose({0, g + 1.25f, ws}, {-lean, 0, 0});
    const float w = s.width - 0.2f;
    auto piece = [&](Parts& p, int slot, const vec3& size, const vec3& at) {
      p.add(prim::box(size), frame * pose(at), slot);
    };
    piece(body, k.trim, {w, 0.06f, 0.05f}, {0, 0.03f, 0});
    for (float sx : {-1.0f, 1.0f})
      piece(body, k.paint, {0.14f, ws_h, 0.06f}, {sx * (w * 0.5f - 0.07f), ws_h * 0.5f, 0});
    piece(body, k.paint, {w, 0.12f, 0.06f}, {0, ws_h - 0.06f, 0});
    piece(glass, 0, {w - 0.2f, ws_h - 0.16f, 0.012f}, {0, ws_h * 0.5f - 0.02f, 0});
  }
  // The hard top: roof, pillars, door and rear side windows, the back with its window.
  body.span(k.paint, {-tub - 0.02f, top - 0.07f, back - 0.02f}, {tub + 0.02f, top, ws_top_z + 0.03f});
  for (float sx : {-1.0f, 1.0f}) {
    const float xo = sx * tub, xi = sx * (tub - kPanel);
    body.span(k.paint, {xo, belt, pillar - 0.06f}, {xi, top, pillar + 0.06f});
    body.span(k.paint, {xo, belt, back}, {xi, top, back + 0.14f});
    body.span(k.paint, {xo, top - 0.2f, back}, {xi, top, ws_top_z});
    body.span(k.paint, {xo, belt, ws_top_z - 0.02f}, {xi, top, ws_top_z + 0.12f});
    body.span(k.paint, {xo, belt, pillar - 0.36f}, {xi, top, pillar - 0.06f});  // the quarter behind the door
    glass.span(0, {sx * (tub - 0.02f), belt, ws_top_z}, {sx * (tub - 0.035f), top - 0.2f, pillar});
    glass.span(0, {sx * (tub - 0.02f), belt, back + 0.14f}, {sx * (tub - 0.035f), top - 0.2f, pillar - 0.36f});
  }
  body.span(k.paint, {-tub, floor, back}, {tub, belt + 0.1f, back + kPanel});  // tailgate
  for (float sx : {-1.0f, 1.0f})
    body.span(k.paint, {sx * tub, belt + 0.1f, back}, {sx * (tub - 0.12f), top, back + kPanel});
  glass.span(0, {-tub + 0.12f, belt + 0.1f, back + 0.015f}, {tub - 0.12f, top - 0.07f, back + 0.03f});

  // Inside: the dashboard, the steering wheel, the seats.
  body.span(k.dark, {-tub + 0.06f, g + 0.95f, ws - 0.38f}, {tub - 0.06f, g + 1.2f, ws - 0.05f});
  const float driver_x = 0.4f;  // right-hand drive
  body.ring(k.dark, 0.17f, 0.02f, {driver_x, g + 1.27f, ws - 0.45f}, {-55, 0, 0});
  body.beam(k.dark, {driver_x, g + 1.27f, ws - 0.45f}, {driver_x, g + 1.1f, ws - 0.25f}, 0.04f);
  for (float sx : {-1.0f, 1.0f}) {
    body.span(k.interior, {sx * 0.17f, g + 0.76f, s.center_z - 0.55f}, {sx * 0.63f, g + 0.88f, s.center_z - 0.1f});
    body.box(k.interior, {0.46f, 0.5f, 0.1f}, {sx * 0.4f, g + 1.12f, s.center_z - 0.6f}, {-10, 0, 0});
  }
  body.span(k.interior, {-tub + 0.1f, g + 0.76f, rear + 0.45f}, {tub - 0.1f, g + 0.88f, rear + 0.9f});
  body.box(k.interior, {2 * tub - 0.2f, 0.45f, 0.1f}, {0, g + 1.1f, rear + 0.35f}, {-8, 0, 0});
  // Side mirrors.
  for (float sx : {-1.0f, 1.0f})
    body.span(k.dark, {sx * tub, g + 1.2f, ws - 0.1f}, {sx * (tub + 0.16f), g + 1.32f, ws - 0.04f});

  // The spare wheel on the tailgate, off to one side.
  out.spare = true;
  out.spare_radius = r;
  out.spare_width = tyre;
  out.spare_at = {-0.3f, g + 0.9f, back - tyre * 0.5f - 0.02f};
  out.spare_euler = {0, 90, 0};
  body.span(k.dark, {-0.38f, g + 0.84f, back - 0.04f}, {-0.22f, g + 0.96f, back});

  for (float sx : {-1.0f, 1.0f}) {
    lamps.disc_z(kHeadLamps, 0.1f, 0.05f, {sx * 0.55f, g + 0.97f, front - 0.09f});
    const float x = sx * (tub - 0.07f), z0 = back - 0.02f, z1 = back;
    lamps.span(kTailLamps, {x - 0.05f, g + 1.0f, z0}, {x + 0.05f, g + 1.1f, z1});
    lamps.span(kBrakeLamps, {x - 0.05f, g + 0.88f, z0}, {x + 0.05f, g + 0.98f, z1});
    lamps.span(kReverseLamps, {x - 0.05f, g + 0.78f, z0}, {x + 0.05f, g + 0.86f, z1});
  }

  out.body_at = {0, g + 0.95f, s.center_z};
  out.body = body.done("jeep body", k.count, out.body_at);
  out.glass = glass.done("jeep glass", 1);
  out.lamps = lamps.done("jeep lamps", kLampSlots);
  out.driver_eye = {driver_x, g + 1.58f, s.center_z - 0.3f};
}

// ------------------------------------------------------------------ the bus

void bus(const VehicleShape& s, VehicleModel& out) {
  const BodySlots k = body_slots(2);
  const float g = s.ground(), hw = s.width * 0.5f;
  const float front = s.center_z + s.length * 0.5f, rear = s.center_z - s.length * 0.5f;
  const float bottom = g + 0.35f, floor = g + 0.8f, sill = g + 1.9f, wtop = g + 2.7f, top = g + s.height;
  const float ws_low = g + 1.05f;  // the windscreen's lower edge
  // Wheel arches, and the two doors on the kerb side (the left): one ahead
  // of the front wheels, one between the axles.
  std::vector<std::pair<float, float>> arches;
  float arch_top = bottom, front_axle = rear, rear_axle = front;
  for (const auto& w : s.wheels) {
    arches.push_back({w.hub.z - w.radius - 0.1f, w.hub.z + w.radius + 0.1f});
    arch_top = std::max(arch_top, w.hub.y + w.radius + 0.08f);
    front_axle = std::max(front_axle, w.hub.z + w.radius + 0.1f);
    rear_axle = std::min(rear_axle, w.hub.z);
  }
  const float mid = (front_axle + rear_axle) * 0.5f;
  const std::vector<std::pair<float, float>> doors = {{front_axle + 0.05f, std::min(front - 0.25f, front_axle + 1.05f)},
                                                      {mid - 0.55f, mid + 0.55f}};
  Parts body, glass, lamps;

  for (float sx : {-1.0f, 1.0f}) {
    const float xo = sx * hw, xi = sx * (hw - kPanel);
    const auto& holes = sx < 0 ? doors : std::vector<std::pair<float, float>>{};
    // The lower body, cut round the wheels and the doors.
    for (const auto& [a, b] : spans(rear, front, holes)) body.span(k.paint, {xo, arch_top, a}, {xi, sill, b});
    auto skirt_holes = arches;
    skirt_holes.insert(skirt_holes.end(), holes.begin(), holes.end());
    for (const auto& [a, b] : spans(rear, front, skirt_holes)) body.span(k.paint, {xo, bottom, a}, {xi, arch_top, b});
    // Above the windows, and the pillars between them.
    body.span(k.solid, {xo, wtop, rear}, {xi, top - 0.2f, front});
    const int bays = std::max(1, static_cast<int>(std::lround((front - rear - 0.3f) / 1.3f)));
    for (int i = 0; i <= bays; ++i) {
      const float z = rear + 0.15f + (front - rear - 0.3f) * static_cast<float>(i) / static_cast<float>(bays);
      bool in_door = false;
      for (const auto& [a, b] : holes) in_door = in_door || (z > a - 0.1f && z < b + 0.1f);
      if (!in_door) body.span(k.solid, {xo, sill, z - 0.1f}, {xi, wtop, z + 0.1f});
    }
    for (const auto& [a, b] : spans(rear, front, holes))
      glass.span(0, {sx * (hw - 0.02f), sill, a}, {sx * (hw - 0.035f), wtop, b});
    // Side mirrors on their arms.
    body.span(k.dark, {xo, g + 2.3f, front - 0.1f}, {sx * (hw + 0.28f), g + 2.34f, front - 0.06f});
    body.span(k.dark, {sx * (hw + 0.25f), g + 2.0f, front - 0.12f}, {sx * (hw + 0.32f), g + 2.4f, front + 0.02f});
  }
  // The doors: two leaves in dark frames, panelled below and glazed above.
  for (const auto& [a, b] : doors) {
    const float x0 = -hw, x1 = -hw + 0.05f, m = (a + b) * 0.5f;
    for (float z : {a, m, b}) body.span(k.dark, {x0, bottom, z - 0.035f}, {x1, wtop, z + 0.035f});
    body.span(k.dark, {x0, bottom, a}, {x1, bottom + 0.08f, b});
    body.span(k.dark, {x0, g + 1.25f, a}, {x1, g + 1.31f, b});
    body.span(k.paint, {x0 + 0.01f, bottom + 0.08f, a}, {x1 - 0.01f, g + 1.25f, b});
    glass.span(0, {-hw + 0.01f, g + 1.31f, a}, {-hw + 0.025f, wtop, b});
  }
  // Front: panel under the big windscreen, corner pillars, the route board.
  body.span(k.paint, {-hw, bottom, front - kPanel}, {hw, ws_low, front});
  for (float sx : {-1.0f, 1.0f})
    body.span(k.solid, {sx * hw, ws_low, front - 0.12f}, {sx * (hw - 0.12f), top - 0.2f, front});
  body.span(k.dark, {-hw + 0.12f, wtop + 0.15f, front - 0.05f}, {hw - 0.12f, top - 0.2f, front});
  body.span(k.dark, {-0.02f, ws_low, front - 0.04f}, {0.02f, wtop + 0.15f, front - 0.01f});
  glass.span(0, {-hw + 0.12f, ws_low, front - 0.03f}, {hw - 0.12f, wtop + 0.15f, front - 0.015f});
  body.span(k.dark, {-hw - 0.02f, bottom, front}, {hw + 0.02f, bottom + 0.25f, front + 0.08f});
  // Back: panel, rear window, bumper.
  body.span(k.paint, {-hw, bottom, rear}, {hw, g + 2.1f, rear + kPanel});
  for (float sx : {-1.0f, 1.0f}) body.span(k.solid, {sx * hw, g + 2.1f, rear}, {sx * (hw - 0.2f), wtop, rear + kPanel});
  body.span(k.solid, {-hw, wtop, rear}, {hw, top - 0.2f, rear + kPanel});
  glass.span(0, {-hw + 0.2f, g + 2.1f, rear + 0.015f}, {hw - 0.2f, wtop, rear + 0.03f});
  body.span(k.dark, {-hw - 0.02f, bottom, rear - 0.08f}, {hw + 0.02f, bottom + 0.25f, rear});
  // The roof, its edges rounded off.
  body.cross_section(
      k.solid, {{-hw, top - 0.22f}, {hw, top - 0.22f}, {hw - 0.12f, top}, {-hw + 0.12f, top}}, s.length, s.center_z);
  body.span(k.trim, {-0.6f, top - 0.02f, s.center_z - 1.2f}, {0.6f, top + 0.16f, s.center_z + 0.6f});  // roof unit
  // Inside: the floor, the driver's place and rows of seats.
  body.span(k.dark, {-hw + kPanel, floor - 0.05f, rear + kPanel}, {hw - kPanel, floor, front - kPanel});
  const float driver_x = hw - 0.65f, driver_z = front - 1.3f;  // right-hand drive
  body.span(k.dark, {-hw + kPanel, g + 0.85f, front - 0.5f}, {hw - kPanel, g + 1.15f, front - kPanel});
  body.span(k.interior,
            {driver_x - 0.25f, floor + 0.4f, driver_z - 0.22f},
            {driver_x + 0.25f, floor + 0.5f, driver_z + 0.22f});
  body.box(k.interior, {0.5f, 0.6f, 0.08f}, {driver_x, floor + 0.8f, driver_z - 0.28f}, {-10, 0, 0});
  body.ring(k.dark, 0.22f, 0.025f, {driver_x, g + 1.6f, front - 0.85f}, {-25, 0, 0});
  body.beam(k.dark, {driver_x, g + 1.6f, front - 0.85f}, {driver_x, g + 1.1f, front - 0.6f}, 0.05f);
  for (float z = driver_z - 0.9f; z > rear + 0.4f; z -= 0.82f)
    for (float sx : {-1.0f, 1.0f}) {
      if (sx < 0) {
        bool by_door = false;
        for (const auto& [a, b] : doors) by_door = by_door || (z + 0.3f > a && z - 0.3f < b);
        if (by_door) continue;
      }
      const float x = sx * (hw - 0.55f);
      body.span(k.interior, {x - 0.42f, floor + 0.38f, z - 0.2f}, {x + 0.42f, floor + 0.48f, z + 0.22f});
      body.box(k.interior, {0.84f, 0.6f, 0.08f}, {x, floor + 0.78f, z - 0.24f}, {-8, 0, 0});
    }

  for (float sx : {-1.0f, 1.0f}) {
    lamps.span(kHeadLamps, {sx * (hw - 0.15f), g + 0.66f, front}, {sx * (hw - 0.55f), g + 0.84f, front + 0.02f});
    const float x0 = sx * (hw - 0.08f), x1 = sx * (hw - 0.3f);
    lamps.span(kTailLamps, {x0, g + 0.98f, rear - 0.02f}, {x1, g + 1.16f, rear});
    lamps.span(kBrakeLamps, {x0, g + 1.2f, rear - 0.02f}, {x1, g + 1.38f, rear});
    lamps.span(kReverseLamps, {x0, g + 0.78f, rear - 0.02f}, {x1, g + 0.94f, rear});
  }

  out.body_at = {0, (bottom + sill) * 0.5f, s.center_z};
  out.body = paint_mapped(body.done("bus body", k.count, out.body_at),
                          k,
                          sill - out.body_at.y,
                          bottom - out.body_at.y,
                          {-hw, hw},
                          {rear - s.center_z, front - s.center_z},
                          s.paint_texture_size);
  out.glass = glass.done("bus glass", 1);
  out.lamps = lamps.done("bus lamps", kLampSlots);
  out.driver_eye = {driver_x, g + 2.15f, driver_z};
}

std::string key_of(const VehicleShape& s) {
  std::ostringstream k;
  k << s.type << ' ' << s.width << ' ' << s.height << ' ' << s.length << ' ' << s.center_z;
  for (const auto& w : s.wheels)
    k << ' ' << w.hub.x << ' ' << w.hub.y << ' ' << w.hub.z << ' ' << w.radius << ' ' << w.width;
  return k.str();
}

}  // namespace

float VehicleShape::ground() const {
  if (wheels.empty()) return -0.5f;
  float g = wheels.front().hub.y - wheels.front().radius;
  for (const auto& w : wheels) g = std::min(g, w.hub.y - w.radius);
  return g;
}

BodySlots body_slots(int type) {
  if (type == 1) return {3, 2, 0, 1, 3, 4};
  return {0, 1, 2, 3, 4, 5};
}

eng::vec2 paint_swatch_uv(int texture_size) {
  return vec2(kPaintSwatchTexels * 0.5f / static_cast<float>(std::max(1, texture_size)));
}

const VehicleModel& vehicle_model(const VehicleShape& shape) {
  static std::map<std::string, std::unique_ptr<VehicleModel>> made;
  auto& slot = made[key_of(shape)];
  if (!slot) {
    slot = std::make_unique<VehicleModel>();
    if (shape.type == 1) jeep(shape, *slot);
    else if (shape.type == 2) bus(shape, *slot);
    else rickshaw(shape, *slot);
  }
  return *slot;
}

eng::MeshRef wheel_mesh(float radius, float width) {
  static std::map<std::pair<float, float>, eng::MeshRef> made;
  auto& m = made[{radius, width}];
  if (m) return m;
  Parts p;
  p.add(prim::wheel(radius, width, 20, 8), mat4(1.0f), 0);
  p.add(prim::wheel(radius * 0.62f, width + 0.02f, 16, 1), mat4(1.0f), 1);
  p.add(prim::wheel(radius * 0.22f, width + 0.05f, 10, 1), mat4(1.0f), 0);
  // Three dark slots across the rim: the wheel is seen to turn.
  for (int i = 0; i < 3; ++i) {
    const float a = 120.0f * static_cast<float>(i);
    const float rad = glm::radians(a);
    p.add(prim::box({width + 0.03f, radius * 0.3f, radius * 0.09f}),
          pose({0, std::cos(rad) * radius * 0.42f, std::sin(rad) * radius * 0.42f}, {a, 0, 0}),
          0);
  }
  m = p.done("wheel", 2);
  return m;
}

}  // namespace art
