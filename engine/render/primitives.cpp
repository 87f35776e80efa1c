/*
 * Builds meshes and textures in code from a few numbers. Each shape feeds vertices and triangles
 * to a Builder, closes index ranges with end_range() and takes the finished mesh, bounds included,
 * from done(); combine() instead merges existing meshes straight into a new one. Triangles are
 * wound counter-clockwise seen from outside, which a shape gets right through its own index order,
 * except in prism(), which turns its triangles to fit. Textures are painted on a Canvas, and the
 * random-looking ones draw on seeded functions, so equal arguments give the same picture.
 */
#include "engine/render/primitives.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace eng::prim {
namespace {

constexpr float kPi = 3.14159265358979f;

// Collects one mesh while a shape is built. vertex() adds a position, a normal and a UV together,
// so the three arrays stay the same length and one index serves all of them. Indices added since
// the last end_range() belong to no submesh yet, so a shape calls it before done().
struct Builder {
  std::shared_ptr<Mesh> m = std::make_shared<Mesh>();
  std::uint32_t range_start = 0;

  std::uint32_t vertex(const vec3& p, const vec3& n, const vec2& uv) {
    m->positions.push_back(p);
    m->normals.push_back(n);
    m->uvs.push_back(uv);
    return static_cast<std::uint32_t>(m->positions.size() - 1);
  }
  void tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) { m->indices.insert(m->indices.end(), {a, b, c}); }
  // A quad from four corners in counter-clockwise order seen from the front.
  void quad(const vec3& p0,
            const vec3& p1,
            const vec3& p2,
            const vec3& p3,
            const vec2& uv0,
            const vec2& uv1,
            const vec2& uv2,
            const vec2& uv3) {
    // The normal comes from the first three corners, so they must not lie on one line: their cross
    // product would be zero and could not be normalized. Each quad gets four vertices of its own,
    // which keeps the edges between quads hard.
    const vec3 n = glm::normalize(glm::cross(p1 - p0, p2 - p0));
    const auto a = vertex(p0, n, uv0), b = vertex(p1, n, uv1), c = vertex(p2, n, uv2), d = vertex(p3, n, uv3);
    tri(a, b, c);
    tri(a, c, d);
  }
  void end_range() {
    // Ranges follow each other without gaps: after 36 indices the first is {0, 36}, and 12 more
    // make the next {36, 12}.
    const auto end = static_cast<std::uint32_t>(m->indices.size());
    m->submeshes.push_back({range_start, end - range_start});
    range_start = end;
  }
  MeshRef done(std::string name) {
    m->name = std::move(name);
    m->compute_bounds();
    return m;
  }
};

// Small, fast, portable generator so textures are the same on every machine.
struct Rng {
  std::uint32_t s;
  // The added constant gives seed 0 a non-zero start; from a state of 0 the shifts in next() would
  // return 0 forever.
  explicit Rng(std::uint32_t seed) : s(seed * 2654435761u + 0x9E3779B9u) {}
  std::uint32_t next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  // 24 bits fit a float exactly, so the result can be 0 but never reaches 1.
  float unit() { return static_cast<float>(next() & 0xFFFFFF) / static_cast<float>(0x1000000); }
};

}  // namespace

