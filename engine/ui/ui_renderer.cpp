/*
 * Turns a list of interface commands into triangles and draws them with few program changes.
 * UiRenderer::draw expands each command into quads and keeps two lists in step: im.quads with a
 * program number and a screen box, im.verts with six vertices for the same quad. group_quads then
 * sorts the boxes into runs, the vertices are copied in that order into one buffer, and each run
 * becomes one draw call. The constructor prepares the programs, the vertex layout and the font
 * textures that draw relies on. place_text, group_quads and covers_canvas make no GL calls.
 */
#include "engine/ui/ui_renderer.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/core/log.h"
#include "engine/render/gl_util.h"

namespace eng {

namespace {

// Positions arrive in canvas pixels with y growing downwards, so y is flipped here: on a 1280x720
// canvas (0, 0) becomes (-1, 1) and (1280, 720) becomes (1, -1).
const char* kVs = R"(#version 330 core
layout(location=0) in vec2 a_pos;
layout(location=1) in vec2 a_local;
layout(location=2) in vec4 a_color;
layout(location=3) in vec4 a_params;
layout(location=4) in vec3 a_uvf;
uniform vec2 u_canvas;
out vec2 v_local; out vec4 v_color; out vec4 v_params; out vec3 v_uvf;
void main() {
  v_local = a_local; v_color = a_color; v_params = a_params; v_uvf = a_uvf;
  gl_Position = vec4(a_pos.x / u_canvas.x * 2.0 - 1.0, 1.0 - a_pos.y / u_canvas.y * 2.0, 0.0, 1.0);
})";

// One program per kind of primitive (software GL runs every branch of a
// shader, so one shader for all kinds would pay for all of them on every
// pixel): 0 rounded rectangle (its edge and corners), 1 regular text, 2 pie,
// 3 bold text, 4 flat colour (the inside of a rectangle, away from its edge).
const char* kFsBody = R"(
in vec2 v_local; in vec4 v_color; in vec4 v_params; in vec3 v_uvf;
out vec4 o;
uniform sampler2D u_regular, u_bold;
void main() {
  float a = 1.0;
  vec2 half_size = v_params.xy;
#if MODE == 0
  float r = v_params.z;
  vec2 q = abs(v_local) - half_size + vec2(r);
  float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
  a = clamp(0.5 - d, 0.0, 1.0);
#elif MODE == 1
  a = texture(u_regular, v_uvf.xy).r;
#elif MODE == 3
  a = texture(u_bold, v_uvf.xy).r;
#elif MODE == 4
  a = 1.0;
#else
  float rad = min(half_size.x, half_size.y);
  float d = length(v_local);
  a = clamp(rad - d + 0.5, 0.0, 1.0);
  float ang = atan(v_local.x, -v_local.y);
  if (ang < 0.0) ang += 6.2831853;
  if (ang > v_uvf.z * 6.2831853) a = 0.0;
#endif
  o = vec4(v_color.rgb, v_color.a * a);
})";

// Fifteen floats in the order the constructor's attribute offsets expect: position at 0, local
// position at 2, colour at 4, shape parameters at 8, texture coordinates and fill at 12. A field
// moved or added here needs the same change there.
struct Vtx {
  float x, y, lx, ly, r, g, b, a, hx, hy, rad, mode, u, v, fill;
};

}  // namespace

// An empty text gives no lines and size 0. A blank line in the middle keeps its place, while a
// single newline at the end adds no line.
TextPlacement place_text(const Font& font, const UiCmd& cmd) {
  TextPlacement p;
  std::vector<std::string> lines;
  std::stringstream ss(cmd.text);
  for (std::string l; std::getline(ss, l, '\n');) lines.push_back(l);
  if (lines.empty()) return p;
  // At least one pixel each way, so an empty or inverted rectangle still gives a positive size.
  const float w = std::max(1.0f, cmd.rect.z - cmd.rect.x), h = std::max(1.0f, cmd.rect.w - cmd.rect.y);
  float size = std::max(1.0f, cmd.size);
  // Shrink to fit the rectangle: the widest line within the width, all lines within the height.
  float widest = 0;
  for (auto& l : lines) widest = std::max(widest, font.measure(l, size));
  if (widest > w) size *= w / widest;
  const float line_h = size * 1.2f;
  // The lines may exceed the height by 15% before they shrink: three lines at size 20 need 72
  // pixels, a height of 50 allows 57.5, so the size drops to about 16.
  if (line_h * static_cast<float>(lines.size()) > h * 1.15f)
    size *= h * 1.15f / (line_h * static_cast<float>(lines.size()));
  p.size = size;
  const float lh = size * 1.2f, asc = font.ascent(size), desc = font.descent(size);
  // From the top of the first line to the bottom of the last. The descent is subtracted, so it
  // counts as negative below the baseline. The first baseline then lies one ascent below the top
  // of the centred block.
  const float block = lh * static_cast<float>(lines.size() - 1) + (asc - desc);
  float y = (cmd.rect.y + cmd.rect.w) * 0.5f - block * 0.5f + asc;
  for (auto& l : lines) {
    const float lw = font.measure(l, size);
    float x = cmd.rect.x;
    if (cmd.align == Text::Align::Center) x = (cmd.rect.x + cmd.rect.z - lw) * 0.5f;
    else if (cmd.align == Text::Align::Right) x = cmd.rect.z - lw;
    // Only the stored origin is rounded to whole pixels; y keeps its fraction, so rounding errors
    // do not add up over many lines.
    p.lines.push_back({l, vec2(std::round(x), std::round(y))});
    y += lh;
  }
  return p;
}

