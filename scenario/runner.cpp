#include "scenario/runner.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/rigidbody.h"
#include "engine/store/open_store.h"
#include "engine/ui/widgets.h"
#include "kit/adverts/advert_log.h"
#include "kit/vehicle/driving_controls.h"
#include "scenario/objects.h"
#include "state/flags.h"

namespace scenario {

namespace {

// An object that does not exist (yet): `until` keeps waiting for it.
struct UnknownObject : ScriptError {
  using ScriptError::ScriptError;
};

struct Arity {
  std::size_t min, max;  // words after the command word
};

// Every command word and how many words may follow it.
const std::map<std::string, Arity, std::less<>>& commands() {
  static const std::map<std::string, Arity, std::less<>> m = {
      {"setting", {2, 2}},  {"settings", {1, 1}}, {"flag", {2, 2}},    {"platform", {1, 1}},
      {"load", {1, 1}},     {"frame-dt", {1, 1}}, {"frames", {1, 1}},  {"wait", {1, 1}},
      {"until", {1, 99}},   {"hold", {1, 1}},     {"release", {1, 1}}, {"press", {1, 1}},
      {"tilt", {3, 3}},     {"click", {1, 1}},    {"toggle", {2, 2}},  {"slide", {2, 2}},
      {"drive", {2, 3}},    {"place", {3, 5}},    {"send", {2, 3}},    {"expect", {2, 5}},
      {"tolerance", {1, 1}}, {"log", {1, 1}},     {"pointer", {2, 3}}, {"touches", {0, 400}},
      {"gamepad", {1, 3}},  {"canvas", {2, 2}},   {"focus-lost", {0, 0}},
  };
  return m;
}

// Every expectation and how many words follow its kind.
const std::map<std::string, Arity, std::less<>>& expectations() {
  static const std::map<std::string, Arity, std::less<>> m = {
      {"active", {2, 2}},    {"interactable", {2, 2}}, {"toggle", {2, 2}},      {"slider", {2, 2}},
      {"fill", {2, 2}},      {"text", {2, 2}},         {"setting", {2, 2}},     {"flag", {2, 2}},
      {"timescale", {1, 1}}, {"scene", {1, 1}},        {"loading", {1, 2}},     {"position", {4, 4}},
      {"euler", {4, 4}},     {"localpos", {4, 4}},     {"log", {1, 2}},         {"playing", {2, 2}},
      {"sounds", {1, 1}},    {"vibrations", {1, 1}},   {"adverts", {2, 2}},     {"url", {1, 1}},
      {"quit", {1, 1}},      {"constraints", {2, 2}},
  };
  return m;
}

const char* const kAdvertCalls[] = {"request-banner", "request-interstitial", "request-rewarded",
                                    "show-interstitial", "show-rewarded"};

std::string list_keys(const std::map<std::string, Arity, std::less<>>& m) {
  std::string s;
  for (const auto& [k, v] : m) s += (s.empty() ? "" : ", ") + k;
  return s;
}

std::string in_quotes(std::string_view s) { return "\"" + std::string(s) + "\""; }
std::string yes_no(bool b) { return b ? "true" : "false"; }

std::string vec_text(const eng::vec3& v) {
  return "(" + exact(v.x) + ", " + exact(v.y) + ", " + exact(v.z) + ")";
}

// Reading a script's words, with errors that say which word was wrong.
struct Reader {
  const Line& line;

  [[noreturn]] void fail(const std::string& msg) const { throw ScriptError(line.number, msg); }

