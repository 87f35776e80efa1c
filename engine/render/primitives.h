#pragma once
// Procedural meshes and generic textures for the scene builders. Every function is
// deterministic: the same arguments (and seed) give the same bytes, so
// screenshots and replays do not drift between runs.
//
// Meshes are centred on the origin unless stated, Y up, counter-clockwise
// front faces, normals per face (flat) except on round surfaces.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
// width so a road texture tiles without stretching.
MeshRef road(float width, float length);

// A kerb along Z: a low box of width x height x length with a bevelled top
// inner edge. U along its length repeats every `stripe_length` metres (for a
// red/white kerb stripe texture).
MeshRef kerb(float width, float height, float length, float stripe_length = 1.0f);

// A prism: a convex side profile of points (z, y), in order around it,
// extruded along X over `width` (centred). The two caps map the profile's
// bounds onto the texture (V = 0 at the top); the faces around it run U
// across the width and V along the profile.
MeshRef prism(const std::vector<vec2>& profile_zy, float width);

// A ring lying in XZ around the Y axis: `radius` to the middle of the tube,
// `tube` the tube's radius.
MeshRef torus(float radius, float tube, int segments = 20, int sides = 8);

// Many meshes as one, each piece placed by its matrix and drawn in material
// slot `slot` (its own submeshes are merged). The result has one submesh per
// slot 0..slots-1, in order, so one renderer draws a whole model with few
// state changes. A mirroring matrix keeps the faces turned outward.
struct Piece {
  MeshRef mesh;
  mat4 transform{1.0f};
  int slot = 0;
};
MeshRef combine(std::string name, const std::vector<Piece>& pieces, int slots);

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
// Brick courses.
TextureRef brick(const vec4& brick_color, const vec4& mortar, int size = 128);
// Red and white kerb blocks along U.
TextureRef kerb_stripes(int size = 64);

// ---- tools for texture makers (the game's own art uses them too) ---------

// A hash of a cell to 0..1; tileable value noise with `period` cells across.
float hash2(int x, int y, std::uint32_t seed);
float value_noise(float x, float y, int period, std::uint32_t seed);
// The colour scaled by k (alpha kept).
vec4 shade(const vec4& c, float k);

// A texture being drawn: pixels set one by one, by rectangle or by a
// function of the texture coordinates.
struct Canvas {
  std::shared_ptr<Texture> t = std::make_shared<Texture>();
  Canvas(std::string name, int w, int h);
  void set(int x, int y, const vec4& c);
  template <class F>
  void fill(F f) {  // f(u, v) -> colour, u and v at pixel centres in 0..1
    for (int y = 0; y < t->height; ++y)
      for (int x = 0; x < t->width; ++x)
        set(x,
            y,
            f((static_cast<float>(x) + 0.5f) / static_cast<float>(t->width),
              (static_cast<float>(y) + 0.5f) / static_cast<float>(t->height)));
  }
  void rect(int x0, int y0, int x1, int y1, const vec4& c);
  TextureRef done() { return t; }
};

}  // namespace eng::prim
