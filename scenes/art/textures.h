#pragma once
// The game's own pictures, drawn by code: the parking bay with its "P", the
// road's lane markings, building facades with their windows, and the vehicle
// paint patterns. Deterministic: the same arguments give the same pixels.
//
// The *_on_first_use forms are what the scenes use: the same picture, made
// the first time it is drawn and shared by every scene that asks for it with
// the same parameters (see eng::texture_on_first_use).
#include <cstdint>
#include <functional>
#include <string>

#include "engine/render/model.h"

namespace art {

using eng::TextureRef;
using eng::vec4;

// A road surface across U: asphalt with white edge lines and a dashed yellow
// centre line; V repeats one dash cycle.
TextureRef road_texture(int size = 128, int lanes = 2);
// A parking bay seen from above: ground colour with painted lines on three
// sides (open at V = 1, the entry) and a big "P" block mark in the middle.
TextureRef bay(const vec4& ground, const vec4& paint, int size = 128);
// A building facade: wall colour with a grid of windows, some lit.
TextureRef building_windows(
    const vec4& wall, const vec4& glass, int size = 128, int cols = 4, int rows = 6, std::uint32_t seed = 3);

// A market stall's front: a signboard in its colour over an open front of
// shelves with goods, above a plank counter.
TextureRef stall_front(const vec4& colour, int size = 128);
TextureRef stall_front_on_first_use(const vec4& colour, int size = 128);

// Vehicle paint from two colours. The pattern fills the whole texture so it
// reads on any body panel.
enum class Pattern { Plain, Flames, Stripes, Camouflage, Dots, Checker, Zigzag };
TextureRef paint(Pattern p, const vec4& base, const vec4& accent, int size = 128, std::uint32_t seed = 11);

// Made on first use, shared by parameters.
TextureRef bay_on_first_use(const vec4& ground, const vec4& paint, int size = 128);
TextureRef building_windows_on_first_use(
    const vec4& wall, const vec4& glass, int size, int cols, int rows, std::uint32_t seed);
// Any generic texture maker, by a key that names it and its parameters.
TextureRef on_first_use(const std::string& key, std::function<TextureRef()> make);
// A key part for a colour.
std::string key_of(const vec4& c);
// The engine's generic textures, made on first use and shared by parameters.
TextureRef stripes_on_first_use(const vec4& a, const vec4& b, int size, int count, bool horizontal = false);
TextureRef noise_on_first_use(const vec4& a, const vec4& b, int size, float scale, std::uint32_t seed);
TextureRef checker_on_first_use(const vec4& a, const vec4& b, int size, int cells);
TextureRef brick_on_first_use(const vec4& brick_color, const vec4& mortar, int size = 128);
TextureRef asphalt_on_first_use(int size, std::uint32_t seed);
TextureRef kerb_stripes_on_first_use(int size = 64);

}  // namespace art
