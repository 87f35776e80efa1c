#pragma once
// A TrueType font baked once into an alpha atlas (stb_truetype), with text
// measurement and glyph layout. Headless: the GL side only uploads the atlas.
// Text is UTF-8; code points outside Latin-1 show as '?'.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace eng {

class Font {
 public:
  static constexpr float kBakePixels = 64.0f;

  // Reads and bakes the font file; null with `error` set (naming the file) on failure.
  static std::unique_ptr<Font> load(const std::string& path, std::string* error);
  ~Font();

  struct Quad {
    vec4 pos;  // x0, y0, x1, y1 in pixels
    vec4 uv;  // s0, t0, s1, t1 in the atlas
  };
  // Width of a line at `px` pixels.
  float measure(std::string_view utf8, float px) const;
  // Glyph quads for a line whose baseline starts at `origin`.
  std::vector<Quad> layout(std::string_view utf8, float px, const vec2& origin) const;
  float ascent(float px) const { return ascent_ * px / kBakePixels; }
  float descent(float px) const { return descent_ * px / kBakePixels; }  // negative: below the baseline

  int atlas_width() const { return aw_; }
  int atlas_height() const { return ah_; }
  const std::vector<std::uint8_t>& atlas() const { return atlas_; }

 private:
  Font() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::vector<std::uint8_t> atlas_;
  int aw_ = 0, ah_ = 0;
  float ascent_ = 0, descent_ = 0;
};

// Decodes UTF-8 into code points (malformed bytes become U+FFFD).
std::vector<std::uint32_t> decode_utf8(std::string_view s);

}  // namespace eng