  double real(std::size_t i, std::string_view what) const {
    auto v = parse_double(line.words[i].text);
    if (!v || line.words[i].quoted) fail("bad number \"" + line.words[i].text + "\" for " + std::string(what));
    return *v;
  }
  float single(std::size_t i, std::string_view what) const {
    auto v = parse_float(line.words[i].text);
    if (!v || line.words[i].quoted) fail("bad number \"" + line.words[i].text + "\" for " + std::string(what));
    return *v;
  }
  std::int32_t integer(std::size_t i, std::string_view what) const {
    auto v = parse_int(line.words[i].text);
    if (!v || line.words[i].quoted)
      fail("bad whole number \"" + line.words[i].text + "\" for " + std::string(what));
    return *v;
  }
  bool boolean(std::size_t i, std::string_view yes, std::string_view no) const {
    const std::string& w = line.words[i].text;
    if (w == yes) return true;
    if (w == no) return false;
    fail("expected " + std::string(yes) + " or " + std::string(no) + ", got \"" + w + "\"");
  }
  int key(std::size_t i) const {
    auto k = eng::key_from_name(line.words[i].text);
    if (!k) fail("unknown key \"" + line.words[i].text + "\"");
    return *k;
  }
  eng::vec3 vec(std::size_t i, std::string_view what) const {
    return {single(i, what), single(i + 1, what), single(i + 2, what)};
  }
};

enum class FlagKind { Text, YesNo };
struct FlagRef {
  FlagKind kind;
  std::optional<std::string>* text = nullptr;
  bool* yes = nullptr;
};

std::optional<FlagRef> find_flag(eng::Runtime& rt, std::string_view name) {
  state::Flags& f = state::flags(rt);
  if (name == "mode") return FlagRef{FlagKind::Text, &f.mode, nullptr};
  if (name == "route") return FlagRef{FlagKind::Text, &f.route, nullptr};
  if (name == "gameOver") return FlagRef{FlagKind::YesNo, nullptr, &f.gameOver};
  if (name == "timeOver") return FlagRef{FlagKind::YesNo, nullptr, &f.timeOver};
  if (name == "isPause") return FlagRef{FlagKind::YesNo, nullptr, &f.isPause};
  if (name == "isParked") return FlagRef{FlagKind::YesNo, nullptr, &f.isParked};
  if (name == "isComplete") return FlagRef{FlagKind::YesNo, nullptr, &f.isComplete};
  return std::nullopt;
}

constexpr const char* kFlagNames = "mode, route, gameOver, timeOver, isPause, isParked, isComplete";

std::string flag_text(const std::optional<std::string>& v) { return v ? in_quotes(*v) : "unset"; }

// The text value of a flag as a script gives it: quoted or one word, `unset` for none.
std::optional<std::string> flag_value(const Word& w) {
  if (!w.quoted && w.text == "unset") return std::nullopt;
  return w.text;
}

// Why the player could not use this control now; empty when they could.
std::string why_not_usable(const eng::Component& c, bool interactable, std::string_view kind) {
  const eng::Node& n = c.node();
  if (!n.active_in_hierarchy()) {
    const eng::Node* off = nullptr;
    for (const eng::Node* p = &n; p; p = p->parent())
      if (!p->active_self()) off = p;  // the highest inactive one hides it
    return "it is not active in the hierarchy" + (off ? " (" + off->path() + " is inactive)" : std::string());
  }
  if (!c.enabled()) return "its " + std::string(kind) + " component is disabled";
  if (!interactable) return "it is not interactable";
  for (const eng::Node* p = &n; p; p = p->parent())
    if (auto* g = p->get<eng::WidgetGroup>(); g && !g->interactable)
      return "the widget group on " + p->path() + " is not interactable";
  return {};
}

bool near(double a, double b, double tol) { return std::fabs(a - b) <= tol; }
bool near(const eng::vec3& a, const eng::vec3& b, double tol) {
  return near(a.x, b.x, tol) && near(a.y, b.y, tol) && near(a.z, b.z, tol);
}
// Angles compare around the circle: 359.9996 is near 0.
bool near_angle(double a, double b, double tol) {
  double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360.0 - d) <= tol;
}

// The argument of `send`: a quoted word is a text, else an integer, a number or a text.
eng::Arg message_arg(const Word& w) {
  if (w.quoted) return w.text;
  if (auto i = parse_int(w.text)) return *i;
  if (auto f = parse_float(w.text)) return *f;
  return w.text;
}

}  // namespace

