/*
 * Flattens a scene's widget tree into one back-to-front list and uses that list both to draw the
 * interface and to route pointer input. Drawing walks the list forwards and emits primitive
 * commands; hit testing walks it backwards, so what is drawn last is hit first. The pointer router
 * remembers which widget each pointer id went down on, and looks that widget up in a freshly
 * collected list before acting on later events. Callers must pass the same canvas size for drawing
 * and for input, since rectangles and scale derive from it.
 */
#include "engine/ui/ui_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/ui/icons.h"

namespace eng {
namespace {

// Half-open: the left and top edges belong to the rectangle, the right and bottom do not, so two
// controls sharing an edge do not both claim a point on it.
bool contains(const vec4& r, const vec2& p) { return p.x >= r.x && p.x < r.z && p.y >= r.y && p.y < r.w; }

// Depth first, a node's own widgets before its children, so children lie over their parent. An
// inactive node ends its whole branch. Group alphas multiply on the way down: 0.5 inside 0.5 gives
// 0.25, and a group also fades widgets on its own node. Widgets at alpha 0 are still listed, so
// callers that care must test for it.
void visit(Node& n, const vec2& canvas, float alpha, std::vector<UiItem>& out) {
  if (!n.active_in_hierarchy()) return;
  if (auto* g = n.get<WidgetGroup>(); g && g->enabled()) alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
  for (auto& c : n.components())
    if (auto* w = dynamic_cast<Widget*>(c.get()); w && w->enabled()) out.push_back({w, w->screen_rect(canvas), alpha});
  // Children by order, keeping scene order among equals.
  std::vector<Node*> kids;
  for (auto& ch : n.children()) kids.push_back(ch.get());
  // Order ranks siblings only: a high order inside one branch cannot lift a widget over a later
  // branch. Nodes without a widget count as 0.
  std::stable_sort(kids.begin(), kids.end(), [](Node* a, Node* b) {
    const Widget* wa = a->get<Widget>();
    const Widget* wb = b->get<Widget>();
    return (wa ? wa->order : 0) < (wb ? wb->order : 0);
  });
  for (Node* k : kids) visit(*k, canvas, alpha, out);
}

// The kinds that can hold a pointer capture. Other widgets, such as panels, can still be hit and
// so block what lies behind them.
bool takes_pointer(const Widget* w) {
  return dynamic_cast<const Button*>(w) || dynamic_cast<const Toggle*>(w) || dynamic_cast<const Slider*>(w);
}

const vec4 kFocusRing{1.0f, 1.0f, 1.0f, 0.95f};

vec4 darker(const vec4& c, float k) { return vec4(vec3(c) * k, c.a); }
float luminance(const vec4& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }
// Dark ink on light backgrounds, white on the rest: yellow (1, 1, 0) has luminance 0.886 and gets
// dark ink, pure red has 0.299 and gets white.
vec4 ink_for(const vec4& bg) { return luminance(bg) > 0.6f ? vec4(0.1f, 0.12f, 0.16f, 1) : vec4(1); }

// Maps a point to the slider's range, with the minimum at the left or, when vertical, at the
// bottom. On a track from x 100 to 300 a pointer at 150 gives t = 0.25, which is 2 in a range of 0
// to 8. The clamp lets a drag run past the ends, and the floor of 1 avoids dividing by zero on an
// empty rectangle.
float slider_value_at(const Slider& s, const vec4& r, const vec2& p) {
  float t;
  if (s.vertical) t = (r.w - p.y) / std::max(1.0f, r.w - r.y);
  else t = (p.x - r.x) / std::max(1.0f, r.z - r.x);
  t = std::clamp(t, 0.0f, 1.0f);
  return s.min_value() + t * (s.max_value() - s.min_value());
}

// Compares addresses without dereferencing `w`, because a captured widget may already be
// destroyed. The result points into `items` and is valid only as long as that vector.
const UiItem* find_item(const std::vector<UiItem>& items, const Widget* w) {
  for (auto& i : items)
    if (i.widget == w) return &i;
  return nullptr;
}

}  // namespace

// The tighter axis decides, so the 1280 by 720 reference layout fits: 1920 by 1080 gives 1.5, and
// 1280 by 1440 stays at 1.
float ui_scale(const vec2& canvas) { return std::min(canvas.x / 1280.0f, canvas.y / 720.0f); }

std::vector<UiItem> collect_widgets(const Scene& scene, const vec2& canvas) {
  std::vector<UiItem> out;
  for (auto& r : scene.roots()) visit(*r, canvas, 1.0f, out);
  return out;
}

// Returns the topmost widget at the point, even one that cannot be pressed: a panel or a
// non-interactable button still covers what is behind it. Text, icons and fully faded widgets let
// the point through, so a label over a button does not steal its press.
Widget* hit_test(const Scene& scene, const vec2& canvas, const vec2& point) {
  const auto items = collect_widgets(scene, canvas);
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (it->alpha <= 0.0f || dynamic_cast<const Text*>(it->widget) || dynamic_cast<const IconImage*>(it->widget))
      continue;
    if (contains(it->rect, point)) return it->widget;
  }
  return nullptr;
}

