/*
 * Turns the JSON files of the content folder into checked C++ structs and keeps one loaded copy
 * for the game. A file's text goes from read_file through parse_text to a reader that picks it
 * apart with small typed helpers. A Where value travels down beside the JSON, so that the first
 * fault ends the load with a ContentError naming the exact spot. Vehicles have to be read before
 * tunings and level files, because their keys select both. game_content and game_content_error
 * look at the same cached result, in which a failed load has become a logged message and empty
 * content.
 */
#include "scenes/gameplay_content.h"

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/log.h"
#include "scenes/content_dir.h"

namespace scenes::content {

namespace {

using nlohmann::json;

// Where in a file a value sits, for error messages: "levels/bus.json: level 3: bay".
struct Where {
  std::string file;
  std::string path;
  bool keyed = false;  // the path ends in a key (joined by "."), not an item (joined by ": ")
  // Returns a new Where and leaves this one alone, so one parent can serve many children. Starting
  // from the path "level 3" with keyed false, at("bay") gives "level 3: bay" with keyed true, and
  // at("size") on that gives "level 3: bay.size".
  Where at(const std::string& key) const {
    return {file, path.empty() ? key : path + (keyed ? "." : ": ") + key, true};
  }
  // Takes a zero-based index and shows it one-based: item("level", 2) reads "level 3". The
  // separator is ": " even after a key, as in "torque_curve: point 2".
  Where item(const std::string& what, std::size_t i) const {
    std::string p = what + " " + std::to_string(i + 1);
    return {file, path.empty() ? p : path + ": " + p, false};
  }
  // Does not return, and the readers count on that: after a failed check they go straight on to
  // use the value, with no else branch. With an empty path the message is just the file and the
  // fault.
  [[noreturn]] void fail(const std::string& what) const {
    throw ContentError(file + ": " + (path.empty() ? "" : path + ": ") + what);
  }
};

// A misspelt key would silently fall back to a default, so every object may
// carry only the keys its kind knows.
void only_keys(const json& obj, std::initializer_list<const char*> keys, const Where& w) {
  // Has to come before the loop, since the iterator's key() is defined for objects only and the
  // library throws on an array. It also means that a reader which calls only_keys first may treat
  // its value as an object afterwards.
  if (!obj.is_object()) w.fail("expected an object");
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    bool known = false;
    for (const char* k : keys) known = known || it.key() == k;
    if (!known) w.fail("unknown key '" + it.key() + "'");
  }
}

// The result points into obj, so it must not outlive the parsed document. A missing key is
// reported at the parent's path, for example "level 3: bay: missing 'size'", while a bad value is
// reported by the callers at the key's own path.
const json& member(const json& obj, const char* key, const Where& w) {
  if (!obj.is_object()) w.fail("expected an object");
  auto it = obj.find(key);
  if (it == obj.end()) w.fail(std::string("missing '") + key + "'");
  return *it;
}

// A number the scene can use as a float: finite, and within float range
// (1e300 is a double but would become infinity).
bool fits_float(const json& v) {
  if (!v.is_number()) return false;
  const double d = v.get<double>();
  // The comparison is made in double, before the cast to float, because converting a double
  // outside float's range is undefined behaviour.
  return std::isfinite(d) && std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max());
}

// Goes through member, so the key is required. The type is tested apart from the range to give a
// text and a huge number different messages.
float number(const json& obj, const char* key, const Where& w) {
  const json& v = member(obj, key, w);
  if (!v.is_number()) w.at(key).fail("expected a number");
  if (!fits_float(v)) w.at(key).fail("expected a finite number within +-3.4e38");
  return static_cast<float>(v.get<double>());
}

// The fallback stands in for an absent key only. A key that is present with null or a text still
// fails in number().
float number_or(const json& obj, const char* key, float fallback, const Where& w) {
  if (!obj.contains(key)) return fallback;
  return number(obj, key, w);
}

std::string text(const json& obj, const char* key, const Where& w) {
  const json& v = member(obj, key, w);
  if (!v.is_string() || v.get<std::string>().empty()) w.at(key).fail("expected a non-empty text");
  return v.get<std::string>();
}

// Takes JSON true and false and nothing else: 0, 1 or "true" are refused, not converted.
bool flag_or(const json& obj, const char* key, bool fallback, const Where& w) {
  if (!obj.contains(key)) return fallback;
  const json& v = obj.at(key);
  if (!v.is_boolean()) w.at(key).fail("expected true or false");
  return v.get<bool>();
}