Runner::Runner(Options opts, std::ostream& out, std::ostream& err)
    : opts_(std::move(opts)), out_(out), err_(err) {
  // Every scenario plays a game of its own: its flags, advert calls and log
  // start empty whatever ran before it in this process.
  host::Options h;
  h.adverts = opts_.adverts;
  h.verbose = opts_.verbose;
  h.extra_scenes = opts_.extra_scenes;
  if (opts_.settings_path) h.store = eng::open_settings_store(opts_.settings_path);
  host_ = std::make_unique<host::Host>(std::move(h));
}

Runner::~Runner() = default;

void Runner::ensure_started(int line) {
  if (started_) return;
  if (!host_->runtime().has_scene(opts_.scene))
    throw ScriptError(line, "no scene named \"" + opts_.scene + "\" to start in (--scene)");
  // The settings are written before the scene is built: its creation may write some.
  if (opts_.recorder) opts_.recorder->begin(host_->runtime(), opts_.scene);
  host_->start(opts_.scene);
  started_ = true;
}

void Runner::route(eng::PointerEvent::Kind kind, int id, const eng::vec2& at) {
  host_->input().queue_pointer_event({kind, id, at});
}

void Runner::run_frame() {
  if (opts_.recorder) opts_.recorder->before_frame(host_->input(), frame_dt_, canvas_);
  host_->run_frames(1, frame_dt_);
  for (int k : release_after_frame_) host_->input().key_up(k);
  release_after_frame_.clear();
}

eng::Node& Runner::object(const Line& line, const Word& ref) {
  Resolution r = resolve(host_->runtime(), ref.text);
  if (r.node) return *r.node;
  if (r.unknown) throw UnknownObject(line.number, r.error);
  throw ScriptError(line.number, r.error);
}

void Runner::report(const Line& line, const Check& c, const std::string& note) {
  if (c.ok) {
    ++result_.passed;
    return;
  }
  ++result_.failed;
  out_ << file_ << ":" << line.number << ": FAILED: " << line.source << ": " << note << "expected "
       << c.expected << ", actual " << c.actual << "\n";
}