Rgb rgb(const vec4& c) {
  // Out-of-range channels are clamped before scaling, so the cast cannot wrap; 0.5 becomes 127.5
  // and rounds to 128.
  auto b = [](float f) { return static_cast<std::uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
  return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

float hash2(int x, int y, std::uint32_t seed) {
  // The sums and products are unsigned and wrap by definition, so negative coordinates are valid
  // input. The same x, y and seed give the same value, from 0 up to but not including 1.
  std::uint32_t h =
      static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0x1000000);
}

// Tileable value noise with `period` cells across.
float value_noise(float x, float y, int period, std::uint32_t seed) {
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  auto w = [&](int ix, int iy) {
    // The remainder is taken twice because % keeps the sign of a negative index: with period 6, -1
    // gives -1, then 5 after adding 6. Index 6 gives 0, so the right edge meets the left. `period`
    // must not be 0.
    return hash2(((ix % period) + period) % period, ((iy % period) + period) % period, seed);
  };
  // Smoothstep weights, flat at both ends of a cell so that no crease shows along the grid lines;
  // fx = 0.25 gives 0.15625.
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = w(x0, y0) + (w(x0 + 1, y0) - w(x0, y0)) * sx;
  const float b = w(x0, y0 + 1) + (w(x0 + 1, y0 + 1) - w(x0, y0 + 1)) * sx;
  return a + (b - a) * sy;
}

Canvas::Canvas(std::string name, int w, int h) {
  t->name = std::move(name);
  // At least 1 x 1, so that the buffer has a texel even for a zero or negative size. It starts out
  // opaque white.
  t->width = std::max(1, w);
  t->height = std::max(1, h);
  t->rgba.assign(static_cast<std::size_t>(t->width) * static_cast<std::size_t>(t->height) * 4, 255);
}

void Canvas::set(int x, int y, const vec4& c) {
  // Texels outside the canvas are dropped, which also clips rect(). Inside, a canvas 8 wide puts
  // (2, 1) at byte (1 * 8 + 2) * 4 = 40.
  if (x < 0 || y < 0 || x >= t->width || y >= t->height) return;
  const Rgb p = rgb(c);
  auto* px =
      &t->rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(t->width) + static_cast<std::size_t>(x)) * 4];
  px[0] = p.r;
  px[1] = p.g;
  px[2] = p.b;
  px[3] = p.a;
}

void Canvas::rect(int x0, int y0, int x1, int y1, const vec4& c) {
  // The far edges are exclusive: from (2, 3) to (5, 4) three texels are set, and an empty or
  // reversed rectangle sets none.
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) set(x, y, c);
}

vec4 shade(const vec4& c, float k) { return vec4(glm::clamp(vec3(c) * k, 0.0f, 1.0f), c.a); }

// ---- meshes ---------------------------------------------------------------

MeshRef box(const vec3& size, bool per_face_slots) {
  Builder b;
  const vec3 h = size * 0.5f;
  const vec2 u00{0, 1}, u10{1, 1}, u11{1, 0}, u01{0, 0};  // V = 0 at the top of the texture
  // Corners start at the lower left of the face as its texture is seen and go round
  // counter-clockwise. With per_face_slots each face closes its own range of 6 indices, so slots 0
  // to 5 follow the order of the calls below; without it one range holds all 36.
  auto face = [&](vec3 a, vec3 bb, vec3 c, vec3 d) {
    b.quad(a, bb, c, d, u00, u10, u11, u01);
    if (per_face_slots) b.end_range();
  };
  face({h.x, -h.y, h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z});  // +X
  face({-h.x, -h.y, -h.z}, {-h.x, -h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, h.y, -h.z});  // -X
  face({-h.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z});  // +Y
  face({-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z});  // -Y
  face({-h.x, -h.y, h.z}, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z});  // +Z
  face({h.x, -h.y, -h.z}, {-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {h.x, h.y, -h.z});  // -Z
  if (!per_face_slots) b.end_range();
  return b.done("box");
}

