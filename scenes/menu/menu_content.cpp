/*
 * Turns a JSON file into a MenuContent, checking it strictly on the way. load_menu_content parses
 * the file and copies over just the keys that are present, so an absent one leaves the struct's
 * default in place. Reader's checks throw at the first wrong item, with the file's name and the
 * item's path in the message. menu_content wraps this in a single load that catches the exception
 * and falls back to the defaults, so its callers need no error handling of their own.
 */
#include "scenes/menu/menu_content.h"

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/log.h"
#include "scenes/content_dir.h"

namespace scenes::menu {

namespace {

using nlohmann::json;

struct Reader {
  std::string file;
  [[noreturn]] void fail(const std::string& where, const std::string& what) const {
    throw std::runtime_error(file + ": " + (where.empty() ? "" : where + ": ") + what);
  }
  // A missing key quietly means the default, so a misspelt one would go unnoticed if it were not
  // refused here. The object test comes first because the contains and [] calls that follow in
  // load_menu_content need an object.
  void only(const json& j, std::initializer_list<const char*> keys, const std::string& where) const {
    if (!j.is_object()) fail(where, "expected an object");
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool known = false;
      for (const char* k : keys) known = known || it.key() == k;
      if (!known) fail(where, "unknown key '" + it.key() + "'");
    }
  }
  std::string text(const json& v, const std::string& where) const {
    if (!v.is_string() || v.get<std::string>().empty()) fail(where, "expected a non-empty text");
    return v.get<std::string>();
  }
  float number(const json& v, const std::string& where) const {
    if (!v.is_number() || !std::isfinite(v.get<double>())) fail(where, "expected a number");
    return static_cast<float>(v.get<double>());
  }
  // Passes each entry on with its index from 0 and a label counted from 1: a bad second entry is
  // reported as "showroom.spacing 2".
  template <class F>
  void three(const json& v, const std::string& where, F each) const {
    if (!v.is_array() || v.size() != 3) fail(where, "expected 3 entries, one per vehicle type");
    for (std::size_t i = 0; i < 3; ++i) each(i, v[i], where + " " + std::to_string(i + 1));
  }
};

}  // namespace

MenuContent load_menu_content(const std::filesystem::path& file) {
  const Reader r{file.filename().string()};
  std::ifstream in(file);
  if (!in) r.fail("", "cannot be opened");
  json j;
  try {
    j = json::parse(in);
  } catch (const json::parse_error& e) {
    r.fail("", std::string("not valid JSON: ") + e.what());
  }
  MenuContent c;
  r.only(j, {"title", "subtitle", "vehicle_labels", "store_titles", "modes", "showroom"}, "");
  if (j.contains("title")) c.title = r.text(j["title"], "title");
  if (j.contains("subtitle")) c.subtitle = r.text(j["subtitle"], "subtitle");
  if (j.contains("vehicle_labels"))
    r.three(j["vehicle_labels"], "vehicle_labels", [&](std::size_t i, const json& v, const std::string& w) {
      c.vehicle_labels[i] = r.text(v, w);
    });
  if (j.contains("store_titles"))
    r.three(j["store_titles"], "store_titles", [&](std::size_t i, const json& v, const std::string& w) {
      c.store_titles[i] = r.text(v, w);
    });
  if (j.contains("modes")) {
    const json& m = j["modes"];
    r.only(m, {"Free", "TimeBased"}, "modes");
    if (m.contains("Free")) c.free_label = r.text(m["Free"], "modes.Free");
    if (m.contains("TimeBased")) c.timed_label = r.text(m["TimeBased"], "modes.TimeBased");
  }
  if (j.contains("showroom")) {
    const json& s = j["showroom"];
    r.only(s, {"spacing", "heading", "camera_pitch", "camera_yaw", "camera_fov"}, "showroom");
    if (s.contains("camera_fov"))
      r.three(s["camera_fov"], "showroom.camera_fov", [&](std::size_t i, const json& v, const std::string& w) {
        c.camera_fov[i] = r.number(v, w);
        if (c.camera_fov[i] < 10 || c.camera_fov[i] > 120) r.fail(w, "expected degrees from 10 to 120");
      });
    if (s.contains("spacing"))
      r.three(s["spacing"], "showroom.spacing", [&](std::size_t i, const json& v, const std::string& w) {
        c.spacing[i] = r.number(v, w);
        // Zero would stand all the schemes of a showroom on the same spot.
        if (c.spacing[i] <= 0) r.fail(w, "expected a positive number");
      });
    if (s.contains("heading")) c.heading = r.number(s["heading"], "showroom.heading");
    if (s.contains("camera_pitch")) c.camera_pitch = r.number(s["camera_pitch"], "showroom.camera_pitch");
    if (s.contains("camera_yaw")) c.camera_yaw = r.number(s["camera_yaw"], "showroom.camera_yaw");
  }
  return c;
}

const MenuContent& menu_content() {
  // The initialiser runs on the first call alone, so a later change to menu.json shows after a
  // restart, and a failure is logged once.
  static const MenuContent c = [] {
    try {
      return load_menu_content(std::filesystem::path(content_dir()) / "menu.json");
    } catch (const std::exception& e) {
      eng::log(std::string("content: ") + e.what() + "; the menu uses its built-in texts and layout");
      // The fallback is whole: one bad item also drops the valid ones read before it.
      return MenuContent{};
    }
  }();
  return c;
}

}  // namespace scenes::menu