Runner::Check Runner::evaluate(const Line& line, std::size_t b, std::size_t e) {
  Reader rd{line};
  if (b >= e) rd.fail("an expectation needs a kind: " + list_keys(expectations()));
  const std::string& kind = line.words[b].text;
  auto it = expectations().find(kind);
  if (it == expectations().end())
    rd.fail("unknown expectation \"" + kind + "\"; known: " + list_keys(expectations()));
  const std::size_t n = e - b - 1;
  if (n < it->second.min || n > it->second.max)
    rd.fail("expect " + kind + ": wrong number of words (" + std::to_string(n) + ")");
  const std::size_t a = b + 1;  // first argument
  const Word* w = &line.words[a];
  eng::Runtime& rt = host_->runtime();
  Check c;
  auto compare_text = [&](const std::string& want, const std::string& got) {
    c.ok = want == got;
    c.expected = in_quotes(want);
    c.actual = in_quotes(got);
  };
  auto compare_bool = [&](bool want, bool got) {
    c.ok = want == got;
    c.expected = yes_no(want);
    c.actual = yes_no(got);
  };
  auto compare_number = [&](double want, double got) {
    c.ok = near(want, got, tolerance_);
    c.expected = exact(want);
    c.actual = exact(got);
  };
  auto compare_int = [&](std::int64_t want, std::int64_t got) {
    c.ok = want == got;
    c.expected = std::to_string(want);
    c.actual = std::to_string(got);
  };

  if (kind == "active") {
    eng::Node& node = object(line, *w);
    compare_bool(rd.boolean(a + 1, "true", "false"), node.active_in_hierarchy());
  } else if (kind == "interactable") {
    eng::Node& node = object(line, *w);
    bool got;
    if (auto* bt = node.get<eng::Button>()) got = bt->interactable;
    else if (auto* tg = node.get<eng::Toggle>()) got = tg->interactable;
    else if (auto* sl = node.get<eng::Slider>()) got = sl->interactable;
    else rd.fail(node.path() + " has no button, toggle or slider");
    compare_bool(rd.boolean(a + 1, "true", "false"), got);
  } else if (kind == "toggle") {
    eng::Node& node = object(line, *w);
    auto* tg = node.get<eng::Toggle>();
    if (!tg) rd.fail(node.path() + " has no toggle");
    const bool want = rd.boolean(a + 1, "on", "off");
    c.ok = want == tg->is_on();
    c.expected = want ? "on" : "off";
    c.actual = tg->is_on() ? "on" : "off";
  } else if (kind == "slider") {
    eng::Node& node = object(line, *w);
    auto* sl = node.get<eng::Slider>();
    if (!sl) rd.fail(node.path() + " has no slider");
    compare_number(rd.real(a + 1, "the slider value"), sl->value());
  } else if (kind == "fill") {
    eng::Node& node = object(line, *w);
    auto* fi = node.get<eng::FillImage>();
    if (!fi) rd.fail(node.path() + " has no fill image");
    compare_number(rd.real(a + 1, "the fill"), fi->fill());
  } else if (kind == "text") {
    eng::Node& node = object(line, *w);
    std::string got;
    if (auto* t = node.get<eng::Text>()) got = t->text;
    else if (auto* bt = node.get<eng::Button>()) got = bt->label;
    else if (auto* tg = node.get<eng::Toggle>()) got = tg->label;
    else rd.fail(node.path() + " has no text");
    compare_text(line.words[a + 1].text, got);
  } else if (kind == "setting") {
    compare_int(rd.integer(a + 1, "the setting"), host_->store().read(w->text));
  } else if (kind == "flag") {
    auto f = find_flag(host_->runtime(), w->text);
    if (!f) rd.fail("unknown flag \"" + w->text + "\"; flags are " + kFlagNames);
    if (f->kind == FlagKind::YesNo) {
      compare_bool(rd.boolean(a + 1, "true", "false"), *f->yes);
    } else {
      const auto want = flag_value(line.words[a + 1]);
      c.ok = want == *f->text;
      c.expected = flag_text(want);
      c.actual = flag_text(*f->text);
    }
  } else if (kind == "timescale") {
    compare_number(rd.real(a, "the time scale"), rt.time_scale());
  } else if (kind == "scene") {
    compare_text(w->text, rt.scene_name());
  } else if (kind == "loading") {
    const bool want = n == 2 ? rd.boolean(a + 1, "true", "false") : true;
    const auto loading = rt.loading_scene();
    c.ok = (loading && *loading == w->text) == want;
    c.expected = (want ? "a load of " : "no load of ") + in_quotes(w->text);
    c.actual = loading ? "a load of " + in_quotes(*loading) : "no load under way";
  } else if (kind == "position" || kind == "localpos" || kind == "euler") {
    eng::Node& node = object(line, *w);
    const eng::vec3 want = rd.vec(a + 1, "the " + kind);
    const eng::vec3 got = kind == "position" ? node.position()
                          : kind == "localpos" ? node.local_position()
                                               : node.local_euler();
    c.ok = kind == "euler" ? near_angle(want.x, got.x, tolerance_) && near_angle(want.y, got.y, tolerance_) &&
                                 near_angle(want.z, got.z, tolerance_)
                           : near(want, got, tolerance_);
    c.expected = vec_text(want);
    c.actual = vec_text(got);
  } else if (kind == "log") {
    const std::size_t got = eng::Log::instance().count_containing(w->text);
    if (n == 2) {
      compare_int(rd.integer(a + 1, "the count of log lines"), static_cast<std::int64_t>(got));
    } else {
      c.ok = got > 0;
      c.expected = "a log line containing " + in_quotes(w->text);
      c.actual = std::to_string(got) + " such lines";
    }
  } else if (kind == "playing") {
    eng::Node& node = object(line, *w);
    auto* src = node.get<eng::AudioSource>();
    if (!src) rd.fail(node.path() + " has no audio source");
    compare_bool(rd.boolean(a + 1, "true", "false"), src->is_playing());
  } else if (kind == "sounds") {
    compare_int(rd.integer(a, "the count of sounds"), host_->audio().playing_count(rt));
  } else if (kind == "vibrations") {
    compare_int(rd.integer(a, "the count of vibrations"), host_->device().vibrations());
  } else if (kind == "adverts") {
    bool known = false;
    for (const char* call : kAdvertCalls) known = known || w->text == call;
    if (!known)
      rd.fail("unknown advert call \"" + w->text +
              "\"; calls are request-banner, request-interstitial, request-rewarded, "
              "show-interstitial, show-rewarded");
    compare_int(rd.integer(a + 1, "the count of calls"), kit::advert_calls(host_->runtime()).count(w->text));
  } else if (kind == "url") {
    if (w->text != "rate" && w->text != "more" && w->text != "none")
      rd.fail("expect url: the page is rate, more or none, not \"" + w->text + "\"");
    const auto page = host_->device().last_page();
    compare_text(w->text, page ? std::string(eng::store_page_name(*page)) : "none");
  } else if (kind == "quit") {
    compare_bool(rd.boolean(a, "true", "false"), host_->device().quit_requested());
  } else if (kind == "constraints") {
    eng::Node& node = object(line, *w);
    auto* rb = node.get<eng::Rigidbody>();
    if (!rb) rd.fail(node.path() + " has no rigid body");
    compare_int(rd.integer(a + 1, "the constraint mask"), rb->constraints());
  }
  return c;
}

