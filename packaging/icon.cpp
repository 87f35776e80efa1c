// parking_icon SIZE FONT.ttf OUT.png: draws the game's icon, a parking sign
// (a white "P" in the given font on a blue rounded square with a white rim
// and a soft shadow), and writes it as a PNG. Built and run at build time;
// the install puts the pictures into the icon theme.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_image_write.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Rgba {
  float r, g, b, a;
};

// Coverage of a rounded square (centre 0, half side h, corner radius r) at
// a pixel centre, smoothed over one pixel.
float rounded_square(float x, float y, float h, float r) {
  const float qx = std::fabs(x) - (h - r), qy = std::fabs(y) - (h - r);
  const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
  return std::clamp(0.5f - outside, 0.0f, 1.0f);
}

void over(Rgba& dst, const Rgba& src, float coverage) {
  const float a = src.a * coverage;
  dst.r = src.r * a + dst.r * (1 - a);
  dst.g = src.g * a + dst.g * (1 - a);
  dst.b = src.b * a + dst.b * (1 - a);
  dst.a = a + dst.a * (1 - a);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: parking_icon SIZE FONT.ttf OUT.png\n");
    return 2;
  }
  const int size = std::atoi(argv[1]);
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "parking_icon: SIZE %s: from 16 to 1024\n", argv[1]);
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  const std::vector<unsigned char> font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  stbtt_fontinfo info;
  if (font.empty() || !stbtt_InitFont(&info, font.data(), stbtt_GetFontOffsetForIndex(font.data(), 0))) {
    std::fprintf(stderr, "parking_icon: %s: not a font that can be read\n", argv[2]);
    return 1;
  }

  const float s = static_cast<float>(size);
  std::vector<Rgba> px(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), Rgba{0, 0, 0, 0});
  const Rgba rim{1, 1, 1, 1}, blue{0.12f, 0.37f, 0.78f, 1}, shadow{0, 0, 0, 0.35f};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float cx = static_cast<float>(x) + 0.5f - s * 0.5f, cy = static_cast<float>(y) + 0.5f - s * 0.5f;
      Rgba& p = px[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)];
      over(p, shadow, rounded_square(cx - s * 0.015f, cy - s * 0.025f, s * 0.46f, s * 0.12f));
      over(p, rim, rounded_square(cx, cy, s * 0.46f, s * 0.12f));
      over(p, blue, rounded_square(cx, cy, s * 0.41f, s * 0.09f));
    }

  // The letter, centred, about two thirds of the sign high.
  const float scale = stbtt_ScaleForPixelHeight(&info, s * 0.72f);
  int x0, y0, x1, y1;
  stbtt_GetCodepointBitmapBox(&info, 'P', scale, scale, &x0, &y0, &x1, &y1);
  const int gw = x1 - x0, gh = y1 - y0;
  std::vector<unsigned char> glyph(static_cast<std::size_t>(gw) * static_cast<std::size_t>(gh));
  stbtt_MakeCodepointBitmap(&info, glyph.data(), gw, gh, gw, scale, scale, 'P');
  const int ox = (size - gw) / 2, oy = (size - gh) / 2;
  for (int y = 0; y < gh; ++y)
    for (int x = 0; x < gw; ++x) {
      const int px_x = ox + x, px_y = oy + y;
      if (px_x < 0 || px_y < 0 || px_x >= size || px_y >= size) continue;
      const float c =
          glyph[static_cast<std::size_t>(y) * static_cast<std::size_t>(gw) + static_cast<std::size_t>(x)] / 255.0f;
      over(
          px[static_cast<std::size_t>(px_y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(px_x)], rim, c);
    }

  std::vector<unsigned char> out(px.size() * 4);
  for (std::size_t i = 0; i < px.size(); ++i) {
    const Rgba& p = px[i];
    // Stored unpremultiplied, as PNG wants.
    const float a = p.a;
    auto channel = [&](float v) {
      return static_cast<unsigned char>(std::lround(std::clamp(a > 0 ? v / a : 0.0f, 0.0f, 1.0f) * 255.0f));
    };
    out[i * 4 + 0] = channel(p.r);
    out[i * 4 + 1] = channel(p.g);
    out[i * 4 + 2] = channel(p.b);
    out[i * 4 + 3] = static_cast<unsigned char>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f));
  }
  if (!stbi_write_png(argv[3], size, size, 4, out.data(), size * 4)) {
    std::fprintf(stderr, "parking_icon: %s: cannot be written\n", argv[3]);
    return 1;
  }
  return 0;
}
