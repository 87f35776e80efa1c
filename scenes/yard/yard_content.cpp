/*
 * Turns the JSON text of the machine scenes into typed records and serves them by name. Text
 * passes from yard_content through parse_yard_content to scene_of, whose helpers check each value
 * and throw a Fault that carries the path to the bad item. The parser catches it and reports it as
 * an error string, so a Fault never reaches callers. Lookups share one cached result, loaded on
 * first use.
 */
#include "scenes/yard/yard_content.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/log.h"
#include "scenes/content_dir.h"

namespace scenes::yard {

namespace {

using nlohmann::json;

struct Fault {
  std::string what;
};

eng::vec3 vec3_of(const json& j, const std::string& where) {
  if (!j.is_array() || j.size() != 3) throw Fault{where + ": expected three numbers"};
  eng::vec3 v;
  for (int i = 0; i < 3; ++i) {
    if (!j[static_cast<std::size_t>(i)].is_number()) throw Fault{where + ": expected three numbers"};
    v[i] = j[static_cast<std::size_t>(i)].get<float>();
  }
  return v;
}

// With positive set, zero is refused as well as negatives: a camera distance of 0 faults, while a
// yaw of 0 passes.
float number_of(const json& j, const std::string& where, bool positive = false) {
  if (!j.is_number() || (positive && j.get<float>() <= 0))
    throw Fault{where + (positive ? ": expected a positive number" : ": expected a number")};
  return j.get<float>();
}

MachineScene scene_of(const json& j, const std::string& name) {
  if (!j.is_object()) throw Fault{name + ": expected an object"};
  // Starts from the defaults, so an absent key keeps its value: a camera holding only "distance":
  // 8 still has yaw 35 and pitch 22.
  MachineScene m;
  if (j.contains("title")) {
    if (!j["title"].is_string()) throw Fault{name + ": title: expected a text"};
    m.title = j["title"].get<std::string>();
  }
  if (j.contains("keys")) {
    if (!j["keys"].is_array()) throw Fault{name + ": keys: expected a list of texts"};
    for (const json& k : j["keys"]) {
      if (!k.is_string()) throw Fault{name + ": keys: expected a list of texts"};
      m.keys.push_back(k.get<std::string>());
    }
  }
  if (j.contains("camera")) {
    const json& c = j["camera"];
    if (!c.is_object()) throw Fault{name + ": camera: expected an object"};
    if (c.contains("target")) m.camera_target = vec3_of(c["target"], name + ": camera.target");
    if (c.contains("distance")) m.camera_distance = number_of(c["distance"], name + ": camera.distance", true);
    if (c.contains("yaw")) m.camera_yaw = number_of(c["yaw"], name + ": camera.yaw");
    if (c.contains("pitch")) m.camera_pitch = number_of(c["pitch"], name + ": camera.pitch");
  }
  if (j.contains("tuning")) {
    if (!j["tuning"].is_object()) throw Fault{name + ": tuning: expected an object"};
    for (auto& [k, v] : j["tuning"].items()) m.tuning[k] = number_of(v, name + ": tuning." + k);
  }
  // Both tables have the same shape, part name to three numbers, so one loop fills either map.
  for (const char* key : {"euler", "position"}) {
    if (!j.contains(key)) continue;
    if (!j[key].is_object()) throw Fault{name + ": " + key + ": expected an object"};
    auto& into = std::string(key) == "euler" ? m.euler : m.position;
    for (auto& [k, v] : j[key].items()) into[k] = vec3_of(v, name + ": " + key + "." + k);
  }
  return m;
}

}  // namespace

bool parse_yard_content(const std::string& text, YardContent& out, std::string& error) {
  out = {};
  // With exceptions switched off, malformed text comes back as a discarded value, which must be
  // tested before anything else.
  const json j = json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    error = "machines.json: not valid JSON";
    return false;
  }
  try {
    if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_object())
      throw Fault{"expected an object with \"scenes\""};
    for (auto& [name, s] : j["scenes"].items()) out.scenes[name] = scene_of(s, name);
  } catch (const Fault& f) {
    error = "machines.json: " + f.what;
    // Scenes read before the fault are dropped too, so one bad entry leaves every scene on its
    // built-in values, not a mix.
    out = {};
    return false;
  }
  return true;
}

const YardContent& yard_content() {
  // The static initialiser runs once, even after a failed read, so later edits to the file need a
  // restart.
  static const YardContent content = [] {
    YardContent c;
    const std::string path = content_dir() + "/machines.json";
    std::ifstream in(path);
    if (!in) {
      eng::log("machine yard: cannot read " + path + "; the machines keep their built-in poses");
      return c;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!parse_yard_content(text.str(), c, error))
      eng::log("machine yard: " + error + "; the machines keep their built-in poses");
    return c;
  }();
  return content;
}

// The reference stays valid until program exit, since both possible sources are statics.
const MachineScene& machine_scene(const std::string& name) {
  static const MachineScene kBuiltIn{};
  const auto& all = yard_content().scenes;
  auto it = all.find(name);
  return it == all.end() ? kBuiltIn : it->second;
}

}  // namespace scenes::yard