// Checks an exact count and converts each element. Callers may index the result up to n - 1
// without another size check. For a list of free length, pass v.size() as n, as colour and
// read_tuning's gear ratios do.
std::vector<float> numbers(const json& v, std::size_t n, const Where& w) {
  if (!v.is_array() || v.size() != n) w.fail("expected " + std::to_string(n) + " numbers");
  std::vector<float> out;
  for (const json& e : v) {
    if (!fits_float(e)) w.fail("expected " + std::to_string(n) + " numbers");
    out.push_back(static_cast<float>(e.get<double>()));
  }
  return out;
}

// Keeps the order of the file, so for plan positions the first component is x and the second is z.
eng::vec2 point(const json& obj, const char* key, const Where& w) {
  auto v = numbers(member(obj, key, w), 2, w.at(key));
  return {v[0], v[1]};
}

eng::vec2 positive_size(const json& obj, const char* key, const Where& w) {
  const json& v = member(obj, key, w);
  // A value of the wrong shape becomes an empty vector here, so that it ends in the same message
  // as a zero or negative size. The next line must therefore test n.size() before it touches n[0].
  auto n = v.is_array() && v.size() == 2 ? numbers(v, 2, w.at(key)) : std::vector<float>{};
  if (n.size() != 2 || n[0] <= 0 || n[1] <= 0) w.at(key).fail("expected two positive numbers");
  return {n[0], n[1]};
}

// [r, g, b] or [r, g, b, a], each within 0..1.
eng::vec4 colour(const json& obj, const char* key, const Where& w) {
  const json& v = member(obj, key, w);
  // The count is settled before numbers() runs, so passing v.size() can only mean 3 or 4. A colour
  // without alpha comes out opaque: [1, 0, 0] becomes (1, 0, 0, 1).
  Where here = w.at(key);
  if (!v.is_array() || (v.size() != 3 && v.size() != 4)) here.fail("expected a colour [r, g, b] or [r, g, b, a]");
  auto c = numbers(v, v.size(), here);
  for (float x : c)
    if (x < 0 || x > 1) here.fail("colour channels must lie within 0..1");
  return {c[0], c[1], c[2], c.size() == 4 ? c[3] : 1.0f};
}

// Vouches for the list type only. An empty list passes, and a caller that needs entries checks the
// size itself. The reference points into obj.
const json& array_of(const json& obj, const char* key, const Where& w) {
  const json& v = member(obj, key, w);
  if (!v.is_array()) w.at(key).fail("expected a list");
  return v;
}

// The line of the first fault in a text the JSON library refused. Not all
// of its errors carry a position (a number beyond double range throws
// out_of_range without one), but a SAX pass reports every error with the
// offset where the lexer stopped.
struct ErrorLocator : nlohmann::json_sax<json> {
  std::size_t at = std::string::npos;
  // The value callbacks ignore what they are given and return true, which tells the SAX parser to
  // carry on to the next token.
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
    // Keeps the offset for error_line; returning false then ends the pass, so the first error is
    // the one recorded.
    at = position;
    return false;
  }
};

// Parses the text a second time, but only after json::parse has refused it, so valid files do not
// pay for this.
int error_line(const std::string& body) {
  ErrorLocator locator;
  try {
    json::sax_parse(body, &locator);
  } catch (const json::exception&) {
    // Errors reach the handler; should one still be thrown, line 1 is named.
  }
  const std::size_t upto = std::min(locator.at, body.size());
  int line = 1;
  for (std::size_t i = 0; i + 1 < upto; ++i)
    if (body[i] == '\n') ++line;
  return line;
}

json parse_text(const std::string& body, const std::string& label) {
  try {
    return json::parse(body);
  } catch (const json::out_of_range& e) {
    // out_of_range derives from json::exception, so this handler has to stand before the general
    // one, which would otherwise catch it first and call the text invalid JSON.
    throw ContentError(label + ": line " + std::to_string(error_line(body)) + ": number out of range (" + e.what() +
                       ")");
  } catch (const json::exception& e) {
    throw ContentError(label + ": line " + std::to_string(error_line(body)) + ": not valid JSON (" + e.what() + ")");
  }
}

std::string read_file(const std::filesystem::path& file, const std::string& label) {
  // Binary mode keeps the bytes as they are, without newline translation. An empty file comes back
  // as an empty string, which the JSON parser then refuses.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ContentError(label + ": cannot be opened");
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) throw ContentError(label + ": cannot be read");
  return ss.str();
}