namespace {
// A round body along an axis: `axis_x` puts the axle on X (wheel), else Y.
MeshRef round_body(const char* name, float radius, float height, int segments, float u_repeat, bool axis_x) {
  // Fewer than three segments would enclose no volume. The result has two submeshes, the side in
  // slot 0 and both caps in slot 1.
  segments = std::max(3, segments);
  Builder b;
  const float hh = height * 0.5f;
  auto place = [&](float along, float c, float s) { return axis_x ? vec3(along, c, s) : vec3(c, along, s); };
  // Side
  for (int i = 0; i <= segments; ++i) {
    // The last column lies where the first one does but carries u = u_repeat, so the texture runs
    // on to the seam instead of racing back to 0 within one segment.
    const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
    const float c = std::cos(a), s = std::sin(a);
    const vec3 n = place(0, c, s);
    const float u = u_repeat * static_cast<float>(i) / static_cast<float>(segments);
    b.vertex(place(-hh, c * radius, s * radius), n, {u, 1});
    b.vertex(place(hh, c * radius, s * radius), n, {u, 0});
  }
  for (int i = 0; i < segments; ++i) {
    // Each column holds two vertices, the -hh end at k and the +hh end at k + 1, so segment 1
    // spans vertices 2 to 5.
    const auto k = static_cast<std::uint32_t>(i * 2);
    // Outward facing with the vertex order chosen per axis so the winding is CCW from outside.
    if (axis_x) {
      b.tri(k, k + 2, k + 1);
      b.tri(k + 1, k + 2, k + 3);
    } else {
      b.tri(k, k + 1, k + 2);
      b.tri(k + 1, k + 3, k + 2);
    }
  }
  b.end_range();
  // Caps
  for (int side = -1; side <= 1; side += 2) {
    const vec3 n = place(static_cast<float>(side), 0, 0);
    // Caps repeat the rim positions with a normal along the axis; sharing the side's vertices
    // would shade the rim as if it were rounded.
    const auto centre = b.vertex(place(hh * static_cast<float>(side), 0, 0), n, {0.5f, 0.5f});
    const auto first = static_cast<std::uint32_t>(b.m->positions.size());
    for (int i = 0; i <= segments; ++i) {
      const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
      const float c = std::cos(a), s = std::sin(a);
      b.vertex(place(hh * static_cast<float>(side), c * radius, s * radius), n, {0.5f + 0.5f * c, 0.5f - 0.5f * s});
    }
    for (int i = 0; i < segments; ++i) {
      const auto p = first + static_cast<std::uint32_t>(i);
      // Swapping the axis and swapping the end each reverse the winding, so the order flips when
      // exactly one of them applies: the top of a cylinder flips, the +X end of a wheel does not.
      const bool flip = (side > 0) != axis_x;
      if (flip) b.tri(centre, p + 1, p);
      else b.tri(centre, p, p + 1);
    }
  }
  b.end_range();
  return b.done(name);
}
}  // namespace

MeshRef cylinder(float radius, float height, int segments) {
  return round_body("cylinder", radius, height, segments, 1.0f, false);
}

MeshRef wheel(float radius, float width, int segments, int tread_repeats) {
  return round_body("wheel", radius, width, segments, static_cast<float>(std::max(1, tread_repeats)), true);
}

MeshRef sphere(float radius, int rings, int segments) {
  rings = std::max(2, rings);
  segments = std::max(3, segments);
  Builder b;
  for (int r = 0; r <= rings; ++r) {
    const float v = static_cast<float>(r) / static_cast<float>(rings);
    const float th = v * kPi;
    for (int s = 0; s <= segments; ++s) {
      const float u = static_cast<float>(s) / static_cast<float>(segments);
      const float ph = u * 2 * kPi;
      const vec3 n{std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)};
      b.vertex(n * radius, n, {u, v});
    }
  }
  // A ring has one vertex more than it has segments because the seam column is doubled. With 8
  // segments a row is 9 long, so cell (r = 1, s = 2) starts at vertex 11 and the vertex below it
  // is 20.
  const auto row = static_cast<std::uint32_t>(segments + 1);
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const auto a = static_cast<std::uint32_t>(r) * row + static_cast<std::uint32_t>(s);
      // The rows at the poles collapse to a point: one triangle per cell there.
      if (r > 0) b.tri(a, a + 1, a + row);
      // The last row of cells skips this triangle, since both of its lower corners sit on the
      // bottom pole.
      if (r < rings - 1) b.tri(a + 1, a + row + 1, a + row);
    }
  b.end_range();
  return b.done("sphere");
}

MeshRef plane(const vec2& size, int cells, float uv_repeat) {
  cells = std::max(1, cells);
  Builder b;
  const auto n = static_cast<std::uint32_t>(cells + 1);
  for (int z = 0; z <= cells; ++z)
    for (int x = 0; x <= cells; ++x) {
      const float fx = static_cast<float>(x) / static_cast<float>(cells),
                  fz = static_cast<float>(z) / static_cast<float>(cells);
      // Rows run from +Z to -Z, so v grows toward -Z. Neighbouring cells share vertices, which
      // works because the whole plane has one normal.
      b.vertex({(fx - 0.5f) * size.x, 0, (0.5f - fz) * size.y}, {0, 1, 0}, {fx * uv_repeat, fz * uv_repeat});
    }
  for (std::uint32_t z = 0; z < n - 1; ++z)
    for (std::uint32_t x = 0; x < n - 1; ++x) {
      const auto a = z * n + x;
      b.tri(a, a + 1, a + n + 1);
      b.tri(a, a + n + 1, a + n);
    }
  b.end_range();
  return b.done("plane");
}