std::vector<UiCmd> build_ui(const Scene& scene, const vec2& canvas, const Widget* pressed) {
  std::vector<UiCmd> out;
  const float k = ui_scale(canvas);
  for (const UiItem& it : collect_widgets(scene, canvas)) {
    const Widget* w = it.widget;
    const vec4 r = it.rect;
    const float h = r.w - r.y, wd = r.z - r.x;
    // Applies the fade inherited from the widget groups; the helpers below call it themselves, so
    // they must be given unfaded colours.
    auto col = [&](vec4 c) { return vec4(vec3(c), c.a * it.alpha); };
    auto rect = [&](const vec4& rr, const vec4& c, float radius) {
      UiCmd cmd;
      cmd.kind = UiCmd::Kind::Rect;
      cmd.rect = rr;
      cmd.color = col(c);
      // A radius above half the shorter side is cut down to it, so oversized values give round
      // ends.
      cmd.radius = std::min(radius, std::min(rr.z - rr.x, rr.w - rr.y) * 0.5f);
      out.push_back(std::move(cmd));
    };
    auto text = [&](const vec4& rr, const std::string& s, float size, const vec4& c, bool bold, Text::Align a) {
      if (s.empty()) return;
      UiCmd cmd;
      cmd.kind = UiCmd::Kind::Text;
      cmd.rect = rr;
      cmd.color = col(c);
      cmd.text = s;
      cmd.size = size;
      cmd.bold = bold;
      cmd.align = a;
      out.push_back(std::move(cmd));
    };
    if (auto* p = dynamic_cast<const Panel*>(w)) {
      rect(r, p->color, p->corner_radius * k);
    } else if (auto* t = dynamic_cast<const Text*>(w)) {
      text(r, t->text, t->size * k, t->color, t->bold, t->align);
    } else if (auto* ic = dynamic_cast<const IconImage*>(w)) {
      add_icon(out, ic->icon, r, col(ic->color), col(vec4(0, 0, 0, 0)), ic->angle);
    } else if (auto* f = dynamic_cast<const FillImage*>(w)) {
      if (f->method == FillImage::Method::Radial) {
        UiCmd cmd;
        cmd.kind = UiCmd::Kind::Pie;
        cmd.rect = r;
        cmd.color = col(f->color);
        cmd.fill = f->fill();
        out.push_back(std::move(cmd));
      } else if (f->method == FillImage::Method::Vertical) {
        // Grows upwards from the bottom edge: at 0.25 a box 100 high fills its lowest 25.
        rect({r.x, r.w - h * f->fill(), r.z, r.w}, f->color, 6 * k);
      } else {
        rect({r.x, r.y, r.x + wd * f->fill(), r.w}, f->color, 6 * k);
      }
    } else if (auto* b = dynamic_cast<const Button*>(w)) {
      vec4 c = b->color;
      // Being non-interactable wins over being pressed: the colour turns to a pale grey of its own
      // luminance and fades, so white becomes 0.85 grey at 0.55 alpha.
      if (!b->interactable) c = vec4(vec3(luminance(c) * 0.6f + 0.25f), c.a * 0.55f);
      else if (b == pressed) c = darker(c, 0.78f);
      // The focus ring: a bright rim around the button.
      if (b->focused) rect({r.x - 6 * k, r.y - 6 * k, r.z + 6 * k, r.w + 11 * k}, kFocusRing, 24 * k);
      // A soft drop shadow gives the button depth; pressing sinks it.
      const float sink = (b == pressed) ? 3 * k : 0;
      // Stays put while the face sinks by 3 units over it, leaving 2 of its 5 units showing during
      // a press. Its alpha follows the face, so a faded button has a fainter shadow.
      rect({r.x, r.y + 5 * k, r.z, r.w + 5 * k}, vec4(0, 0, 0, 0.25f * c.a), 18 * k);
      rect({r.x, r.y + sink, r.z, r.w + sink}, c, 18 * k);
      const vec4 face{r.x, r.y + sink, r.z, r.w + sink};
      vec4 label_box = face;
      if (b->icon != Icon::None) {
        // The icon fills most of a square: the whole face without a label,
        // else the face's left (or upper) end with the label beside it.
        const bool alone = b->label.empty();
        const bool tall = h > wd * 1.15f;
        // With a label the icon takes at most 55% of the long side, leaving room for the text. A
        // 200 by 60 button at scale 1 gets a square of 60, and the label box starts 64 from the
        // left.
        const float side = alone ? std::min(wd, h) : (tall ? std::min(wd, h * 0.55f) : std::min(h, wd * 0.55f));
        vec4 square;
        if (alone) {
          const vec2 mid((face.x + face.z) * 0.5f, (face.y + face.w) * 0.5f);
          square = {mid.x - side * 0.5f, mid.y - side * 0.5f, mid.x + side * 0.5f, mid.y + side * 0.5f};
        } else if (tall) {
          const float mx = (face.x + face.z) * 0.5f;
          square = {mx - side * 0.5f, face.y + 4 * k, mx + side * 0.5f, face.y + 4 * k + side};
          label_box.y = square.w;
        } else {
          square = {
              face.x + 4 * k, (face.y + face.w - side) * 0.5f, face.x + 4 * k + side, (face.y + face.w + side) * 0.5f};
          label_box.x = square.z;
        }
        const float inset = side * 0.18f;
        // Shrinks the icon inside its square after the label box was placed, so the margin also
        // separates icon and label.
        square += vec4(inset, inset, -inset, -inset);
        // Cut-outs take the face colour at full opacity, since a translucent one would let the ink
        // beneath show through.
        add_icon(out, b->icon, square, col(ink_for(c)), col(vec4(vec3(c), 1.0f)), 0);
      }
      text(label_box, b->label, std::min(h * 0.45f, 40 * k), ink_for(c), true, Text::Align::Center);
    } else if (auto* tg = dynamic_cast<const Toggle*>(w)) {
      // The pill sits at the right end and the label gets the rest. A row 50 high at scale 1 gives
      // a pill of 35 by 63 with a knob of radius 14.7, which leaves a rim of 2.8.
      const float ph = std::min(h * 0.7f, 44 * k), pw = ph * 1.8f;
      const vec4 pill{r.z - pw, r.y + (h - ph) * 0.5f, r.z, r.y + (h + ph) * 0.5f};
      const float a = tg->interactable ? 1.0f : 0.5f;
      const vec4 on{0.20f, 0.74f, 0.42f, a}, off{0.55f, 0.58f, 0.62f, a};
      if (tg->focused) {
        rect({r.x - 8 * k, r.y - 6 * k, r.z + 8 * k, r.w + 6 * k}, vec4(vec3(kFocusRing), 0.22f), 16 * k);
        rect({pill.x - 5 * k, pill.y - 5 * k, pill.z + 5 * k, pill.w + 5 * k}, kFocusRing, ph * 0.5f + 5 * k);
      }
      if (!tg->label.empty())
        text({r.x, r.y, pill.x - 10 * k, r.w},
             tg->label,
             std::min(h * 0.45f, 34 * k),
             tg->color,
             true,
             Text::Align::Left);
      rect(pill, tg->is_on() ? on : off, ph * 0.5f);
      const float kr = ph * 0.42f;
      const float cx = tg->is_on() ? pill.z - ph * 0.5f : pill.x + ph * 0.5f, cy = (pill.y + pill.w) * 0.5f;
      rect({cx - kr, cy - kr, cx + kr, cy + kr}, vec4(1, 1, 1, a), kr);
    } else if (auto* s = dynamic_cast<const Slider*>(w)) {
      const float a = s->interactable ? 1.0f : 0.5f;
      const float nv = s->normalized();
      const vec4 track{0.2f, 0.22f, 0.26f, 0.6f * a};
      vec4 fill = s->color;
      fill.a *= a;
      if (s->vertical) {
        const float tw = std::max(6 * k, wd * 0.25f), cx = (r.x + r.z) * 0.5f;
        rect({cx - tw * 0.5f, r.y, cx + tw * 0.5f, r.w}, track, tw * 0.5f);
        // The knob's centre runs over the full height, matching slider_value_at, so the knob lands
        // under the pointer; at the ends it overhangs the track by its radius.
        const float y = r.w - nv * h;
        rect({cx - tw * 0.5f, y, cx + tw * 0.5f, r.w}, fill, tw * 0.5f);
        const float kr = std::min(wd * 0.5f, 28 * k);
        rect({cx - kr, y - kr, cx + kr, y + kr}, vec4(1, 1, 1, a), kr);
      } else {
        const float th = std::max(6 * k, h * 0.25f), cy = (r.y + r.w) * 0.5f;
        rect({r.x, cy - th * 0.5f, r.z, cy + th * 0.5f}, track, th * 0.5f);
        const float x = r.x + nv * wd;
        rect({r.x, cy - th * 0.5f, x, cy + th * 0.5f}, fill, th * 0.5f);
        const float kr = std::min(h * 0.5f, 28 * k);
        rect({x - kr, cy - kr, x + kr, cy + kr}, vec4(1, 1, 1, a), kr);
      }
    } else {
      rect(r, w->color, 0);
    }
  }
  return out;
}