void Runner::expect(const Line& line) {
  ensure_started(line.number);
  report(line, evaluate(line, 1, line.words.size()));
}

void Runner::until(const Line& line) {
  ensure_started(line.number);
  Reader rd{line};
  std::size_t end = line.words.size();
  double timeout = kDefaultUntilTimeout;
  if (end >= 3 && line.words[end - 2].text == "timeout" && !line.words[end - 2].quoted) {
    timeout = rd.real(end - 1, "the time-out");
    if (timeout < 0) rd.fail("the time-out cannot be negative");
    end -= 2;
  }
  std::size_t begin = 1;
  if (begin < end && line.words[begin].text == "expect") ++begin;  // `until expect ...` reads the same
  double waited = 0;
  for (;;) {
    Check c;
    std::optional<UnknownObject> missing;
    try {
      c = evaluate(line, begin, end);
    } catch (const UnknownObject& e) {
      missing = e;  // it may appear once a scene has loaded
    }
    if (!missing && c.ok) {
      report(line, c);
      return;
    }
    if (waited >= timeout - 1e-9) {
      if (missing) throw ScriptError(line.number, std::string(missing->what()) + " (waited " + exact(timeout) + " s)");
      report(line, c, "timed out after " + exact(timeout) + " s: ");
      return;
    }
    run_frame();
    waited += frame_dt_;
  }
}