MeshRef ramp(float width, float length, float height) {
  Builder b;
  const float w = width * 0.5f, l = length * 0.5f;
  // Sloped top, rising toward +Z, facing up and out.
  b.quad({-w, 0, -l}, {-w, height, l}, {w, height, l}, {w, 0, -l}, {0, 1}, {0, 0}, {1, 0}, {1, 1});
  // Back face at +Z.
  b.quad({-w, 0, l}, {w, 0, l}, {w, height, l}, {-w, height, l}, {1, 1}, {0, 1}, {0, 0}, {1, 0});
  // Bottom.
  b.quad({-w, 0, -l}, {w, 0, -l}, {w, 0, l}, {-w, 0, l}, {0, 1}, {1, 1}, {1, 0}, {0, 0});
  // Side triangles.
  {
    const vec3 n{1, 0, 0};
    const auto a = b.vertex({w, 0, -l}, n, {0, 1}), c = b.vertex({w, 0, l}, n, {1, 1}),
               d = b.vertex({w, height, l}, n, {1, 0});
    b.tri(a, d, c);
  }
  {
    const vec3 n{-1, 0, 0};
    const auto a = b.vertex({-w, 0, -l}, n, {1, 1}), c = b.vertex({-w, height, l}, n, {0, 0}),
               d = b.vertex({-w, 0, l}, n, {0, 1});
    // Here c is the top corner and d the lower one, the reverse of the +X side, so the same a, d,
    // c order faces -X.
    b.tri(a, d, c);
  }
  b.end_range();
  return b.done("ramp");
}

MeshRef road(float width, float length) {
  Builder b;
  const float w = width * 0.5f, l = length * 0.5f;
  // One texture repeat covers a stretch as long as the road is wide, which keeps the texture's
  // proportions: 4 wide and 20 long gives v = 5. The floor avoids a division by zero width.
  const float v = length / std::max(0.01f, width);
  b.quad({-w, 0, l}, {w, 0, l}, {w, 0, -l}, {-w, 0, -l}, {0, 0}, {1, 0}, {1, v}, {0, v});
  b.end_range();
  return b.done("road");
}

MeshRef kerb(float width, float height, float length, float stripe_length) {
  Builder b;
  // The bevel cuts 30% of the smaller dimension off the upper -X edge, so it cannot use up the top
  // or the inner side: width 0.5 and height 0.2 give 0.06.
  const float w = width * 0.5f, l = length * 0.5f, bev = std::min(width, height) * 0.3f;
  const float u = length / std::max(0.01f, stripe_length);
  // Outer side (+X), bevel, top, inner side (-X), ends.
  b.quad({w, 0, l}, {w, 0, -l}, {w, height, -l}, {w, height, l}, {0, 1}, {u, 1}, {u, 0}, {0, 0});
  b.quad({-w + bev, height, l},
         {-w + bev, height, -l},
         {-w, height - bev, -l},
         {-w, height - bev, l},
         {u, 0},
         {0, 0},
         {0, 1},
         {u, 1});
  b.quad(
      {w, height, l}, {w, height, -l}, {-w + bev, height, -l}, {-w + bev, height, l}, {u, 0}, {0, 0}, {0, 1}, {u, 1});
  b.quad({-w, 0, -l}, {-w, 0, l}, {-w, height - bev, l}, {-w, height - bev, -l}, {0, 1}, {u, 1}, {u, 0}, {0, 0});
  for (int side = -1; side <= 1; side += 2) {
    const float z = l * static_cast<float>(side);
    const vec3 n{0, 0, static_cast<float>(side)};
    // The end is a convex pentagon, fanned from p0. Both ends list their corners in the same
    // order, so the -Z end swaps two indices per triangle to face outward.
    const auto p0 = b.vertex({-w, 0, z}, n, {0, 1}), p1 = b.vertex({w, 0, z}, n, {1, 1}),
               p2 = b.vertex({w, height, z}, n, {1, 0}), p3 = b.vertex({-w + bev, height, z}, n, {0.3f, 0}),
               p4 = b.vertex({-w, height - bev, z}, n, {0, 0.3f});
    if (side > 0) {
      b.tri(p0, p1, p2);
      b.tri(p0, p2, p3);
      b.tri(p0, p3, p4);
    } else {
      b.tri(p0, p2, p1);
      b.tri(p0, p3, p2);
      b.tri(p0, p4, p3);
    }
  }
  b.end_range();
  return b.done("kerb");
}