// Runs a reader over a parsed file. The readers check every value before
// using it; should the JSON library still throw (a type the checks missed),
// that is a fault of the file too, reported with its name, not a crash.
template <typename F>
auto reading(const std::string& label, F&& read) -> decltype(read()) {
  // A ContentError from a reader is not a json::exception and passes through unchanged, with its
  // detailed path. The decltype return type lets the same wrapper serve parse_tunings, whose
  // reader returns nothing.
  try {
    return read();
  } catch (const json::exception& e) {
    throw ContentError(label + ": " + e.what());
  }
}

// "levels/bus.json" for a file below a content folder, else the plain file name.
std::string label_of(const std::filesystem::path& file) {
  // Looks at the name of the direct parent folder only: "content/levels/bus.json" gives
  // "levels/bus.json", and "content/vehicles.json" gives "vehicles.json".
  auto parent = file.parent_path().filename().string();
  if (parent == "levels") return "levels/" + file.filename().string();
  return file.filename().string();
}

// The one list of prop kinds: known_prop_kind checks level files against it and prop_extent takes
// sizes from it, so a kind added here is both accepted and measured. The static map is built on
// the first call and shared from then on.
const std::map<std::string, eng::vec3, std::less<>>& prop_table() {
  // Footprints of the props a level can place: width, length, height.
  static const std::map<std::string, eng::vec3, std::less<>> t = {
      {"cone", {0.5f, 0.5f, 0.75f}},
      {"barrier", {0.4f, 2.0f, 1.0f}},
      {"crate", {1.2f, 1.2f, 1.2f}},
      {"barrel", {0.7f, 0.7f, 1.0f}},
      {"parked_car", {1.8f, 4.2f, 1.5f}},
  };
  return t;
}

Level read_level(const json& j, const Where& w) {
  only_keys(j, {"name", "time", "start", "route", "reverse", "bay", "props"}, w);
  Level lv;
  // The name may be left out, but one that is present and empty is an error, because text()
  // refuses it.
  lv.name = j.contains("name") ? text(j, "name", w) : "Level";
  lv.time_limit = number(j, "time", w);
  if (lv.time_limit <= 0) w.at("time").fail("the time limit must be positive");

  const json& st = member(j, "start", w);
  only_keys(st, {"pos", "heading"}, w.at("start"));
  lv.start.pos = point(st, "pos", w.at("start"));
  lv.start.heading = number(st, "heading", w.at("start"));

  // A missing route and an empty list have the same result: no waypoints between the start and the
  // bay.
  if (j.contains("route")) {
    const json& r = array_of(j, "route", w);
    for (std::size_t i = 0; i < r.size(); ++i) {
      auto p = numbers(r[i], 2, w.item("route point", i));
      lv.route.push_back({p[0], p[1]});
    }
  }
  lv.reverse = flag_or(j, "reverse", false, w);

  const json& bay = member(j, "bay", w);
  only_keys(bay, {"pos", "heading", "size"}, w.at("bay"));
  lv.bay.pos = point(bay, "pos", w.at("bay"));
  lv.bay.heading = number(bay, "heading", w.at("bay"));
  lv.bay.size = positive_size(bay, "size", w.at("bay"));

  const json& props = array_of(j, "props", w);
  for (std::size_t i = 0; i < props.size(); ++i) {
    Where pw = w.item("prop", i);
    only_keys(props[i], {"kind", "pos", "heading"}, pw);
    Prop p;
    p.kind = text(props[i], "kind", pw);
    // Checked at load time because prop_extent does not complain about an unknown kind; it would
    // quietly give a misspelt prop the size of a 1 x 1 x 1 box.
    if (!known_prop_kind(p.kind)) pw.at("kind").fail("unknown prop kind '" + p.kind + "'");
    p.pos = point(props[i], "pos", pw);
    p.heading = number_or(props[i], "heading", 0, pw);
    lv.props.push_back(std::move(p));
  }
  return lv;
}