// A press captures its widget for that pointer id, and later events go to the captured widget
// wherever the pointer moves. Down returns whatever was hit, panels included, so a non-null result
// does not mean a capture was made. Move and Up return null without a capture or when the captured
// widget is no longer listed.
Widget* PointerRouter::handle(const Scene& scene, const vec2& canvas, const PointerEvent& e) {
  auto cap = std::find_if(captures_.begin(), captures_.end(), [&](const Capture& c) { return c.id == e.id; });
  if (e.kind == PointerEvent::Kind::Down) {
    // A second Down with the same id replaces the old capture, which keeps at most one per
    // pointer.
    if (cap != captures_.end()) captures_.erase(cap);
    Widget* w = hit_test(scene, canvas, e.position);
    if (w && takes_pointer(w)) {
      captures_.push_back({e.id, w});
      // A slider jumps to the pointer at once, while buttons and toggles wait for the release.
      if (auto* s = dynamic_cast<Slider*>(w)) s->player_set(slider_value_at(*s, w->screen_rect(canvas), e.position));
    }
    return w;
  }
  if (cap == captures_.end()) return nullptr;
  // The captured widget may be gone (its scene replaced): only act on a live one.
  const auto items = collect_widgets(scene, canvas);
  const UiItem* item = find_item(items, cap->widget);
  Widget* w = item ? cap->widget : nullptr;
  if (e.kind == PointerEvent::Kind::Move) {
    if (auto* s = dynamic_cast<Slider*>(w)) s->player_set(slider_value_at(*s, item->rect, e.position));
    return w;
  }
  // Done before the checks below, so the capture also ends when its widget is gone or the release
  // misses. `cap` is invalid from here on; `w` and `item` do not depend on it.
  captures_.erase(cap);
  if (!w) return nullptr;
  // A slider takes its final value even when released outside its rectangle, unlike the controls
  // below.
  if (auto* s = dynamic_cast<Slider*>(w)) {
    s->player_set(slider_value_at(*s, item->rect, e.position));
    return w;
  }
  // Releasing elsewhere cancels the press.
  if (hit_test(scene, canvas, e.position) != w) return nullptr;
  if (auto* b = dynamic_cast<Button*>(w)) b->click();
  else if (auto* t = dynamic_cast<Toggle*>(w)) t->player_set(!t->is_on());
  return w;
}