// Kinds 0, 1, 0 without overlaps give two runs, {0, 2} and {1}; if the third quad overlaps the
// second, it opens a third run instead. Each quad may be tested against all earlier ones, so the
// cost grows with the square of the count.
std::vector<UiRun> group_quads(const std::vector<UiQuad>& quads) {
  std::vector<UiRun> runs;
  // Touching edges do not overlap: the rasteriser gives a shared edge's pixels to one side only.
  auto overlap = [](const vec4& a, const vec4& b) { return a.x < b.z && b.x < a.z && a.y < b.w && b.y < a.w; };
  for (std::size_t i = 0; i < quads.size(); ++i) {
    const UiQuad& q = quads[i];
    // The last run holding a quad this one covers: it must be drawn after that run.
    std::size_t after = 0;
    // Searching from the last run backwards lets the first match settle it. A quad goes after the
    // run it overlaps even when that run has its own kind.
    for (std::size_t r = runs.size(); r-- > 0;) {
      const bool covers = std::any_of(
          runs[r].quads.begin(), runs[r].quads.end(), [&](std::size_t k) { return overlap(quads[k].rect, q.rect); });
      if (covers) {
        after = r + 1;
        break;
      }
    }
    // The first run of its kind from there on, else a new one at the end.
    std::size_t target = after;
    while (target < runs.size() && runs[target].mode != q.mode) ++target;
    if (target == runs.size()) runs.push_back({q.mode, {}});
    runs[target].quads.push_back(i);
  }
  return runs;
}

// One rectangle must cover the canvas by itself: two opaque halves side by side give false.
bool covers_canvas(const std::vector<UiCmd>& cmds, const vec2& canvas) {
  return std::any_of(cmds.begin(), cmds.end(), [&](const UiCmd& c) {
    return c.kind == UiCmd::Kind::Rect && c.color.a >= 0.999f && c.radius < 0.5f && c.angle == 0 && c.rect.x <= 0 &&
           c.rect.y <= 0 && c.rect.z >= canvas.x && c.rect.w >= canvas.y;
  });
}

struct UiRenderer::Impl {
  static constexpr int kModes = 5;
  // prog is indexed by the mode number of the shader body; tex and fonts hold regular at 0 and
  // bold at 1, matching the texture units.
  GLuint prog[kModes] = {}, vao = 0, vbo = 0, tex[2] = {0, 0};
  GLint canvas_loc[kModes] = {-1, -1, -1, -1, -1};
  std::unique_ptr<Font> fonts[2];
  std::vector<UiQuad> quads;
  std::vector<Vtx> verts, ordered;  // six per quad: as listed, then run by run
};