EnvironmentLayout read_environment(const json& j, const Where& w) {
  only_keys(j, {"name", "title", "ground", "ground_color", "bounds", "blocks", "decor"}, w);
  EnvironmentLayout e;
  e.name = text(j, "name", w);
  e.title = j.contains("title") ? text(j, "title", w) : e.name;
  e.ground = positive_size(j, "ground", w);
  e.ground_color = colour(j, "ground_color", w);
  auto b = numbers(member(j, "bounds", w), 4, w.at("bounds"));
  // Both pairs must be strictly ordered, so the drivable area cannot be empty. [-40, -30, 40, 30]
  // passes, while [40, -30, -40, 30] fails on x and equal x values fail too.
  if (b[0] >= b[2] || b[1] >= b[3]) w.at("bounds").fail("expected [min x, min z, max x, max z] with min below max");
  e.bounds = {b[0], b[1], b[2], b[3]};
  const json& blocks = array_of(j, "blocks", w);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    Where bw = w.item("block", i);
    only_keys(blocks[i], {"kind", "pos", "size", "height", "heading", "color", "solid"}, bw);
    Block bl;
    bl.kind = text(blocks[i], "kind", bw);
    bl.pos = point(blocks[i], "pos", bw);
    bl.size = positive_size(blocks[i], "size", bw);
    bl.height = number(blocks[i], "height", bw);
    if (bl.height <= 0) bw.at("height").fail("must be positive");
    bl.heading = number_or(blocks[i], "heading", 0, bw);
    bl.color = colour(blocks[i], "color", bw);
    // Blocks collide unless the file says otherwise, so a purely flat or decorative one needs
    // "solid": false.
    bl.solid = flag_or(blocks[i], "solid", true, bw);
    e.blocks.push_back(std::move(bl));
  }
  if (j.contains("decor")) {
    const json& decor = array_of(j, "decor", w);
    for (std::size_t i = 0; i < decor.size(); ++i) {
      Where dw = w.item("decor", i);
      only_keys(decor[i], {"kind", "pos", "heading", "spin", "lift"}, dw);
      Decor d;
      d.kind = text(decor[i], "kind", dw);
      d.pos = point(decor[i], "pos", dw);
      d.heading = number_or(decor[i], "heading", 0, dw);
      d.spin = number_or(decor[i], "spin", 0, dw);
      d.lift = number_or(decor[i], "lift", 0, dw);
      e.decor.push_back(std::move(d));
    }
  }
  return e;
}

// The store's offer on a paint entry: "price" (a whole number of cash, not
// negative) and "ratings" (four numbers); both optional, 0 when left out.
Offer read_offer(const json& j, const Where& w) {
  Offer o;
  if (j.contains("price")) {
    const json& v = j.at("price");
    // The type test comes first and refuses 5.0 as well as "5". The limit, the largest
    // std::int32_t, is compared in 64 bits, so 2147483648 is reported and not narrowed to a wrong
    // price. An unsigned number too large for std::int64_t turns negative in the conversion and is
    // caught by the test below 0.
    if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > 2147483647)
      w.at("price").fail("expected a whole number from 0 to 2147483647");
    o.price = static_cast<std::int32_t>(v.get<std::int64_t>());
  }
  if (j.contains("ratings")) {
    // Ratings come as a full set: a list of three or five numbers is an error, not a partly filled
    // offer.
    auto r = numbers(j.at("ratings"), 4, w.at("ratings"));
    for (std::size_t i = 0; i < 4; ++i) o.ratings[i] = r[i];
  }
  return o;
}

VehicleSpec read_vehicle(const json& j, const Where& w) {
  only_keys(j, {"key", "name", "width", "length", "height", "body", "trim", "camera", "paints", "colors"}, w);
  VehicleSpec v;
  v.key = text(j, "key", w);
  v.name = text(j, "name", w);
  v.width = number(j, "width", w);
  v.length = number(j, "length", w);
  v.height = number(j, "height", w);
  if (v.width <= 0 || v.length <= 0 || v.height <= 0) w.fail("width, length and height must be positive");
  v.body = colour(j, "body", w);
  v.trim = colour(j, "trim", w);
  const json& cam = member(j, "camera", w);
  const Where camw = w.at("camera");
  only_keys(cam, {"distance", "height", "pivot", "look_ahead", "look_height"}, camw);
  v.camera_distance = number(cam, "distance", camw);
  v.camera_height = number(cam, "height", camw);
  if (v.camera_distance <= 0) camw.at("distance").fail("must be positive");
  if (cam.contains("pivot")) {
    const auto p = numbers(cam.at("pivot"), 3, camw.at("pivot"));
    v.camera_pivot = {p[0], p[1], p[2]};
  }
  // The field's own initial value is handed in as the fallback, so the defaults live in
  // VehicleSpec alone. Without "look_height", for instance, it stays at 1.2.
  v.camera_look_ahead = number_or(cam, "look_ahead", v.camera_look_ahead, camw);
  v.camera_look_height = number_or(cam, "look_height", v.camera_look_height, camw);
  if (j.contains("paints")) {
    const json& ps = array_of(j, "paints", w);
    for (std::size_t i = 0; i < ps.size(); ++i) {
      Where pw = w.item("paint", i);
      only_keys(ps[i], {"name", "pattern", "base", "accent", "price", "ratings"}, pw);
      Paint p;
      p.name = text(ps[i], "name", pw);
      p.pattern = text(ps[i], "pattern", pw);
      static const char* kPatterns[] = {"band", "stripes", "checks", "dots", "chevron", "diagonal"};
      bool known = false;
      // Compared here so that a misspelt pattern stops the load with the paint's number. A new
      // pattern has to be added to this list before vehicles.json may use it.
      for (const char* k : kPatterns) known = known || p.pattern == k;
      if (!known) pw.at("pattern").fail("unknown pattern '" + p.pattern + "'");
      p.base = colour(ps[i], "base", pw);
      p.accent = colour(ps[i], "accent", pw);
      v.paints.push_back(std::move(p));
      // Pushed in the same round as the paint, even when the entry has no price or ratings, so
      // that offers[i] belongs to paints[i].
      v.offers.push_back(read_offer(ps[i], pw));
    }
  }
  if (j.contains("colors")) {
    const json& cs = array_of(j, "colors", w);
    // A colour alone, or an object with the colour, its name and the store's offer.
    for (std::size_t i = 0; i < cs.size(); ++i) {
      Where cw = w.item("colour", i);
      if (cs[i].is_object()) {
        only_keys(cs[i], {"name", "color", "price", "ratings"}, cw);
        // Colour, name and offer are pushed together in both branches, which keeps the three lists
        // in step by index.
        v.colors.push_back(colour(cs[i], "color", cw));
        v.color_names.push_back(text(cs[i], "name", cw));
        v.offers.push_back(read_offer(cs[i], cw));
      } else {
        // colour() looks its value up by key, so a bare colour is wrapped in a one-key object to
        // pass the same checks. A fault in it is therefore reported with that key, as in "vehicle
        // 2: colour 3: c".
        json holder = {{"c", cs[i]}};
        v.colors.push_back(colour(holder, "c", cw));
        v.color_names.push_back("Colour " + std::to_string(i + 1));
        v.offers.push_back(Offer{});
      }
    }
  }
  return v;
}

}  // namespace