const Widget* PointerRouter::pressed(const Scene& scene, const vec2& canvas, int id) const {
  for (auto& c : captures_)
    if (c.id == id) {
      const auto items = collect_widgets(scene, canvas);
      // A widget hidden or destroyed during the press reports null here, though its capture stays
      // until the pointer's next Up or Down.
      return find_item(items, c.widget) ? c.widget : nullptr;
    }
  return nullptr;
}

// With several pointers down, the earliest capture whose widget is still listed wins.
const Widget* PointerRouter::any_pressed(const Scene& scene, const vec2& canvas) const {
  if (captures_.empty()) return nullptr;
  const auto items = collect_widgets(scene, canvas);
  for (auto& c : captures_)
    if (find_item(items, c.widget)) return c.widget;
  return nullptr;
}

void add_notice(std::vector<UiCmd>& cmds, const std::string& text, const vec2& canvas) {
  if (text.empty()) return;
  const float k = ui_scale(canvas);
  const float w = std::min(canvas.x - 40 * k, 760 * k), h = 64 * k;
  // Centred near the bottom: on 1280 by 720 the band spans x 260 to 1020 and y 616 to 680.
  const vec4 band{(canvas.x - w) * 0.5f, canvas.y - 40 * k - h, (canvas.x + w) * 0.5f, canvas.y - 40 * k};
  UiCmd back;
  back.kind = UiCmd::Kind::Rect;
  back.rect = band;
  back.color = {0.08f, 0.08f, 0.1f, 0.88f};
  back.radius = 12 * k;
  // The band goes in before the words so that it lies behind them; append a notice after
  // build_ui's commands to keep it over the widgets.
  cmds.push_back(std::move(back));
  UiCmd words;
  words.kind = UiCmd::Kind::Text;
  words.rect = band;
  words.color = {1, 1, 1, 1};
  words.text = text;
  words.size = 28 * k;
  words.align = Text::Align::Center;
  cmds.push_back(std::move(words));
}

}  // namespace eng
