/*
 * Turns a running game into text in two ways. The readable tree starts at the scene's roots and
 * goes down node by node, one line each. The exact record writes the scene, clocks, flags,
 * settings, objects and log in a fixed order of sections. Floating-point numbers in the record go
 * through exact, since a rounded print could hide a small drift between two runs.
 */
#include "scenario/scene_dump.h"

#include <sstream>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/widgets.h"
#include "scenario/script.h"
#include "state/flags.h"

namespace scenario {

namespace {
// The first binding is led by an arrow and later ones by a comma, as in " -> A, B". An empty list
// gives an empty string, so an unbound button shows no arrow.
std::string bindings(const std::vector<eng::Binding>& bs) {
  std::string s;
  for (const auto& b : bs) s += (s.empty() ? " -> " : ", ") + b.describe();
  return s;
}

void dump_node(const eng::Node& n, int depth, std::ostringstream& out) {
  out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << n.name();
  if (n.tag() != "Untagged") out << "  tag:" << n.tag();
  // An object that is off itself gets the plain note, whatever its parents are. Outside a live
  // scene, an object that is on itself gets no note at all.
  if (!n.active_self()) out << "  (inactive)";
  else if (!n.active_in_hierarchy() && n.scene() && n.scene()->live()) out << "  (inactive in hierarchy)";
  std::string comps;
  for (const auto& c : n.components()) {
    std::string item = c->type_name();
    if (!c->enabled()) item += " (disabled)";
    if (auto* b = dynamic_cast<const eng::Button*>(c.get())) {
      if (!b->interactable) item += " (not interactable)";
      item += bindings(b->on_click);
    } else if (auto* t = dynamic_cast<const eng::Toggle*>(c.get())) {
      item += t->is_on() ? " (on)" : " (off)";
      item += bindings(t->on_change);
    } else if (auto* s = dynamic_cast<const eng::Slider*>(c.get())) {
      item += bindings(s->on_change);
    }
    comps += (comps.empty() ? "" : ", ") + item;
  }
  if (!comps.empty()) out << "  [" << comps << "]";
  out << "\n";
  // Children follow their parent at once, two blanks further in, so the order is depth first.
  for (const auto& ch : n.children()) dump_node(*ch, depth + 1, out);
}

std::string v3(const eng::vec3& v) { return exact(v.x) + " " + exact(v.y) + " " + exact(v.z); }
}  // namespace

std::string dump_scene(const eng::Runtime& rt) {
  std::ostringstream out;
  const eng::Scene* s = rt.scene();
  if (!s) return "no scene loaded\n";
  out << "scene " << s->name() << " (" << s->node_count() << " objects)\n";
  for (const auto& root : s->roots()) dump_node(*root, 1, out);
  return out.str();
}

std::string describe_state(host::Host& game) {
  std::ostringstream out;
  eng::Runtime& rt = game.runtime();
  out << "scene " << rt.scene_name() << " loading " << rt.loading_scene().value_or("-") << "\n";
  out << "frames " << rt.frame_count() << " real " << exact(rt.real_time()) << " game " << exact(rt.game_time())
      << " scale " << exact(rt.time_scale()) << "\n";
  const state::Flags& f = state::flags(rt);
  out << "flags mode=" << f.mode.value_or("(unset)") << " route=" << f.route.value_or("(unset)")
      << " gameOver=" << f.gameOver << " timeOver=" << f.timeOver << " isPause=" << f.isPause
      << " isParked=" << f.isParked << " isComplete=" << f.isComplete << "\n";
  for (const auto& [k, v] : game.store().snapshot()) out << "setting " << k << " = " << v << "\n";
  if (const eng::Scene* s = rt.scene())
    s->visit([&](eng::Node& n) {
      // The pose is local, so moving a parent changes its own line but not its children's. The
      // rotation is written w first, then x, y and z.
      out << n.path() << (n.active_in_hierarchy() ? " on " : " off ") << v3(n.local_position()) << " | "
          << exact(n.local_rotation().w) << " "
          << v3({n.local_rotation().x, n.local_rotation().y, n.local_rotation().z});
      // The parts from here on appear only for components the object has, so gaining or losing one
      // of them also shows as a difference.
      if (auto* rb = n.get<eng::Rigidbody>())
        out << " | v " << v3(rb->velocity()) << " w " << v3(rb->angular_velocity());
      if (auto* t = n.get<eng::Text>()) out << " | text \"" << t->text << "\"";
      if (auto* t = n.get<eng::Toggle>()) out << " | toggle " << (t->is_on() ? "on" : "off");
      if (auto* sl = n.get<eng::Slider>()) out << " | slider " << exact(sl->value());
      if (auto* fi = n.get<eng::FillImage>()) out << " | fill " << exact(fi->fill());
      if (auto* a = n.get<eng::AudioSource>())
        out << " | audio " << (a->is_playing() ? "playing " : "stopped ") << exact(a->time());
      out << "\n";
    });
  const auto& log_lines = eng::Log::instance().lines();
  out << "log " << log_lines.size() << " lines\n";
  for (const auto& l : log_lines) out << "  " << l << "\n";
  return out.str();
}

}  // namespace scenario