void Runner::execute(const Line& line) {
  const std::string& cmd = line.words[0].text;
  Reader rd{line};
  auto it = commands().find(cmd);
  if (line.words[0].quoted || it == commands().end()) rd.fail("unknown command \"" + cmd + "\"");
  const std::size_t n = line.words.size() - 1;
  if (n < it->second.min || n > it->second.max)
    rd.fail(cmd + ": wrong number of words (" + std::to_string(n) + "); see docs/scenarios.md");
  const auto& w = line.words;
  eng::InputState& in = host_->input();
  // Actions that reach the game directly (not through the input) are recorded as written.
  auto record = [&] {
    if (opts_.recorder && started_) opts_.recorder->action(line.source);
  };

  if (cmd == "setting") {
    host_->store().write(w[1].text, rd.integer(2, "the setting"));
    record();
  } else if (cmd == "settings") {
    if (w[1].text != "fresh") rd.fail("settings: only `settings fresh` is known");
    if (auto* mem = dynamic_cast<eng::MemoryStore*>(&host_->store())) {
      mem->clear();
    } else {
      // A store on disk keeps its keys; every one of them reads 0 again, as if never written.
      for (const auto& [key, value] : host_->store().snapshot()) host_->store().write(key, 0);
    }
    record();
  } else if (cmd == "flag") {
    auto f = find_flag(host_->runtime(), w[1].text);
    if (!f) rd.fail("unknown flag \"" + w[1].text + "\"; flags are " + kFlagNames);
    if (f->kind == FlagKind::YesNo) *f->yes = rd.boolean(2, "true", "false");
    else *f->text = flag_value(w[2]);
    record();
  } else if (cmd == "platform") {
    auto p = eng::platform_from_name(w[1].text);
    if (!p) rd.fail("unknown platform \"" + w[1].text + "\"; platforms are phone, desktop, editor");
    host_->device().set_platform(*p);
    record();
  } else if (cmd == "load") {
    if (!host_->runtime().has_scene(w[1].text)) rd.fail("no scene named \"" + w[1].text + "\"");
    if (!started_) {
      opts_.scene = w[1].text;  // nothing runs yet: start in that scene
      ensure_started(line.number);
    } else {
      host_->runtime().load_scene(w[1].text);
      host_->runtime().apply_pending_load();
      record();
    }
  } else if (cmd == "frame-dt") {
    const double dt = rd.real(1, "the frame time");
    if (dt <= 0) rd.fail("the frame time must be more than 0");
    frame_dt_ = dt;
  } else if (cmd == "frames") {
    const std::int32_t count = rd.integer(1, "the count of frames");
    if (count < 0) rd.fail("the count of frames cannot be negative");
    ensure_started(line.number);
    for (std::int32_t i = 0; i < count; ++i) run_frame();
  } else if (cmd == "wait") {
    const double seconds = rd.real(1, "the seconds to wait");
    if (seconds < 0) rd.fail("the seconds to wait cannot be negative");
    ensure_started(line.number);
    for (double t = 0; t < seconds - 1e-9; t += frame_dt_) run_frame();
  } else if (cmd == "until") {
    until(line);
  } else if (cmd == "expect") {
    expect(line);
  } else if (cmd == "tolerance") {
    const double t = rd.real(1, "the tolerance");
    if (t < 0) rd.fail("the tolerance cannot be negative");
    tolerance_ = t;
  } else if (cmd == "log") {
    if (w[1].text != "clear") rd.fail("log: only `log clear` is known");
    eng::Log::instance().clear();
  } else if (cmd == "hold") {
    in.key_down(rd.key(1));
  } else if (cmd == "release") {
    in.key_up(rd.key(1));
  } else if (cmd == "press") {
    const int k = rd.key(1);
    in.key_down(k);
    release_after_frame_.insert(k);
  } else if (cmd == "tilt") {
    in.set_tilt(rd.vec(1, "the tilt"));
  } else if (cmd == "canvas") {
    const eng::vec2 c{rd.single(1, "the canvas width"), rd.single(2, "the canvas height")};
    if (c.x <= 0 || c.y <= 0) rd.fail("the canvas size must be more than 0");
    canvas_ = c;
    in.set_canvas(c);
  } else if (cmd == "focus-lost") {
    // What the window does when it loses the focus: nothing stays held, and a drive pauses.
    in.release_all();
    host_->runtime().pointer_router().clear();
    in.set_touches({});
    touches_.clear();
    ensure_started(line.number);
    record();
    host_->runtime().deliver_input([this] { host::pause_on_focus_loss(host_->runtime()); });
  } else if (cmd == "pointer") {
    const eng::vec2 at{rd.single(1, "the pointer x"), rd.single(2, "the pointer y")};
    const bool moved = at != in.pointer();
    in.set_pointer(at);
    ensure_started(line.number);
    if (moved) route(eng::PointerEvent::Kind::Move, 0, at);
    if (n == 3) {
      const bool down = rd.boolean(3, "down", "up");
      if (down) in.pointer_down();
      else in.pointer_up();
      route(down ? eng::PointerEvent::Kind::Down : eng::PointerEvent::Kind::Up, 0, at);
    }
    // The interface takes the events now, at the input point between frames.
    host_->runtime().deliver_input();
  } else if (cmd == "touches") {
    if (n % 4 != 0) rd.fail("touches: each touch is ID X Y began|held|ended|tap");
    std::vector<eng::Touch> touches;
    for (std::size_t i = 1; i + 3 < w.size(); i += 4) {
      eng::Touch t;
      t.id = rd.integer(i, "the touch id");
      t.position = {rd.single(i + 1, "the touch x"), rd.single(i + 2, "the touch y")};
      const std::string& s = w[i + 3].text;
      if (s == "began") t.began = true;
      else if (s == "ended") t.ended = true;
      else if (s == "tap") t.began = t.ended = true;
      else if (s != "held") rd.fail("touches: a touch is began, held, ended or tap, not \"" + s + "\"");
      touches.push_back(t);
    }
    ensure_started(line.number);
    for (const eng::Touch& t : touches) {
      if (t.began) route(eng::PointerEvent::Kind::Down, t.id, t.position);
      const auto before = std::find_if(touches_.begin(), touches_.end(), [&](const eng::Touch& o) { return o.id == t.id; });
      if (!t.began && before != touches_.end() && before->position != t.position)
        route(eng::PointerEvent::Kind::Move, t.id, t.position);
      if (t.ended) route(eng::PointerEvent::Kind::Up, t.id, t.position);
    }
    touches_ = touches;
    std::erase_if(touches_, [](const eng::Touch& t) { return t.ended; });
    in.set_touches(std::move(touches));
    host_->runtime().deliver_input();
  } else if (cmd == "gamepad") {
    eng::GamepadState& g = in.gamepad();
    const std::string& what = w[1].text;
    if (n == 1 && (what == "connected" || what == "disconnected")) {
      g.connected = what == "connected";
    } else if (n == 3 && what == "button") {
      const std::int32_t b = rd.integer(2, "the gamepad button");
      if (rd.boolean(3, "down", "up")) g.buttons.insert(b);
      else g.buttons.erase(b);
    } else if (n == 2) {
      const float v = rd.single(2, "the gamepad axis");
      if (what == "leftx") g.left_stick.x = v;
      else if (what == "lefty") g.left_stick.y = v;
      else if (what == "rightx") g.right_stick.x = v;
      else if (what == "righty") g.right_stick.y = v;
      else if (what == "lefttrigger") g.left_trigger = v;
      else if (what == "righttrigger") g.right_trigger = v;
      else rd.fail("unknown gamepad axis \"" + what + "\"; axes are leftx, lefty, rightx, righty, lefttrigger, righttrigger");
    } else {
      rd.fail("gamepad: connected|disconnected, AXIS VALUE or button N down|up");
    }
  } else if (cmd == "click") {
    ensure_started(line.number);
    eng::Node& node = object(line, w[1]);
    auto* bt = node.get<eng::Button>();
    if (!bt) rd.fail("click: " + node.path() + " has no button");
    if (auto why = why_not_usable(*bt, bt->interactable, "button"); !why.empty())
      rd.fail("click " + w[1].text + ": " + why);
    record();
    host_->runtime().deliver_input([bt] { bt->click(); });
  } else if (cmd == "toggle") {
    ensure_started(line.number);
    eng::Node& node = object(line, w[1]);
    auto* tg = node.get<eng::Toggle>();
    if (!tg) rd.fail("toggle: " + node.path() + " has no toggle");
    const bool on = rd.boolean(2, "on", "off");
    if (auto why = why_not_usable(*tg, tg->interactable, "toggle"); !why.empty())
      rd.fail("toggle " + w[1].text + ": " + why);
    record();
    host_->runtime().deliver_input([tg, on] { tg->player_set(on); });
  } else if (cmd == "slide") {
    ensure_started(line.number);
    eng::Node& node = object(line, w[1]);
    auto* sl = node.get<eng::Slider>();
    if (!sl) rd.fail("slide: " + node.path() + " has no slider");
    const float v = rd.single(2, "the slider value");
    if (auto why = why_not_usable(*sl, sl->interactable, "slider"); !why.empty())
      rd.fail("slide " + w[1].text + ": " + why);
    record();
    host_->runtime().deliver_input([sl, v] { sl->player_set(v); });
  } else if (cmd == "drive") {
    float v[3] = {0, 0, 0};
    for (std::size_t i = 1; i < w.size(); ++i) {
      v[i - 1] = rd.single(i, "the control value");
      if (v[i - 1] < -1.0f || v[i - 1] > 1.0f) rd.fail("drive: control values are -1..1, not " + w[i].text);
    }
    ensure_started(line.number);
    const auto controls = host_->runtime().find_all<kit::DrivingControls>();
    if (controls.size() != 1)
      rd.fail("drive: " + std::string(controls.empty() ? "no" : std::to_string(controls.size())) +
              " active on-screen driving controls in scene " + host_->runtime().scene_name());
    // A negative throttle is the brake pedal, as the on-screen brake button
    // (which reverses at a standstill); a negative brake means none.
    const float throttle = std::max(v[0], 0.0f);
    const float brake = std::max(std::max(v[2], 0.0f), -std::min(v[0], 0.0f));
    record();
    controls.front()->drive(throttle, v[1], brake);
  } else if (cmd == "place") {
    ensure_started(line.number);
    eng::Node& node = object(line, w[1]);
    if (w[2].text == "at" && !w[2].quoted) {
      if (n != 3) rd.fail("place OBJECT at OTHER takes one object after `at`");
      eng::Node& other = object(line, w[3]);
      node.set_position(other.position());
      node.set_rotation(other.rotation());
    } else {
      if (n != 4 && n != 5) rd.fail("place OBJECT X Y Z [YAW] or place OBJECT at OTHER");
      node.set_position(rd.vec(2, "the position"));
      if (n == 5) node.set_rotation(eng::quat_from_euler_deg({0.0f, rd.single(5, "the heading"), 0.0f}));
    }
    // A moved vehicle comes to rest.
    if (auto* rb = node.get_in_parents<eng::Rigidbody>()) {
      rb->set_velocity(eng::vec3(0));
      rb->set_angular_velocity(eng::vec3(0));
    }
    record();
  } else if (cmd == "send") {
    ensure_started(line.number);
    eng::Node& node = object(line, w[1]);
    record();
    const eng::Arg arg = n == 3 ? message_arg(w[3]) : eng::Arg{};
    host_->runtime().deliver_input([&] { host_->runtime().send(node, w[2].text, arg); });
  }
}

