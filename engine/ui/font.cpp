/*
 * Turns a font file and UTF-8 text into an alpha atlas, line widths and textured quads. Loading
 * rasterises the characters at one fixed size; measuring and layout then decode the text, map code
 * points to baked entries and scale the stored metrics to the requested size. They read neither
 * the font file nor the atlas pixels again, but the atlas dimensions must stay those the
 * characters were packed with.
 */
#include "engine/ui/font.h"

#include <fstream>
#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

namespace eng {

namespace {
constexpr int kFirst = 32, kCount = 224;  // Latin-1 from space to U+00FF
}

struct Font::Impl {
  // stb_truetype keeps a pointer to these bytes in `info`, so the buffer must outlive it and must
  // not be reallocated.
  std::vector<unsigned char> file;
  stbtt_fontinfo info{};
  stbtt_packedchar chars[kCount]{};
  float scale = 1;
};

// Defined here because unique_ptr needs the complete Impl to destroy it.
Font::~Font() = default;

std::vector<std::uint32_t> decode_utf8(std::string_view s) {
  std::vector<std::uint32_t> out;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 99;
    // A sequence cut off by the end of the text costs one U+FFFD per leftover byte: a final E2 82
    // gives two.
    if (extra == 99 || i + extra >= s.size() + (extra == 0 ? 1 : 0) || i + extra > s.size() - 1) {
      out.push_back(extra == 0 ? c : 0xFFFDu);
      ++i;
      continue;
    }
    // Drops the length bits of the lead byte: C3 A9 starts as 3, then 3 << 6 | 0x29 gives U+00E9.
    std::uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1Fu) : extra == 2 ? (c & 0x0Fu) : (c & 0x07u);
    bool ok = true;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3Fu);
    }
    if (!ok) {
      out.push_back(0xFFFDu);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

std::unique_ptr<Font> Font::load(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "font " + path + ": cannot be opened";
    return nullptr;
  }
  std::unique_ptr<Font> f(new Font());
  f->impl_ = std::make_unique<Impl>();
  f->impl_->file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  auto& im = *f->impl_;
  if (im.file.empty() || !stbtt_InitFont(&im.info, im.file.data(), stbtt_GetFontOffsetForIndex(im.file.data(), 0))) {
    if (error) *error = "font " + path + ": not a TrueType font";
    return nullptr;
  }
  // Stops at the first size that holds the whole range; the 2 pixels of padding keep filtered
  // sampling from picking up neighbouring glyphs.
  for (int size = 1024; size <= 4096; size *= 2) {
    f->aw_ = f->ah_ = size;
    f->atlas_.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0);
    stbtt_pack_context pc;
    if (!stbtt_PackBegin(&pc, f->atlas_.data(), size, size, 0, 2, nullptr)) continue;
    const int ok = stbtt_PackFontRange(&pc, im.file.data(), 0, kBakePixels, kFirst, kCount, im.chars);
    stbtt_PackEnd(&pc);
    if (ok) break;
  }
  im.scale = stbtt_ScaleForPixelHeight(&im.info, kBakePixels);
  int a = 0, d = 0, g = 0;
  stbtt_GetFontVMetrics(&im.info, &a, &d, &g);
  f->ascent_ = static_cast<float>(a) * im.scale;
  f->descent_ = static_cast<float>(d) * im.scale;
  return f;
}

namespace {
// Keeps the index inside `chars`: 'A' (65) gives 33, while a newline or U+20AC gives 31, the entry
// of '?'.
int glyph_index(std::uint32_t cp) {
  if (cp < static_cast<std::uint32_t>(kFirst) || cp >= static_cast<std::uint32_t>(kFirst + kCount)) cp = '?';
  return static_cast<int>(cp) - kFirst;
}
}  // namespace

float Font::measure(std::string_view utf8, float px) const {
  float w = 0;
  for (std::uint32_t cp : decode_utf8(utf8)) w += impl_->chars[glyph_index(cp)].xadvance;
  return w * px / kBakePixels;
}

std::vector<Font::Quad> Font::layout(std::string_view utf8, float px, const vec2& origin) const {
  std::vector<Quad> out;
  const float k = px / kBakePixels;
  float x = 0, y = 0;
  for (std::uint32_t cp : decode_utf8(utf8)) {
    stbtt_aligned_quad q;
    stbtt_GetPackedQuad(impl_->chars, aw_, ah_, glyph_index(cp), &x, &y, &q, 0);
    // Blank glyphs such as the space need no quad; the call above has already advanced x past
    // them.
    if (q.x1 > q.x0)
      out.push_back({vec4(origin.x + q.x0 * k, origin.y + q.y0 * k, origin.x + q.x1 * k, origin.y + q.y1 * k),
                     vec4(q.s0, q.t0, q.s1, q.t1)});
  }
  return out;
}

}  // namespace eng