MeshRef prism(const std::vector<vec2>& profile, float width) {
  Builder b;
  // Fewer than three corners give no face; the mesh is then empty but still has its one submesh,
  // of zero indices.
  if (profile.size() < 3) {
    b.end_range();
    return b.done("prism");
  }
  const float h = width * 0.5f;
  vec2 lo = profile[0], hi = profile[0], centre(0);
  for (const vec2& p : profile) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
    centre += p;
  }
  centre /= static_cast<float>(profile.size());
  // Floored so that the cap UVs below never divide by zero when the profile is flat in one
  // direction.
  const vec2 span = glm::max(hi - lo, vec2(1e-4f));
  // Profile x runs along Z and profile y is height, while the width is extruded along X.
  auto at = [](float x, const vec2& p) { return vec3(x, p.y, p.x); };
  // A triangle turned so that it faces along `n`.
  auto facing = [&](std::uint32_t i, std::uint32_t j, std::uint32_t k, const vec3& n) {
    const vec3 f = glm::cross(b.m->positions[j] - b.m->positions[i], b.m->positions[k] - b.m->positions[i]);
    // Checking against the wanted normal lets the profile be listed in either direction.
    if (glm::dot(f, n) >= 0) b.tri(i, j, k);
    else b.tri(i, k, j);
  };
  // The faces around the profile.
  float perimeter = 0;
  for (std::size_t i = 0; i < profile.size(); ++i)
    perimeter += glm::length(profile[(i + 1) % profile.size()] - profile[i]);
  float run = 0;
  for (std::size_t i = 0; i < profile.size(); ++i) {
    const vec2 p = profile[i], q = profile[(i + 1) % profile.size()];
    const float len = glm::length(q - p);
    // Repeated corners, such as a closing copy of the first, have no direction to derive a normal
    // from. If all corners coincide every edge stops here, before the division by a zero
    // perimeter.
    if (len < 1e-6f) continue;
    vec2 out2{(q - p).y, -(q - p).x};
    // The perpendicular is turned away from the mean of the corners. For a unit square the edge
    // (0, 0) to (1, 0) gives (0, -1), already pointing away from the centre (0.5, 0.5); walked the
    // other way it gives (0, 1) and is negated.
    if (glm::dot(out2, (p + q) * 0.5f - centre) < 0) out2 = -out2;
    const vec3 n = glm::normalize(vec3(0, out2.y, out2.x));
    const float v0 = run / perimeter, v1 = (run + len) / perimeter;
    run += len;
    const auto a = b.vertex(at(-h, p), n, {0, v0}), c = b.vertex(at(h, p), n, {1, v0}),
               d = b.vertex(at(h, q), n, {1, v1}), e = b.vertex(at(-h, q), n, {0, v1});
    facing(a, c, d, n);
    facing(a, d, e, n);
  }
  // The two caps, as fans.
  for (int side = -1; side <= 1; side += 2) {
    const vec3 n{static_cast<float>(side), 0, 0};
    const auto first = static_cast<std::uint32_t>(b.m->positions.size());
    for (const vec2& p : profile)
      b.vertex(at(h * static_cast<float>(side), p), n, {(p.x - lo.x) / span.x, 1.0f - (p.y - lo.y) / span.y});
    // A fan from the first corner fills a convex profile exactly; four corners give the triangles
    // 0-1-2 and 0-2-3.
    for (std::uint32_t i = 1; i + 1 < profile.size(); ++i) facing(first, first + i, first + i + 1, n);
  }
  b.end_range();
  return b.done("prism");
}

