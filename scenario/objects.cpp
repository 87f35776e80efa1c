/*
 * Turns a script's object reference into one node by walking the loaded scene, collecting the
 * matches and deciding by their number. The tag branch filters on activity while it collects; the
 * name and path branch collects first and uses activity to break a tie. The result holds either a
 * node or an error text, with the unknown flag raised where nothing matched, so that a caller can
 * tell an object that may still appear from an ambiguous reference.
 */
#include "scenario/objects.h"

#include <vector>

#include "engine/core/scene.h"

namespace scenario {

namespace {
std::string list_paths(const std::vector<eng::Node*>& nodes) {
  std::string s;
  // Six paths at most keep the error readable: eight matches give six paths and then ", ...".
  for (std::size_t i = 0; i < nodes.size() && i < 6; ++i) {
    if (i) s += ", ";
    s += nodes[i]->path();
    s += nodes[i]->active_in_hierarchy() ? " (active)" : " (inactive)";
  }
  if (nodes.size() > 6) s += ", ...";
  return s;
}
}  // namespace

Resolution resolve(const eng::Runtime& rt, std::string_view ref) {
  Resolution r;
  const eng::Scene* scene = rt.scene();
  // Without a scene the visits below are skipped, nothing matches and the error ends "in scene
  // (none)".
  const std::string scene_name = scene ? scene->name() : std::string("(none)");
  if (ref.empty()) {
    r.error = "empty object name";
    return r;
  }
  std::vector<eng::Node*> matches;
  constexpr std::string_view kTag = "tag:";
  if (ref.substr(0, kTag.size()) == kTag) {
    const std::string_view tag = ref.substr(kTag.size());
    if (scene)
      scene->visit([&](eng::Node& n) {
        if (n.tag() == tag && n.active_in_hierarchy()) matches.push_back(&n);
      });
    if (matches.size() == 1) {
      r.node = matches.front();
    } else if (matches.empty()) {
      r.unknown = true;
      r.error = "no active object with tag \"" + std::string(tag) + "\" in scene " + scene_name;
    } else {
      r.error = "tag \"" + std::string(tag) + "\" is ambiguous: " + std::to_string(matches.size()) +
                " active objects carry it: " + list_paths(matches);
    }
    return r;
  }

  const bool is_path = ref.find('/') != std::string_view::npos;
  if (scene)
    scene->visit([&](eng::Node& n) {
      if (is_path ? n.path() == ref : n.name() == ref) matches.push_back(&n);
    });
  if (matches.size() == 1) {
    r.node = matches.front();
    return r;
  }
  if (matches.empty()) {
    r.unknown = true;
    r.error = std::string("no object ") + (is_path ? "at path" : "named") + " \"" + std::string(ref) + "\" in scene " +
              scene_name;
    return r;
  }
  // Three matches with one active resolve to that one; with none or two active the reference stays
  // ambiguous.
  std::vector<eng::Node*> active;
  for (eng::Node* n : matches)
    if (n->active_in_hierarchy()) active.push_back(n);
  if (active.size() == 1) {
    r.node = active.front();
    return r;
  }
  r.error = "\"" + std::string(ref) + "\" is ambiguous: it matches " + std::to_string(matches.size()) + " objects, " +
            (active.empty() ? std::string("none") : std::to_string(active.size())) +
            " of them active: " + list_paths(matches) + "; name it by its path";
  return r;
}

}  // namespace scenario