// Looks in paints first and then in color_names, as paint_count() prefers paints over colors. An
// index beyond the lists gives an empty string, not an error.
std::string VehicleSpec::paint_name(std::size_t i) const {
  if (i < paints.size()) return paints[i].name;
  if (i < color_names.size()) return color_names[i];
  return std::string();
}

// An unknown kind gets an extent of 1 in each direction. Props from loaded level files do not
// reach that fallback, since read_level has already refused unknown kinds.
eng::vec3 prop_extent(const std::string& kind) {
  auto it = prop_table().find(kind);
  return it == prop_table().end() ? eng::vec3(1.0f) : it->second;
}

bool known_prop_kind(const std::string& kind) { return prop_table().count(kind) > 0; }

int environment_for_level(int level) {
  // The level is a zero-based index. Outside the range the result is -1, which a caller must rule
  // out before using it as an index into GameContent::environments.
  if (level < 0 || level >= kLevelsPerVehicle) return -1;
  return (level == 1 || level == 4 || level == 6 || level == 8) ? 1 : 0;
}

namespace {

std::vector<Level> read_levels(const json& j, const std::string& label) {
  Where w{label, "", false};
  only_keys(j, {"vehicle", "levels"}, w);
  const json& levels = array_of(j, "levels", w);
  // Code that walks the levels by index can rely on exactly this many, so a short or long file is
  // refused outright.
  if (levels.size() != kLevelsPerVehicle)
    w.at("levels").fail("expected " + std::to_string(kLevelsPerVehicle) + " levels, found " +
                        std::to_string(levels.size()));
  std::vector<Level> out;
  for (std::size_t i = 0; i < levels.size(); ++i) out.push_back(read_level(levels[i], w.item("level", i)));
  return out;
}

std::array<EnvironmentLayout, 2> read_environments(const json& j) {
  std::array<EnvironmentLayout, 2> out;
  Where w{"environments.json", "", false};
  const json& envs = array_of(j, "environments", w);
  if (envs.size() != 2) w.at("environments").fail("expected 2 environments, found " + std::to_string(envs.size()));
  for (std::size_t i = 0; i < 2; ++i) out[i] = read_environment(envs[i], w.item("environment", i));
  // Runs after both entries have been read, so a fault inside either one is reported before a
  // wrong name. It also fixes the order: index 0 is "Environment1" and index 1 is "Environment2",
  // which environment_for_level depends on.
  for (std::size_t i = 0; i < 2; ++i)
    if (out[i].name != "Environment" + std::to_string(i + 1))
      w.item("environment", i).at("name").fail("expected 'Environment" + std::to_string(i + 1) + "'");
  return out;
}

std::array<VehicleSpec, kVehicleTypes> read_vehicles(const json& j) {
  std::array<VehicleSpec, kVehicleTypes> out;
  Where w{"vehicles.json", "", false};
  const json& vs = array_of(j, "vehicles", w);
  // Besides checking the file, this keeps out[i] in the loop below within the fixed-size array.
  if (vs.size() != kVehicleTypes) w.at("vehicles").fail("expected 3 vehicle types, found " + std::to_string(vs.size()));
  for (std::size_t i = 0; i < vs.size(); ++i) {
    Where vw = w.item("vehicle", i);
    out[i] = read_vehicle(vs[i], vw);
    // The jeep is painted by a colour, the others by a texture.
    std::size_t n = i == 1 ? out[i].colors.size() : out[i].paints.size();
    if (n < kMinPaints)
      vw.fail("expected at least " + std::to_string(kMinPaints) + (i == 1 ? " colors" : " paints") + ", found " +
              std::to_string(n));
  }
  return out;
}

// A vehicle's tuning: every field may be left out and keeps the kit's default.
kit::VehicleSettings read_tuning(const json& j, const Where& w) {
  // "expect" is let through here but not used; read_tunings hands it to read_handling.
  only_keys(j,
            {"name",
             "expect",
             "mass",
             "body_size",
             "body_center",
             "wheels",
             "suspension_rest_length",
             "suspension_stiffness",
             "damping_compression",
             "damping_relaxation",
             "max_suspension_travel",
             "friction_slip",
             "handbrake_friction_slip",
             "roll_influence",
             "torque_curve",
             "idle_rpm",
             "redline_rpm",
             "shift_up_rpm",
             "shift_down_rpm",
             "gear_ratios",
             "reverse_ratio",
             "final_drive",
             "shift_time",
             "max_speed",
             "max_reverse_speed",
             "brake_deceleration",
             "handbrake_deceleration",
             "rolling_resistance",
             "air_drag",
             "engine_braking_torque",
             "max_steer_degrees",
             "high_speed_steer_degrees",
             "steer_fade_speed",
             "steer_rate_degrees",
             "tilt_sensitivity",
             "boost_factor",
             "boost_seconds",
             "boost_recharge"},
            w);
  kit::VehicleSettings s;
  if (j.contains("name")) s.name = text(j, "name", w);
  // The field is both the fallback and the target, so an absent key leaves the kit's value in
  // place. The check then runs on whichever value results, the default included.
  auto positive = [&](const char* key, float& field) {
    field = number_or(j, key, field, w);
    if (field <= 0) w.at(key).fail("must be positive");
  };
  // For figures where zero is meaningful, such as no air drag or no delay when shifting. Through
  // positive() a 0 would be refused.
  auto non_negative = [&](const char* key, float& field) {
    field = number_or(j, key, field, w);
    if (field < 0) w.at(key).fail("cannot be negative");
  };
  auto vec3_of = [&](const char* key, eng::vec3& field) {
    if (!j.contains(key)) return;
    auto v = numbers(j.at(key), 3, w.at(key));
    field = {v[0], v[1], v[2]};
  };
  positive("mass", s.mass);
  vec3_of("body_size", s.body_size);
  if (s.body_size.x <= 0 || s.body_size.y <= 0 || s.body_size.z <= 0) w.at("body_size").fail("must be positive");
  vec3_of("body_center", s.body_center);
  if (j.contains("wheels")) {
    const json& ws = array_of(j, "wheels", w);
    if (ws.empty()) w.at("wheels").fail("a vehicle needs wheels");
    // A wheel list in the file replaces the kit's default wheels as a whole. Without the clear,
    // the new wheels would be added to them.
    s.wheels.clear();
    for (std::size_t i = 0; i < ws.size(); ++i) {
      Where ww = w.item("wheel", i);
      only_keys(ws[i], {"position", "radius", "width", "steered", "driven", "handbrake"}, ww);
      kit::WheelSettings wh;
      auto p = numbers(member(ws[i], "position", ww), 3, ww.at("position"));
      wh.position = {p[0], p[1], p[2]};
      wh.radius = number(ws[i], "radius", ww);
      wh.width = number(ws[i], "width", ww);
      if (wh.radius <= 0 || wh.width <= 0) ww.fail("radius and width must be positive");
      wh.steered = flag_or(ws[i], "steered", false, ww);
      wh.driven = flag_or(ws[i], "driven", false, ww);
      wh.handbrake = flag_or(ws[i], "handbrake", false, ww);
      s.wheels.push_back(wh);
    }
  }
  // Covers the other case, in which the file has no "wheels" key and the settings bring none of
  // their own.
  if (s.wheels.empty()) w.at("wheels").fail("a vehicle needs wheels");
  positive("suspension_rest_length", s.suspension_rest_length);
  positive("suspension_stiffness", s.suspension_stiffness);
  positive("damping_compression", s.damping_compression);
  positive("damping_relaxation", s.damping_relaxation);
  positive("max_suspension_travel", s.max_suspension_travel);
  positive("friction_slip", s.friction_slip);
  positive("handbrake_friction_slip", s.handbrake_friction_slip);
  non_negative("roll_influence", s.roll_influence);
  if (j.contains("torque_curve")) {
    const json& tc = array_of(j, "torque_curve", w);
    s.torque_curve.clear();
    for (std::size_t i = 0; i < tc.size(); ++i) {
      auto p = numbers(tc[i], 2, w.at("torque_curve").item("point", i));
      // The rise must be strict: after a point at 2000 rpm, another at 2000 is refused as well as
      // one at 1500. The first point has nothing to be compared with.
      if (!s.torque_curve.empty() && p[0] <= s.torque_curve.back().rpm)
        w.at("torque_curve").item("point", i).fail("rpm must rise from point to point");
      s.torque_curve.push_back({p[0], p[1]});
    }
  }
  if (s.torque_curve.empty()) w.at("torque_curve").fail("expected at least one [rpm, torque] point");
  positive("idle_rpm", s.idle_rpm);
  positive("redline_rpm", s.redline_rpm);
  positive("shift_up_rpm", s.shift_up_rpm);
  positive("shift_down_rpm", s.shift_down_rpm);
  // Tested once both values are settled, so a file that sets only one of them is held against the
  // default of the other.
  if (s.shift_down_rpm >= s.shift_up_rpm) w.at("shift_down_rpm").fail("must lie below shift_up_rpm");
  if (j.contains("gear_ratios")) {
    const json& g = array_of(j, "gear_ratios", w);
    // Passing the list's own size accepts any number of gears. An empty list gets through here as
    // an empty vector and is stopped by the check below, which also covers empty defaults.
    auto v = numbers(g, g.size(), w.at("gear_ratios"));
    s.gear_ratios.assign(v.begin(), v.end());
  }
  if (s.gear_ratios.empty()) w.at("gear_ratios").fail("expected at least one gear");
  for (float r : s.gear_ratios)
    if (r <= 0) w.at("gear_ratios").fail("ratios must be positive");
  positive("reverse_ratio", s.reverse_ratio);
  positive("final_drive", s.final_drive);
  non_negative("shift_time", s.shift_time);
  positive("max_speed", s.max_speed);
  positive("max_reverse_speed", s.max_reverse_speed);
  positive("brake_deceleration", s.brake_deceleration);
  positive("handbrake_deceleration", s.handbrake_deceleration);
  non_negative("rolling_resistance", s.rolling_resistance);
  non_negative("air_drag", s.air_drag);
  non_negative("engine_braking_torque", s.engine_braking_torque);
  positive("max_steer_degrees", s.max_steer_degrees);
  non_negative("high_speed_steer_degrees", s.high_speed_steer_degrees);
  positive("steer_fade_speed", s.steer_fade_speed);
  positive("steer_rate_degrees", s.steer_rate_degrees);
  positive("tilt_sensitivity", s.tilt_sensitivity);
  positive("boost_factor", s.boost_factor);
  non_negative("boost_seconds", s.boost_seconds);
  non_negative("boost_recharge", s.boost_recharge);
  return s;
}
// The handling ranges beside a tuning: every figure as [low, high].
HandlingExpect read_handling(const json& j, const Where& w) {
  // Unlike the tuning itself, this block has no defaults: once it is present, all five ranges are
  // required, because range() fetches each through member().
  only_keys(j, {"to_30_kmh_s", "top_speed_kmh", "stop_from_30_kmh_m", "coast_loss_3s_kmh", "turn_radius_m"}, w);
  HandlingExpect e;
  e.given = true;
  auto range = [&](const char* key, FigureRange& r) {
    auto v = numbers(member(j, key, w), 2, w.at(key));
    // A low of at least 0 together with low <= high makes high non-negative too. [4, 6] and [5, 5]
    // pass; [6, 4] and [-1, 3] do not.
    if (v[0] < 0 || v[0] > v[1]) w.at(key).fail("expected [low, high] with 0 <= low <= high");
    r = {v[0], v[1]};
  };
  range("to_30_kmh_s", e.to_30_kmh_s);
  range("top_speed_kmh", e.top_speed_kmh);
  range("stop_from_30_kmh_m", e.stop_from_30_kmh_m);
  range("coast_loss_3s_kmh", e.coast_loss_3s_kmh);
  range("turn_radius_m", e.turn_radius_m);
  return e;
}
// The tunings by vehicle key: one for each of `vehicles`, and no other.
void read_tunings(const json& j, std::array<VehicleSpec, kVehicleTypes>& vehicles) {
  Where w{"vehicle_tunings.json", "", false};
  only_keys(j, {"_about", "tunings"}, w);
  const json& ts = member(j, "tunings", w);
  if (!ts.is_object()) w.at("tunings").fail("expected an object of tunings by vehicle key");
  // The keys are matched in both directions: this loop refuses a tuning that fits no vehicle, and
  // the next one refuses a vehicle without a tuning. Both need v.key, so the vehicles must already
  // have been read.
  for (auto it = ts.begin(); it != ts.end(); ++it) {
    bool known = false;
    for (const VehicleSpec& v : vehicles) known = known || v.key == it.key();
    if (!known) w.at("tunings").at(it.key()).fail("no vehicle has this key");
  }
  for (VehicleSpec& v : vehicles) {
    if (!ts.contains(v.key)) w.at("tunings").fail("missing the tuning of '" + v.key + "'");
    const Where tw = w.at("tunings").at(v.key);
    // Written straight into the caller's array. If a later vehicle's tuning fails, the earlier
    // ones have already been changed, so the array should be dropped after an exception.
    v.tuning = read_tuning(ts.at(v.key), tw);
    // Without an "expect" block the handling is not touched, and on a freshly read vehicle `given`
    // stays false.
    if (ts.at(v.key).contains("expect")) v.handling = read_handling(ts.at(v.key).at("expect"), tw.at("expect"));
  }
}

}  // namespace

