#include "engine/ui/icons.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/ui_layout.h"

namespace eng {

namespace {

// Draws in icon units: the square of the icon spans -1..1 on both axes, y down.
struct Pen {
  std::vector<UiCmd>& out;
  vec2 centre;
  float half;  // pixels per icon unit
  float turn;  // radians clockwise
  vec4 ink, hole;

  vec2 at(const vec2& p) const {
    const float c = std::cos(turn), s = std::sin(turn);
    return centre + half * vec2(p.x * c - p.y * s, p.x * s + p.y * c);
  }
  // A rectangle of `size` (icon units) centred at `p`, turned by `angle` more
  // than the icon, with rounded corners of `radius` units.
  void bar(const vec2& p, const vec2& size, float radius, float angle, const vec4& colour) const {
    const vec2 c = at(p), h = size * half * 0.5f;
    UiCmd cmd;
    cmd.kind = UiCmd::Kind::Rect;
    cmd.rect = {c.x - h.x, c.y - h.y, c.x + h.x, c.y + h.y};
    cmd.color = colour;
    cmd.radius = std::min(radius * half, std::min(h.x, h.y));
    cmd.angle = turn + angle;
    out.push_back(std::move(cmd));
  }
  void disc(const vec2& p, float radius, const vec4& colour) const { bar(p, vec2(2 * radius), radius, 0, colour); }
  // A bar from `a` to `b` of thickness `w`, with round ends.
  void stroke(const vec2& a, const vec2& b, float w, const vec4& colour) const {
    const vec2 d = b - a;
    bar((a + b) * 0.5f, {w, glm::length(d) + w}, w * 0.5f, std::atan2(-d.x, d.y), colour);
  }
};

void arrow(const Pen& p) {
  // A shaft and a head of two strokes meeting at the tip.
  p.stroke({0, -0.72f}, {0, 0.82f}, 0.32f, p.ink);
  p.stroke({0, -0.78f}, {-0.62f, -0.14f}, 0.32f, p.ink);
  p.stroke({0, -0.78f}, {0.62f, -0.14f}, 0.32f, p.ink);
}

void handbrake(const Pen& p) {
  // The base plate, the lever rising from its pivot to the upper right, its
  // thicker grip, and the release button at its end.
  p.bar({-0.2f, 0.78f}, {1.3f, 0.22f}, 0.1f, 0, p.ink);
  p.disc({-0.5f, 0.5f}, 0.22f, p.ink);
  p.stroke({-0.5f, 0.5f}, {0.45f, -0.45f}, 0.22f, p.ink);
  p.stroke({0.1f, -0.1f}, {0.45f, -0.45f}, 0.36f, p.ink);
  p.disc({0.62f, -0.62f}, 0.16f, p.ink);
  p.disc({-0.5f, 0.5f}, 0.08f, p.hole);
}

void camera(const Pen& p) {
  // The body, the viewfinder on top, the lens as a ring, and the flash.
  p.bar({0, 0.12f}, {1.8f, 1.2f}, 0.2f, 0, p.ink);
  p.bar({-0.25f, -0.56f}, {0.7f, 0.36f}, 0.08f, 0, p.ink);
  p.disc({0, 0.14f}, 0.44f, p.hole);
  p.disc({0, 0.14f}, 0.3f, p.ink);
  p.bar({0.6f, -0.22f}, {0.26f, 0.14f}, 0.04f, 0, p.hole);
}

void pause(const Pen& p) {
  p.bar({-0.36f, 0}, {0.42f, 1.5f}, 0.1f, 0, p.ink);
  p.bar({0.36f, 0}, {0.42f, 1.5f}, 0.1f, 0, p.ink);
}

}  // namespace

void add_icon(std::vector<UiCmd>& out, Icon icon, const vec4& box, const vec4& ink, const vec4& hole, float angle) {
  const float side = std::min(box.z - box.x, box.w - box.y);
  if (icon == Icon::None || side <= 0) return;
  const Pen pen{out, vec2((box.x + box.z) * 0.5f, (box.y + box.w) * 0.5f), side * 0.5f, angle, ink, hole};
  switch (icon) {
    case Icon::None: break;
    case Icon::Arrow: arrow(pen); break;
    case Icon::Handbrake: handbrake(pen); break;
    case Icon::Camera: camera(pen); break;
    case Icon::Pause: pause(pen); break;
  }
}

}  // namespace eng
