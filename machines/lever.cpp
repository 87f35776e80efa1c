/*
 * Works the lever tables: run walks the rows in order, and run_one decides whether a command is
 * on, moves its part, then reads the part again to test the limit. A false result comes only from
 * an unwired reference found by need; it travels up through run_one and run, so the later rows of
 * that call are skipped. Rows affect one another only through the nodes and flags they point to,
 * so their order in a table counts.
 */
#include "machines/lever.h"

#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/core/warn.h"
#include "engine/input/input.h"
#include "engine/ui/widgets.h"
#include "state/scenes.h"

namespace machines {

namespace {
int index_of(Axis a) { return a == Axis::X ? 0 : a == Axis::Y ? 1 : 2; }
eng::vec3 unit(Axis a) {
  eng::vec3 v(0);
  v[index_of(a)] = 1;
  return v;
}
}  // namespace

std::string number_text(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(v));
  return buf;
}

void trace(std::string_view line) { eng::log(line); }

bool in_band(float v, Band band) {
  switch (band) {
    case Band::Upper: return v >= 12.0f && v <= 15.0f;
    case Band::Lower: return v >= 5.0f && v <= 8.0f;
    case Band::None: break;
  }
  return false;
}

void prepare_slider(eng::Slider& s) {
  s.set_max_value(kSliderMax);
  s.set_min_value(kSliderMin);
  // 10 lies between the bands (5..8 and 12..15), so a prepared lever starts with neither command
  // on.
  s.set_value(kSliderStart);
}

bool Key::held(const eng::InputState& in) const {
  // A code of 0 or more wins over the name; kNoKey has neither and so is never held.
  if (code >= 0) return in.held(code);
  if (!name.empty()) return in.held(name);
  return false;
}

bool Span::contains(float v) const {
  if (none) return false;
  if (has_lo && !(lo_inclusive ? v >= lo : v > lo)) return false;
  if (has_hi && !(hi_inclusive ? v <= hi : v < hi)) return false;
  return true;
}

float angle_of(const eng::Node& part, Axis axis) { return part.local_euler()[index_of(axis)]; }
float position_of(const eng::Node& part, Axis axis) { return part.local_position()[index_of(axis)]; }

void turn(eng::Node& part, Axis axis, float sign, float degrees) { part.rotate_local(unit(axis), sign * degrees); }

eng::vec3 Snap::apply(const eng::vec3& read) const {
  return {set_x ? value.x : read.x, set_y ? value.y : read.y, set_z ? value.z : read.z};
}

// only(Axis::Y, 30) applied to a reading of (10, 29.5, 0) gives (10, 30, 0).
Snap Snap::only(Axis axis, float v) {
  Snap s;
  s.value[index_of(axis)] = v;
  s.set_x = axis == Axis::X;
  s.set_y = axis == Axis::Y;
  s.set_z = axis == Axis::Z;
  return s;
}

// ---------------------------------------------------------------- LeverController

void LeverController::missing(std::string_view field) {
  if (warned_.find(field) != warned_.end()) return;
  warned_.emplace(field);
  eng::warn(*this, std::string(field) + " is not wired; its controls do nothing");
}

eng::Node* LeverController::need(const PartRef& ref) {
  // ref.node points at the controller's field, not at the part, so a field wired later is picked
  // up on the next call.
  eng::Node* n = ref.node ? *ref.node : nullptr;
  if (!n) missing(ref.field);
  return n;
}

eng::Slider* LeverController::need(const SliderRef& ref) {
  eng::Slider* s = ref.slider ? *ref.slider : nullptr;
  if (!s) missing(ref.field);
  return s;
}

bool LeverController::active(const Key& key, const SliderRef& slider, Band band, bool& ok) {
  ok = true;
  // A held key decides before the slider is looked at, so an unwired slider stops the row only
  // while the key is up.
  if (key.held(runtime().input())) return true;
  if (!slider.slider) return false;  // a command without a slider
  eng::Slider* s = need(slider);
  if (!s) {
    ok = false;
    return false;
  }
  return in_band(s->value(), band);
}

bool LeverController::run_one(const Rotation& r) {
  bool ok = true;
  bool on = r.also_when && *r.also_when;
  if (!on) on = active(r.key, r.slider, r.band, ok);
  if (!ok) return false;
  // An idle or blocked command still returns true so that the rows after it run.
  if (!on || (r.blocked_by && *r.blocked_by)) return true;
  // The opposite latch is dropped before the range test, so it clears even when the part does not
  // turn.
  if (r.clears) *r.clears = false;
  eng::Node* part = need(r.part);
  if (!part) return false;
  if (r.range.contains(angle_of(*part, r.axis))) {
    turn(*part, r.axis, r.sign, r.step);
    for (const Follower& f : r.followers) {
      eng::Node* n = need(f.part);
      if (!n) return false;
      turn(*n, r.axis, f.sign, f.step);
    }
  }
  // Tested whether or not the part turned, so a part already past the limit is snapped too. With a
  // range below 70, a step of 1 and a snap to 70 from 70 up, 69.5 turns to 70.5 and comes back to
  // 70.
  if (!r.limit.contains(angle_of(*part, r.axis))) return true;
  if (!r.log.empty()) trace(r.log);
  if (r.latch) *r.latch = true;
  if (!r.snap.none) part->set_local_euler(r.snap.apply(part->local_euler()));
  for (const Follower& f : r.followers) {
    if (f.snap.none) continue;
    eng::Node* n = need(f.part);
    if (!n) return false;
    n->set_local_euler(f.snap.apply(n->local_euler()));
  }
  return true;
}

bool LeverController::run_one(const Translation& t) {
  bool ok = true;
  const bool on = active(t.key, t.slider, t.band, ok);
  if (!ok) return false;
  if (!on) return true;
  eng::Node* part = need(t.part);
  if (!part) return false;
  if (t.range.contains(position_of(*part, t.axis)))
    part->translate_local(unit(t.axis) * (t.sign * runtime().delta_time()));
  if (t.limit.contains(position_of(*part, t.axis))) part->set_local_position(t.snap_position);
  return true;
}

bool LeverController::run(std::span<const Rotation> rows) {
  for (const Rotation& r : rows)
    if (!run_one(r)) return false;
  return true;
}

bool LeverController::run(std::span<const Translation> rows) {
  for (const Translation& t : rows)
    if (!run_one(t)) return false;
  return true;
}

void LeverController::prepare(std::initializer_list<SliderRef> sliders) {
  for (const SliderRef& ref : sliders) {
    eng::Slider* s = need(ref);
    // One unwired slider ends the preparation; the sliders listed after it are left as they were.
    if (!s) return;
    prepare_slider(*s);
  }
}

void LeverController::load_selector() { runtime().load_scene(state::scenes::kMachineSelector); }

}  // namespace machines