UiRenderer::UiRenderer(const std::string& regular_path, const std::string& bold_path)
    : impl_(std::make_unique<Impl>()) {
  Impl& im = *impl_;
  const std::string paths[2] = {regular_path, bold_path};
  for (int i = 0; i < 2; ++i) {
    std::string err;
    im.fonts[i] = Font::load(paths[i], &err);
    if (!im.fonts[i]) log_warning("ui: " + err + "; texts are not drawn");
  }
  // Without a bold font, bold texts use a second copy of the regular one, since each slot owns its
  // font.
  if (!im.fonts[1] && im.fonts[0]) im.fonts[1] = Font::load(regular_path, nullptr);
  for (int m = 0; m < Impl::kModes; ++m) {
    // GLSL wants #version ahead of everything but comments and blank space, so the body carries
    // none and the mode is defined between the two.
    const std::string fs = "#version 330 core\n#define MODE " + std::to_string(m) + "\n" + kFsBody;
    im.prog[m] = gl_program(kVs, fs.c_str(), "interface");
    im.canvas_loc[m] = glGetUniformLocation(im.prog[m], "u_canvas");
    glUseProgram(im.prog[m]);
    // A program that does not use a sampler reports location -1, which glUniform1i ignores, so all
    // modes share these calls.
    glUniform1i(glGetUniformLocation(im.prog[m], "u_regular"), 0);
    glUniform1i(glGetUniformLocation(im.prog[m], "u_bold"), 1);
  }
  glGenVertexArrays(1, &im.vao);
  glBindVertexArray(im.vao);
  glGenBuffers(1, &im.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, im.vbo);
  const GLsizei stride = sizeof(Vtx);
  auto attr = [&](GLuint i, int n, std::size_t off) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, n, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(off * sizeof(float)));
  };
  attr(0, 2, 0);
  attr(1, 2, 2);
  attr(2, 4, 4);
  attr(3, 4, 8);
  attr(4, 3, 12);
  glBindVertexArray(0);
  for (int i = 0; i < 2; ++i) {
    glGenTextures(1, &im.tex[i]);
    glBindTexture(GL_TEXTURE_2D, im.tex[i]);
    // The atlas has one byte per pixel and unpadded rows; the default alignment of 4 would skew an
    // atlas whose width is not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (im.fonts[i])
      glTexImage2D(GL_TEXTURE_2D,
                   0,
                   GL_R8,
                   im.fonts[i]->atlas_width(),
                   im.fonts[i]->atlas_height(),
                   0,
                   GL_RED,
                   GL_UNSIGNED_BYTE,
                   im.fonts[i]->atlas().data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
}

UiRenderer::~UiRenderer() {
  glDeleteTextures(2, impl_->tex);
  glDeleteBuffers(1, &impl_->vbo);
  glDeleteVertexArrays(1, &impl_->vao);
  for (GLuint p : impl_->prog) glDeleteProgram(p);
}

const Font* UiRenderer::font(bool bold) const { return impl_->fonts[bold ? 1 : 0].get(); }

void UiRenderer::draw(const std::vector<UiCmd>& cmds, int width, int height) {
  Impl& im = *impl_;
  im.verts.clear();
  im.quads.clear();
  // Adds one quad to both lists, corners running clockwise from the top left. Local coordinates
  // are taken from the given centre, which may be that of a larger shape the quad is only a piece
  // of.
  auto quad = [&](const vec4& r,
                  const vec4& c,
                  const vec2& half,
                  float radius,
                  float mode,
                  const vec4& uv,
                  float fill,
                  const vec2& centre,
                  float angle = 0) {
    float xs[4] = {r.x, r.z, r.z, r.x}, ys[4] = {r.y, r.y, r.w, r.w};
    float lx[4], ly[4];
    for (int k = 0; k < 4; ++k) {
      lx[k] = xs[k] - centre.x;
      ly[k] = ys[k] - centre.y;
    }
    // A turned rectangle: the corners turn about the centre, the shape is
    // still measured in its own unturned frame.
    if (angle != 0) {
      // With y pointing down this turns clockwise: at a quarter turn the local point (10, 0),
      // right of the centre, moves to (0, 10), below it.
      const float ca = std::cos(angle), sa = std::sin(angle);
      for (int k = 0; k < 4; ++k) {
        xs[k] = centre.x + lx[k] * ca - ly[k] * sa;
        ys[k] = centre.y + lx[k] * sa + ly[k] * ca;
      }
    }
    const float us[4] = {uv.x, uv.z, uv.z, uv.x}, vs[4] = {uv.y, uv.y, uv.w, uv.w};
    const int order[6] = {0, 1, 2, 0, 2, 3};
    // Where it lands on screen, for grouping: the box round its (turned) corners.
    im.quads.push_back({static_cast<int>(mode + 0.5f),
                        {std::min({xs[0], xs[1], xs[2], xs[3]}),
                         std::min({ys[0], ys[1], ys[2], ys[3]}),
                         std::max({xs[0], xs[1], xs[2], xs[3]}),
                         std::max({ys[0], ys[1], ys[2], ys[3]})}});
    for (int k : order)
      im.verts.push_back(
          {xs[k], ys[k], lx[k], ly[k], c.r, c.g, c.b, c.a, half.x, half.y, radius, mode, us[k], vs[k], fill});
  };
  for (const UiCmd& c : cmds) {
    if (c.color.a <= 0.001f) continue;
    const vec2 centre((c.rect.x + c.rect.z) * 0.5f, (c.rect.y + c.rect.w) * 0.5f);
    const vec2 half((c.rect.z - c.rect.x) * 0.5f, (c.rect.w - c.rect.y) * 0.5f);
    if (half.x <= 0 || half.y <= 0) continue;
    switch (c.kind) {
      case UiCmd::Kind::Rect: {
        // One pixel of margin so the smoothed edge is not cut off. Only a band
        // along the edge (as wide as the corners' radius) needs the rounded
        // shape worked out per pixel; the inside is one flat colour, which
        // on a large panel is most of its pixels.
        const vec4 outer{c.rect.x - 1, c.rect.y - 1, c.rect.z + 1, c.rect.w + 1};
        // For a rectangle 0, 0, 200, 100 with radius 12 the band is 13 and the inside runs from
        // 13, 13 to 187, 87, clear of the rounded corners and the smoothed edge.
        const float band = std::ceil(std::max(0.0f, c.radius)) + 1;
        const vec4 inner{outer.x + band + 1, outer.y + band + 1, outer.z - band - 1, outer.w - band - 1};
        // Also catches a large radius, where the inside would be negative and the strips would
        // cross.
        if (inner.z - inner.x < 8 || inner.w - inner.y < 8) {
          quad(outer, c.color, half, c.radius, 0, vec4(0), 1, centre, c.angle);
          break;
        }
        // The five pieces share edges but never overlap, as a translucent colour would otherwise
        // blend twice and show seams. Each gets the whole rectangle's centre and half size, so the
        // edge distance comes out the same as in one quad.
        quad({outer.x, outer.y, outer.z, inner.y}, c.color, half, c.radius, 0, vec4(0), 1, centre, c.angle);  // top
        quad({outer.x, inner.w, outer.z, outer.w}, c.color, half, c.radius, 0, vec4(0), 1, centre, c.angle);  // bottom
        quad({outer.x, inner.y, inner.x, inner.w}, c.color, half, c.radius, 0, vec4(0), 1, centre, c.angle);  // left
        quad({inner.z, inner.y, outer.z, inner.w}, c.color, half, c.radius, 0, vec4(0), 1, centre, c.angle);  // right
        quad(inner, c.color, half, c.radius, 4, vec4(0), 1, centre, c.angle);
        break;
      }
      case UiCmd::Kind::Pie:
        // The margin leaves room for the smooth rim; half stays unwidened because the shader takes
        // the radius from it. A fill of 0.25 shows the quarter from the top to the right.
        quad({c.rect.x - 1, c.rect.y - 1, c.rect.z + 1, c.rect.w + 1}, c.color, half, 0, 2, vec4(0), c.fill, centre);
        break;
      case UiCmd::Kind::Text: {
        const Font* f = font(c.bold);
        if (!f) break;
        const TextPlacement pl = place_text(*f, c);
        for (auto& [line, origin] : pl.lines)
          for (const Font::Quad& q : f->layout(line, pl.size, origin))
            quad(q.pos, c.color, vec2(1), 0, c.bold ? 3.0f : 1.0f, q.uv, 1, centre);
        break;
      }
    }
  }
  // With nothing to draw, the GL state is left untouched.
  if (im.verts.empty()) return;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that an opaque target stays opaque: 0.5 over 1 gives 0.5 + 0.5 =
  // 1, where the colour factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glViewport(0, 0, width, height);
  // Uniforms belong to a program, so each one needs the canvas size.
  for (int m = 0; m < Impl::kModes; ++m) {
    glUseProgram(im.prog[m]);
    glUniform2f(im.canvas_loc[m], static_cast<float>(width), static_cast<float>(height));
  }
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, im.tex[0]);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, im.tex[1]);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(im.vao);
  const std::vector<UiRun> runs = group_quads(im.quads);
  im.ordered.clear();
  // Quad q owns vertices q * 6 to q * 6 + 5, which holds because the quad lambda fills both lists
  // together.
  for (const UiRun& run : runs)
    for (std::size_t q : run.quads)
      im.ordered.insert(im.ordered.end(),
                        im.verts.begin() + static_cast<std::ptrdiff_t>(q * 6),
                        im.verts.begin() + static_cast<std::ptrdiff_t>(q * 6 + 6));
  glBindBuffer(GL_ARRAY_BUFFER, im.vbo);
  glBufferData(
      GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(im.ordered.size() * sizeof(Vtx)), im.ordered.data(), GL_STREAM_DRAW);
  GLint first = 0;
  for (const UiRun& run : runs) {
    const auto count = static_cast<GLsizei>(run.quads.size() * 6);
    glUseProgram(im.prog[std::clamp(run.mode, 0, Impl::kModes - 1)]);
    glDrawArrays(GL_TRIANGLES, first, count);
    first += count;
  }
  // Depth test and culling stay off, and the viewport and texture bindings stay as set above.
  glBindVertexArray(0);
  glDisable(GL_BLEND);
}

}  // namespace eng