Result Runner::run(std::string_view text, const std::string& file) {
  file_ = file;
  result_ = {};
  int at = 0;
  try {
    const std::vector<Line> lines = split_lines(text);
    // Unknown commands are found before anything runs.
    for (const Line& l : lines) {
      at = l.number;
      if (l.words[0].quoted || !commands().count(l.words[0].text))
        throw ScriptError(l.number, "unknown command \"" + l.words[0].text + "\"");
    }
    for (const Line& l : lines) {
      at = l.number;
      execute(l);
    }
    if (!started_) ensure_started(at);  // an empty script still builds its scene
  } catch (const ScriptError& e) {
    std::ostringstream msg;
    msg << file_ << ":" << e.line << ": error: " << e.what();
    result_.error = msg.str();
    err_ << result_.error << "\n";
  }
  if (opts_.recorder) opts_.recorder->close();
  out_ << result_.passed << " passed, " << result_.failed << " failed\n";
  out_.flush();
  result_.exit_code = !result_.error.empty() ? 2 : result_.failed ? 1 : 0;
  return result_;
}

Result run_file(const std::string& path, Options opts, std::ostream& out, std::ostream& err,
                const std::function<void(Runner&, Result&)>& after) {
  std::error_code ec;
  std::ifstream f(path, std::ios::binary);
  Result r;
  if (!std::filesystem::is_regular_file(path, ec) || !f) {
    r.exit_code = 2;
    r.error = path + ": error: cannot read the scenario file";
    err << r.error << "\n";
    return r;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  if (f.bad()) {
    r.exit_code = 2;
    r.error = path + ": error: reading the scenario file failed";
    err << r.error << "\n";
    return r;
  }
  Runner runner(std::move(opts), out, err);
  r = runner.run(ss.str(), path);
  if (after) after(runner, r);
  return r;
}

}  // namespace scenario