MeshRef torus(float radius, float tube, int segments, int sides) {
  segments = std::max(3, segments);
  sides = std::max(3, sides);
  Builder b;
  for (int i = 0; i <= segments; ++i) {
    const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
    const vec3 dir{std::cos(a), 0, std::sin(a)};
    for (int j = 0; j <= sides; ++j) {
      const float t = 2 * kPi * static_cast<float>(j) / static_cast<float>(sides);
      // The normal turns around the tube, from straight outward at t = 0 to straight up at a
      // quarter turn. The first ring and the first side are repeated at the end so that the UVs
      // reach 1.
      const vec3 n = dir * std::cos(t) + vec3(0, std::sin(t), 0);
      b.vertex(
          dir * radius + n * tube,
          n,
          {static_cast<float>(i) / static_cast<float>(segments), static_cast<float>(j) / static_cast<float>(sides)});
    }
  }
  const auto row = static_cast<std::uint32_t>(sides + 1);
  for (int i = 0; i < segments; ++i)
    for (int j = 0; j < sides; ++j) {
      const auto a = static_cast<std::uint32_t>(i) * row + static_cast<std::uint32_t>(j);
      // Counter-clockwise seen from outside the tube.
      b.tri(a, a + 1, a + row);
      b.tri(a + 1, a + row + 1, a + row);
    }
  b.end_range();
  return b.done("torus");
}

MeshRef combine(std::string name, const std::vector<Piece>& pieces, int slots) {
  auto m = std::make_shared<Mesh>();
  m->name = std::move(name);
  slots = std::max(1, slots);
  // Going slot by slot keeps the indices of a slot in one run, which a submesh range requires,
  // whatever the order of the pieces.
  for (int slot = 0; slot < slots; ++slot) {
    Mesh::Range range;
    range.first = static_cast<std::uint32_t>(m->indices.size());
    for (const Piece& p : pieces) {
      // Slots out of range are clamped to the nearest one rather than dropped. A piece goes into
      // its slot whole; its own submesh ranges are not carried over.
      if (!p.mesh || std::clamp(p.slot, 0, slots - 1) != slot) continue;
      // Under uneven scaling the plain matrix would tilt normals off their surface; the inverse
      // transpose keeps them perpendicular, and the lengths are restored below.
      const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(p.transform)));
      // A negative determinant means the transform mirrors the piece, which turns its triangles
      // inside out, so the last two indices of each are swapped to restore the winding.
      const bool mirrored = glm::determinant(glm::mat3(p.transform)) < 0;
      const auto base = static_cast<std::uint32_t>(m->positions.size());
      for (std::size_t i = 0; i < p.mesh->positions.size(); ++i) {
        m->positions.push_back(vec3(p.transform * vec4(p.mesh->positions[i], 1.0f)));
        // Missing normals become straight up and missing UVs zero, so the merged arrays stay
        // equally long.
        const vec3 n = i < p.mesh->normals.size() ? normal * p.mesh->normals[i] : vec3(0, 1, 0);
        m->normals.push_back(glm::length(n) > 1e-8f ? glm::normalize(n) : vec3(0, 1, 0));
        m->uvs.push_back(i < p.mesh->uvs.size() ? p.mesh->uvs[i] : vec2(0));
      }
      const auto& idx = p.mesh->indices;
      for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
        m->indices.push_back(base + idx[t]);
        m->indices.push_back(base + idx[mirrored ? t + 2 : t + 1]);
        m->indices.push_back(base + idx[mirrored ? t + 1 : t + 2]);
      }
    }
    // A slot without pieces still gets a range, with count 0, so that range numbers keep matching
    // slot numbers.
    range.count = static_cast<std::uint32_t>(m->indices.size()) - range.first;
    m->submeshes.push_back(range);
  }
  m->compute_bounds();
  return m;
}

// ---- textures -------------------------------------------------------------

TextureRef solid(const vec4& color, int size) {
  Canvas c("solid", size, size);
  c.fill([&](float, float) { return color; });
  return c.done();
}

