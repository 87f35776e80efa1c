/*
 * Draws textures in code and offers forms that put the drawing off until first use. A drawing
 * function opens a canvas, colours each pixel from its U and V or lays rectangles over a base, and
 * returns the finished texture. The deferred forms draw nothing themselves: they build a text key
 * from their parameters and pass it on with a closure that calls the maker. Irregular detail comes
 * from hashes and noise with given seeds, not from a random source.
 */
#include "scenes/art/textures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/render/primitives.h"

namespace art {

namespace {
constexpr float kPi = 3.14159265358979f;
using eng::lerp_color;
using eng::prim::shade;
using eng::prim::value_noise;
using eng::prim::hash2;
}  // namespace

eng::TextureRef road_texture(int size, int lanes) {
  eng::TextureRef base = eng::prim::asphalt(size, 5);
  eng::prim::Canvas c("road", size, size);
  // The asphalt is made at the same size, so its pixels can replace the canvas's whole buffer. The
  // markings must come after this or they would be overwritten.
  c.t->rgba = base->rgba;
  lanes = std::max(1, lanes);
  const int edge = std::max(1, size / 32), margin = std::max(1, size / 24);
  const vec4 white{0.93f, 0.93f, 0.9f, 1}, yellow{0.96f, 0.78f, 0.15f, 1};
  c.rect(margin, 0, margin + edge, size, white);
  c.rect(size - margin - edge, 0, size - margin, size, white);
  // Lane dividers: the middle one yellow, the others white; dashed half the cycle.
  for (int i = 1; i < lanes; ++i) {
    const int x = size * i / lanes - edge / 2;
    // Only an even lane count has a middle divider: with 4 lanes it is i = 2, while with 3 lanes
    // all dividers are white.
    const bool centre = (i * 2 == lanes);
    c.rect(x, 0, x + edge, size / 2, centre ? yellow : white);
  }
  return c.done();
}

eng::TextureRef bay(const vec4& ground, const vec4& paint_colour, int size) {
  eng::prim::Canvas c("bay", size, size);
  c.fill([&](float u, float v) { return shade(ground, 0.92f + 0.16f * value_noise(u * 8, v * 8, 8, 21)); });
  const int line = std::max(2, size / 16);
  c.rect(0, 0, line, size, paint_colour);  // left
  c.rect(size - line, 0, size, size, paint_colour);  // right
  c.rect(0, 0, size, line, paint_colour);  // far end (V = 0)
  // A "P" mark in the middle.
  const int x0 = size * 3 / 8, x1 = size * 5 / 8, y0 = size * 5 / 16, y1 = size * 11 / 16, t = std::max(2, size / 24);
  // At size 128 the letter spans x 48 to 80 and y 40 to 88, with strokes 5 wide. The right stroke
  // stops at the middle, y 64, which closes the bowl.
  c.rect(x0, y0, x0 + t, y1, paint_colour);
  c.rect(x0, y0, x1, y0 + t, paint_colour);
  c.rect(x1 - t, y0, x1, (y0 + y1) / 2, paint_colour);
  // Taking t / 2 above the middle and t - t / 2 below keeps an odd thickness whole: for t = 5 the
  // bar runs from 62 to 67.
  c.rect(x0, (y0 + y1) / 2 - t / 2, x1, (y0 + y1) / 2 + t - t / 2, paint_colour);
  return c.done();
}

eng::TextureRef building_windows(
    const vec4& wall, const vec4& glass, int size, int cols, int rows, std::uint32_t seed) {
  eng::prim::Canvas c("building", size, size);
  cols = std::max(1, cols);
  rows = std::max(1, rows);
  const vec4 lit{1.0f, 0.9f, 0.6f, 1};
  c.fill([&](float u, float v) {
    // The whole part of fc and fr picks the window's cell, and the fraction is the place inside
    // that cell.
    const float fc = u * static_cast<float>(cols), fr = v * static_cast<float>(rows);
    const float iu = fc - std::floor(fc), iv = fr - std::floor(fr);
    if (iu > 0.18f && iu < 0.82f && iv > 0.2f && iv < 0.8f) {
      // Hashing the cell numbers, not the pixel, makes a window lit or dark as a whole.
      const bool on = hash2(static_cast<int>(fc), static_cast<int>(fr), seed) > 0.8f;
      // Dark glass is lightened most at the low-V edge: the share of white falls from 0.2 at iv =
      // 0.2 to 0.05 at iv = 0.8.
      return on ? lit : lerp_color(glass, vec4(1), (1.0f - iv) * 0.25f);
    }
    return shade(wall, 0.95f + 0.1f * value_noise(u * 16, v * 16, 16, seed));
  });
  return c.done();
}

// Only Flames and Camouflage use the seed. Plain ignores the accent as well.
eng::TextureRef paint(Pattern p, const vec4& base, const vec4& accent, int size, std::uint32_t seed) {
  eng::prim::Canvas c("paint", size, size);
  switch (p) {
    case Pattern::Plain: c.fill([&](float, float) { return base; }); break;
    case Pattern::Flames:
      // Tongues rising from the bottom edge, their height wavering along U.
      c.fill([&](float u, float v) {
        const float up = 1.0f - v;  // 0 at the bottom
        const float h = 0.35f + 0.25f * std::sin(u * 2 * kPi * 5) + 0.15f * value_noise(u * 12, 0.5f, 12, seed);
        // The blend towards yellow is 0.6 at the bottom edge and fades to 0 at the tip. Since up
        // is not negative, up < h also means h is above zero, so the division holds.
        if (up < h) return lerp_color(accent, vec4(1.0f, 0.85f, 0.2f, 1), glm::clamp(1.0f - up / h, 0.0f, 1.0f) * 0.6f);
        return base;
      });
      break;
    case Pattern::Stripes:
      c.fill([&](float, float v) {
        // V is cut into four equal bands, and the accent fills the middle fifth of each: in the
        // first, V from 0.1 to 0.15.
        const float b = std::fmod(v * 4.0f, 1.0f);
        return (b > 0.4f && b < 0.6f) ? accent : base;
      });
      break;
    case Pattern::Camouflage:
      c.fill([&](float u, float v) {
        const float n = value_noise(u * 6, v * 6, 6, seed) * 0.7f + value_noise(u * 12, v * 12, 12, seed + 3) * 0.3f;
        // The higher threshold must be tested first, or the darker patches would never be reached.
        if (n > 0.62f) return shade(accent, 0.7f);
        if (n > 0.45f) return accent;
        return base;
      });
      break;
    case Pattern::Dots:
      c.fill([&](float u, float v) {
        const float fu = u * 6, fv = v * 6;
        const float du = fu - std::floor(fu) - 0.5f, dv = fv - std::floor(fv) - 0.5f;
        // 0.09 is 0.3 squared: a dot of radius 0.3 in each cell of a 6 by 6 grid.
        return (du * du + dv * dv < 0.09f) ? accent : base;
      });
      break;
    case Pattern::Checker:
      c.fill([&](float u, float v) {
        return ((static_cast<int>(u * 8) + static_cast<int>(v * 8)) % 2 == 0) ? base : accent;
      });
      break;
    case Pattern::Zigzag:
      c.fill([&](float u, float v) {
        // A triangle wave along U, from 0.15 down to 0 and back six times, which bends the three
        // bands below into zigzags.
        const float t = std::fabs(std::fmod(u * 6, 1.0f) - 0.5f) * 0.3f;
        const float b = std::fmod(v * 3 + t, 1.0f);
        return (b < 0.3f) ? accent : base;
      });
      break;
  }
  return c.done();
}

// Three decimals are kept, so 0.5001 and 0.5004 give the same key part and such colours share one
// texture.
std::string key_of(const vec4& c) {
  char b[64];
  std::snprintf(b,
                sizeof b,
                "%.3f,%.3f,%.3f,%.3f",
                static_cast<double>(c.r),
                static_cast<double>(c.g),
                static_cast<double>(c.b),
                static_cast<double>(c.a));
  return b;
}

// The key must hold each parameter that changes the picture, because callers with equal keys share
// one texture.
TextureRef on_first_use(const std::string& key, std::function<TextureRef()> make) {
  return eng::texture_on_first_use(key, std::move(make));
}

// The closure copies the colours although they arrive as references, since the drawing may run
// after the caller's own values are gone.
TextureRef bay_on_first_use(const vec4& ground, const vec4& paint_colour, int size) {
  return on_first_use("bay " + key_of(ground) + " " + key_of(paint_colour) + " " + std::to_string(size),
                      [=] { return bay(ground, paint_colour, size); });
}

TextureRef building_windows_on_first_use(
    const vec4& wall, const vec4& glass, int size, int cols, int rows, std::uint32_t seed) {
  // The separators matter: without the x, 1 by 12 and 11 by 2 windows would give the same digits.
  return on_first_use("building " + key_of(wall) + " " + key_of(glass) + " " + std::to_string(size) + " " +
                          std::to_string(cols) + "x" + std::to_string(rows) + " " + std::to_string(seed),
                      [=] { return building_windows(wall, glass, size, cols, rows, seed); });
}

TextureRef stripes_on_first_use(const vec4& a, const vec4& b, int size, int count, bool horizontal) {
  return on_first_use("stripes " + key_of(a) + " " + key_of(b) + " " + std::to_string(size) + " " +
                          std::to_string(count) + (horizontal ? " h" : " v"),
                      [=] { return eng::prim::stripes(a, b, size, count, horizontal); });
}

TextureRef noise_on_first_use(const vec4& a, const vec4& b, int size, float scale, std::uint32_t seed) {
  return on_first_use("noise " + key_of(a) + " " + key_of(b) + " " + std::to_string(size) + " " +
                          std::to_string(scale) + " " + std::to_string(seed),
                      [=] { return eng::prim::noise(a, b, size, scale, seed); });
}

TextureRef checker_on_first_use(const vec4& a, const vec4& b, int size, int cells) {
  return on_first_use(
      "checker " + key_of(a) + " " + key_of(b) + " " + std::to_string(size) + " " + std::to_string(cells),
      [=] { return eng::prim::checker(a, b, size, cells); });
}

TextureRef brick_on_first_use(const vec4& brick_color, const vec4& mortar, int size) {
  return on_first_use("brick " + key_of(brick_color) + " " + key_of(mortar) + " " + std::to_string(size),
                      [=] { return eng::prim::brick(brick_color, mortar, size); });
}

TextureRef asphalt_on_first_use(int size, std::uint32_t seed) {
  return on_first_use("asphalt " + std::to_string(size) + " " + std::to_string(seed),
                      [=] { return eng::prim::asphalt(size, seed); });
}

TextureRef kerb_stripes_on_first_use(int size) {
  return on_first_use("kerb stripes " + std::to_string(size), [=] { return eng::prim::kerb_stripes(size); });
}

TextureRef stall_front(const vec4& colour, int size) {
  eng::prim::Canvas c("stall front", size, size);
  const vec4 wood{0.55f, 0.38f, 0.22f, 1}, inside{0.12f, 0.1f, 0.09f, 1};
  const vec4 cream{0.95f, 0.92f, 0.84f, 1};
  c.fill([&](float u, float v) {
    // The bands are tested from low V to high, and the first match wins. The signboard therefore
    // spans the full width, while the side frames below it run down past the counter.
    if (v < 0.14f) return shade(colour, 0.95f + 0.1f * value_noise(u * 8, v * 8, 8, 31));  // the signboard
    if (v < 0.17f || u < 0.04f || u > 0.96f) return cream;  // the frame
    if (v < 0.62f) {
      // The open front: shelves of goods in the dark.
      const float shelf = (v - 0.17f) / 0.45f * 3.0f;
      // shelf runs from 0 to 3 over the open front, giving three shelves. The last 14 percent of
      // each is its board.
      if (shelf - std::floor(shelf) > 0.86f) return shade(wood, 0.8f);
      const int item = static_cast<int>(u * 14.0f);
      const float h = hash2(item, static_cast<int>(shelf), 41);
      // The hash sets how far down the goods begin: for h = 0.5 the dark ends at 0.45 of the
      // shelf, and goods fill the rest down to the board.
      if (shelf - std::floor(shelf) < 0.2f + 0.5f * h) return inside;
      return lerp_color(shade(colour, 0.6f + 0.6f * h), vec4(0.9f, 0.8f, 0.3f, 1), hash2(item, 7, 43) * 0.5f);
    }
    if (v < 0.66f) return cream;  // the counter's edge
    // The counter: upright planks.
    const float plank = u * 10.0f;
    const float k = 0.85f + 0.25f * hash2(static_cast<int>(plank), 0, 47);
    // The first 6 percent of each of the ten planks is a dark joint. The rest takes one shade per
    // plank.
    return plank - std::floor(plank) < 0.06f ? shade(wood, 0.55f) : shade(wood, k);
  });
  return c.done();
}

TextureRef stall_front_on_first_use(const vec4& colour, int size) {
  return on_first_use("stall front " + key_of(colour) + " " + std::to_string(size),
                      [=] { return stall_front(colour, size); });
}

}  // namespace art