std::vector<Level> parse_levels(const std::string& body, const std::string& label) {
  // Parsing happens inside the lambda, so syntax faults and content faults both leave as a
  // ContentError carrying this label.
  return reading(label, [&] { return read_levels(parse_text(body, label), label); });
}

std::array<EnvironmentLayout, 2> parse_environments(const std::string& body) {
  return reading("environments.json", [&] { return read_environments(parse_text(body, "environments.json")); });
}

std::array<VehicleSpec, kVehicleTypes> parse_vehicles(const std::string& body) {
  return reading("vehicles.json", [&] { return read_vehicles(parse_text(body, "vehicles.json")); });
}

void parse_tunings(const std::string& body, std::array<VehicleSpec, kVehicleTypes>& vehicles) {
  reading("vehicle_tunings.json", [&] { read_tunings(parse_text(body, "vehicle_tunings.json"), vehicles); });
}

std::vector<Level> load_levels(const std::filesystem::path& file) {
  const std::string label = label_of(file);
  return parse_levels(read_file(file, label), label);
}

GameContent load_content(const std::filesystem::path& dir) {
  GameContent c;
  c.environments = parse_environments(read_file(dir / "environments.json", "environments.json"));
  c.vehicles = parse_vehicles(read_file(dir / "vehicles.json", "vehicles.json"));
  // Fills in the vehicles read just above, so it cannot be moved before them.
  parse_tunings(read_file(dir / "vehicle_tunings.json", "vehicle_tunings.json"), c.vehicles);
  // The vehicle's key is also its level file's name: the key "bus" loads levels/bus.json. The
  // levels are stored at the same index as the vehicle.
  for (int v = 0; v < kVehicleTypes; ++v)
    c.levels[static_cast<std::size_t>(v)] =
        load_levels(dir / "levels" / (c.vehicles[static_cast<std::size_t>(v)].key + ".json"));
  return c;
}

namespace {
struct Loaded {
  GameContent content;
  std::string error;
};
const Loaded& loaded() {
  // A function-local static is initialised once, on the first call, and other threads calling
  // meanwhile wait for it. A failure is kept just like a success: later calls return the same
  // error and do not read the files again.
  static const Loaded l = [] {
    Loaded out;
    try {
      out.content = load_content(content_dir());
    } catch (const std::exception& e) {
      // ContentError names the file and item; anything else is reported as
      // well, and the scene is built without content rather than the game ending.
      out.error = std::string("content: ") + e.what();
      out.content = GameContent{};
      eng::log(out.error);
    }
    return out;
  }();
  return l;
}
}  // namespace

// The first call may read the whole content folder. After a failed load each vehicle's level list
// is empty, so check game_content_error() or the list's size before indexing.
const GameContent& game_content() { return loaded().content; }
// Asking for the error also triggers the load if it has not happened yet, so it may be called
// before game_content().
const std::string& game_content_error() { return loaded().error; }

}  // namespace scenes::content
