#pragma once
// Procedural meshes and textures for the scene builders. Every function is
// deterministic: the same arguments (and seed) give the same bytes, so
// screenshots and replays do not drift between runs.
//
// Meshes are centred on the origin unless stated, Y up, counter-clockwise
// front faces, normals per face (flat) except on round surfaces.
#include <cstdint>
#include <string>

#include "engine/render/model.h"

namespace eng::prim {

// ---- meshes ---------------------------------------------------------------

// An axis-aligned box of the given full size. Each face maps the whole
// texture (0..1 in U and V). Six submeshes in the order +X, -X, +Y, -Y, +Z, -Z
// when `per_face_slots` is true, else one.
MeshRef box(const vec3& size, bool per_face_slots = false);

// A cylinder along Y, `radius`, full `height`, with `segments` around.
// Submesh 0 is the side (U around, V along the height), submesh 1 the two caps
// (a disc mapped into the 0..1 square).
MeshRef cylinder(float radius, float height, int segments = 24);

// A wheel: a cylinder along X (the axle), width `width`. Submesh 0 is the
// tread (U around the rim repeats `tread_repeats` times so a stripe texture
// reads as a tread pattern), submesh 1 the two hub faces.
MeshRef wheel(float radius, float width, int segments = 24, int tread_repeats = 8);

// A UV sphere of `radius` with `rings` latitude bands and `segments` around.
MeshRef sphere(float radius, int rings = 12, int segments = 24);

// A flat plane in XZ facing +Y, `size` in X and Z, split into `cells` x `cells`
// quads. UVs repeat `uv_repeat` times over the plane.
MeshRef plane(const vec2& size, int cells = 1, float uv_repeat = 1.0f);

// A wedge ramp: width along X, rising along +Z from height 0 at z = -length/2
// to `height` at z = +length/2. Bottom at y = 0.
MeshRef ramp(float width, float length, float height);

// A straight road strip lying on y = 0 along +Z, centred. U runs across the
// road (0 at the left edge, 1 at the right), V along it in units of the road
// width so road_texture() tiles without stretching.
MeshRef road(float width, float length);

// A kerb along Z: a low box of width x height x length with a bevelled top
// inner edge. U along its length repeats every `stripe_length` metres (for a
// red/white kerb stripe texture).
MeshRef kerb(float width, float height, float length, float stripe_length = 1.0f);

// ---- textures -------------------------------------------------------------

struct Rgb {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
};
Rgb rgb(const vec4& c);  // from 0..1 floats

TextureRef solid(const vec4& color, int size = 4);
TextureRef checker(const vec4& a, const vec4& b, int size = 64, int cells = 8);
// Stripes across U (vertical bands) of `count` pairs.
TextureRef stripes(const vec4& a, const vec4& b, int size = 64, int count = 4, bool horizontal = false);
// Value noise between two colours, `scale` features across the texture.
TextureRef noise(const vec4& a, const vec4& b, int size = 128, float scale = 8.0f, std::uint32_t seed = 1);
// Asphalt: dark grey grain.
TextureRef asphalt(int size = 128, std::uint32_t seed = 7);
// A road surface across U: asphalt with white edge lines and a dashed yellow
// centre line; V repeats one dash cycle.
TextureRef road_texture(int size = 128, int lanes = 2);
// A parking bay seen from above: ground colour with painted lines on three
// sides (open at V = 1, the entry) and a big "P" block mark in the middle.
TextureRef bay(const vec4& ground, const vec4& paint, int size = 128);
// Brick courses.
TextureRef brick(const vec4& brick_color, const vec4& mortar, int size = 128);
// A building facade: wall colour with a grid of windows, some lit.
TextureRef building_windows(const vec4& wall, const vec4& glass, int size = 128, int cols = 4, int rows = 6,
                            std::uint32_t seed = 3);
// Red and white kerb blocks along U.
TextureRef kerb_stripes(int size = 64);

// Vehicle paint from two colours. The pattern fills the whole texture so it
// reads on any body panel.
enum class Pattern { Plain, Flames, Stripes, Camouflage, Dots, Checker, Zigzag };
TextureRef paint(Pattern p, const vec4& base, const vec4& accent, int size = 128, std::uint32_t seed = 11);

}  // namespace eng::prim