TextureRef checker(const vec4& a, const vec4& b, int size, int cells) {
  Canvas c("checker", size, size);
  cells = std::max(1, cells);
  c.fill([&](float u, float v) {
    // Column plus row changes parity at each cell border: with 4 cells, u = 0.3 and v = 0.6 fall
    // in column 1 and row 2, sum 3, so the texel is `b`. An even cell count keeps the squares
    // alternating where the texture repeats.
    const int i = static_cast<int>(u * static_cast<float>(cells)) + static_cast<int>(v * static_cast<float>(cells));
    return (i % 2 == 0) ? a : b;
  });
  return c.done();
}

TextureRef stripes(const vec4& a, const vec4& b, int size, int count, bool horizontal) {
  Canvas c("stripes", size, size);
  count = std::max(1, count);
  c.fill([&](float u, float v) {
    const float t = horizontal ? v : u;
    // Each count is a pair of bands, so the texture ends on `b` and repeats without a double band.
    // With count = 2, t = 0.6 lands in band 2 and gives `a`.
    return (static_cast<int>(t * static_cast<float>(count * 2)) % 2 == 0) ? a : b;
  });
  return c.done();
}

TextureRef noise(const vec4& a, const vec4& b, int size, float scale, std::uint32_t seed) {
  Canvas c("noise", size, size);
  // Truncated to whole cells, because the noise joins up at the texture's edges only if a whole
  // number of cells fits across; 6.7 becomes 6.
  const int period = std::max(1, static_cast<int>(scale));
  const auto fp = static_cast<float>(period);
  c.fill([&](float u, float v) {
    // The finer layer has four times the cells and the period to match, so it tiles too. The
    // weights add up to 1, which keeps n between 0 and 1.
    float n = 0.65f * value_noise(u * fp, v * fp, period, seed) +
              0.35f * value_noise(u * fp * 4, v * fp * 4, period * 4, seed + 17);
    return lerp_color(a, b, n);
  });
  return c.done();
}

TextureRef asphalt(int size, std::uint32_t seed) {
  Canvas c("asphalt", size, size);
  const vec4 base{0.24f, 0.24f, 0.26f, 1}, light{0.36f, 0.36f, 0.37f, 1};
  Rng r(seed);
  for (int y = 0; y < c.t->height; ++y)
    for (int x = 0; x < c.t->width; ++x) {
      const float u = static_cast<float>(x) / static_cast<float>(size),
                  v = static_cast<float>(y) / static_cast<float>(size);
      // Soft blotches and per-texel grain in equal parts. The generator advances once per texel,
      // so changing the loop order would change the picture. The factor below keeps the mix under
      // 0.8, short of the full light colour.
      float n = 0.5f * value_noise(u * 6, v * 6, 6, seed) + 0.5f * r.unit();
      c.set(x, y, lerp_color(base, light, n * 0.8f));
    }
  return c.done();
}

TextureRef brick(const vec4& brick_color, const vec4& mortar, int size) {
  Canvas c("brick", size, size);
  const int rows = 8, cols = 4;
  c.fill([&](float u, float v) {
    const float fr = v * rows;
    const int row = static_cast<int>(fr);
    // Odd rows shift by half a brick. For u = 0.3 and v = 0.2, fr = 1.6 is row 1 and fc = 1.2 +
    // 0.5 = 1.7, so the texel lies in brick 1 of that row.
    const float fc = u * cols + ((row % 2) ? 0.5f : 0.0f);
    const float in_r = fr - std::floor(fr), in_c = fc - std::floor(fc);
    // A brick is twice as wide as it is tall, so half the fraction gives upright joints as thick
    // as the level ones: at size 256 both are 3.84 texels.
    if (in_r < 0.12f || in_c < 0.06f) return mortar;
    // The hash takes the brick's column and row, not the texel, so a brick has one brightness
    // throughout, between 0.85 and 1.15 times its colour.
    const float k = 0.85f + 0.3f * hash2(static_cast<int>(std::floor(fc)), row, 9);
    return shade(brick_color, k);
  });
  return c.done();
}

// One red and one white half side by side, so a mesh sets the stripe length through its u repeat,
// as kerb() does with stripe_length.
TextureRef kerb_stripes(int size) { return stripes({0.85f, 0.1f, 0.1f, 1}, {0.95f, 0.95f, 0.95f, 1}, size, 1, false); }

}  // namespace eng::prim
