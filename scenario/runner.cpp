/*
 * Plays a scenario script against a hosted game: run splits the text into lines, checks the
 * command names, then executes the lines in order. Commands and expectations live in two tables
 * whose rows carry their word limits, help and a function, so parsing, execution and the help
 * lists share one source. The game starts lazily, which lets settings, flags and the platform be
 * set before the first scene is built. Frames pass through run_frame, where the frame limit, the
 * recorder and one-frame key presses are handled. A failed check is counted and play goes on,
 * while a ScriptError ends the script.
 */
#include "scenario/runner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// Reading a script's words, with errors that say which word was wrong.
struct Reader {
  // Held by reference, so a Reader must not outlive its line. Its methods index the words without
  // a bounds check; the word limits in the tables and the checks in the handlers have to come
  // first.
  const Line& line;

  // As this does not return, callers can use a value straight after the check, and boolean can end
  // without a return statement.
  [[noreturn]] void fail(const std::string& msg) const { throw ScriptError(line.number, msg); }

  // A quoted word is refused even when it spells a number: 5 is accepted and "5" is an error,
  // because quotes mark a text.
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
    if (!v || line.words[i].quoted) fail("bad whole number \"" + line.words[i].text + "\" for " + std::string(what));
    return *v;
  }
  bool boolean(std::size_t i, std::string_view yes, std::string_view no) const {
    const std::string& w = line.words[i].text;
    if (w == yes) return true;
    if (w == no) return false;
    // The two accepted words come from the caller, so one method serves true/false, on/off and
    // down/up, and the error names the pair expected here.
    fail("expected " + std::string(yes) + " or " + std::string(no) + ", got \"" + w + "\"");
  }
  int key(std::size_t i) const {
    auto k = eng::key_from_name(line.words[i].text);
    if (!k) fail("unknown key \"" + line.words[i].text + "\"");
    return *k;
  }
  // Takes three words from i on, which the caller must know to exist. The braces evaluate left to
  // right, so the error names the first bad word.
  eng::vec3 vec(std::size_t i, std::string_view what) const {
    return {single(i, what), single(i + 1, what), single(i + 2, what)};
  }
};

namespace {

// The bounds of a script's time (runner.h): each refused with an error that
// names the line, so that no script plays forever.
std::string seconds_text(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", s);
  return buf;
}

// The lower bound also keeps a zero out of frame_dt_, which play_seconds divides by and the wait
// and until loops add up to reach their end.
double frame_time(const Reader& rd, std::size_t i) {
  const double dt = rd.real(i, "the frame time");
  if (dt < kMinFrameDt || dt > kMaxFrameDt)
    rd.fail("the frame time must lie within " + seconds_text(kMinFrameDt) + " and " + seconds_text(kMaxFrameDt) +
            " s, not " + rd.line.words[i].text);
  return dt;
}

// Zero passes: `frames 0` runs nothing but still starts the game.
std::int32_t frame_count(const Reader& rd, std::size_t i) {
  const std::int32_t count = rd.integer(i, "the count of frames");
  if (count < 0) rd.fail("the count of frames cannot be negative");
  if (count > kMaxCommandFrames)
    rd.fail("at most " + std::to_string(kMaxCommandFrames) + " frames at a time, not " + std::to_string(count));
  return count;
}

// Seconds of real time to play at frames of `dt`: a wait, or an until's time-out.
double play_seconds(const Reader& rd, std::size_t i, std::string_view what, double dt) {
  const double seconds = rd.real(i, what);
  if (seconds < 0) rd.fail(std::string(what) + " cannot be negative");
  if (seconds > kMaxWaitSeconds)
    rd.fail(std::string(what) + " is at most " + seconds_text(kMaxWaitSeconds) + " s, not " + rd.line.words[i].text);
  // A wait within the limit of seconds can still mean too many frames when dt is small, so the
  // quotient is bounded too: 10 s at frames of 0.02 s counts as 500.
  if (seconds / dt > kMaxCommandFrames)
    rd.fail(std::string(what) + " of " + rd.line.words[i].text + " s at frames of " + seconds_text(dt) +
            " s runs more than " + std::to_string(kMaxCommandFrames) + " frames");
  return seconds;
}

// An object that does not exist (yet): `until` keeps waiting for it.
struct UnknownObject : ScriptError {
  using ScriptError::ScriptError;
};

// The adverts expectation accepts these exact words. Its error message spells the list out again,
// so a new call has to be added in both places.
const char* const kAdvertCalls[] = {
    "request-banner", "request-interstitial", "request-rewarded", "show-interstitial", "show-rewarded"};

// Takes the names from the table itself, so an error that lists the known kinds follows when a row
// is added.
template <typename Entry>
std::string names_of(const std::vector<Entry>& table) {
  std::string s;
  for (const Entry& e : table) s += (s.empty() ? "" : ", ") + std::string(e.name);
  return s;
}

std::string in_quotes(std::string_view s) { return "\"" + std::string(s) + "\""; }
std::string yes_no(bool b) { return b ? "true" : "false"; }

std::string vec_text(const eng::vec3& v) { return "(" + exact(v.x) + ", " + exact(v.y) + ", " + exact(v.z) + ")"; }

enum class FlagKind { Text, YesNo };
// Points straight into the game's flags, so the same lookup serves the command that sets a flag
// and the expectation that reads it. The kind tells which of the two pointers is set; the other
// one stays null.
struct FlagRef {
  FlagKind kind;
  std::optional<std::string>* text = nullptr;
  bool* yes = nullptr;
};

// Names match exactly, and an unknown one gives nullopt, which the callers turn into an error. A
// new flag needs a line here and a place in kFlagNames, and Recorder::begin has to write it too or
// a replay will start without it.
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

// An unset flag prints as a bare word and a text in quotes, so a flag holding the text "unset" can
// be told from one that has no value.
std::string flag_text(const std::optional<std::string>& v) { return v ? in_quotes(*v) : "unset"; }

// The text value of a flag as a script gives it: quoted or one word, `unset` for none.
std::optional<std::string> flag_value(const Word& w) {
  // Without quotes the word clears the flag; `flag mode "unset"` stores those five letters as its
  // text.
  if (!w.quoted && w.text == "unset") return std::nullopt;
  return w.text;
}

// Why the player could not use this control now; empty when they could.
std::string why_not_usable(const eng::Component& c, bool interactable, std::string_view kind) {
  const eng::Node& n = c.node();
  if (!n.active_in_hierarchy()) {
    // The walk goes up to the root and keeps overwriting its find, so the last one kept is the
    // highest. Naming it helps most when the object itself is switched on and a parent far above
    // is not.
    const eng::Node* off = nullptr;
    for (const eng::Node* p = &n; p; p = p->parent())
      if (!p->active_self()) off = p;  // the highest inactive one hides it
    return "it is not active in the hierarchy" + (off ? " (" + off->path() + " is inactive)" : std::string());
  }
  if (!c.enabled()) return "its " + std::string(kind) + " component is disabled";
  if (!interactable) return "it is not interactable";
  // Starts at the node itself and goes up to the root. One blocked group on the way is enough to
  // refuse; an interactable group further in does not lift that.
  for (const eng::Node* p = &n; p; p = p->parent())
    if (auto* g = p->get<eng::WidgetGroup>(); g && !g->interactable)
      return "the widget group on " + p->path() + " is not interactable";
  return {};
}

// The bound is inclusive, so a tolerance of 0 asks for equal values.
bool near(double a, double b, double tol) { return std::fabs(a - b) <= tol; }
// Each axis is held to the tolerance by itself, not the distance: with 0.1, a point that is off by
// 0.1 on three axes still passes.
bool near(const eng::vec3& a, const eng::vec3& b, double tol) {
  return near(a.x, b.x, tol) && near(a.y, b.y, tol) && near(a.z, b.z, tol);
}
// Angles compare around the circle: 359.9996 is near 0.
bool near_angle(double a, double b, double tol) {
  // For 359.9996 and 0 the remainder is 359.9996 and the way round the other side is 0.0004, which
  // is the one compared. 370 and 10 leave a remainder of 0.
  double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360.0 - d) <= tol;
}

// The argument of `send`: a quoted word is a text, else an integer, a number or a text.
eng::Arg message_arg(const Word& w) {
  // The integer is tried before the float, so 3 is sent as an integer, 3.5 as a float and "3" in
  // quotes as a text. The order matters to a receiver that looks at the type.
  if (w.quoted) return w.text;
  if (auto i = parse_int(w.text)) return *i;
  if (auto f = parse_float(w.text)) return *f;
  return w.text;
}

}  // namespace

Runner::Runner(Options opts, std::ostream& out, std::ostream& err) : opts_(std::move(opts)), out_(out), err_(err) {
  // Every scenario plays a game of its own: its flags, advert calls and log
  // start empty whatever ran before it in this process.
  host::Options h;
  // The parameter was moved from in the initialiser list, so the fields are read from the member
  // opts_ here.
  h.adverts = opts_.adverts;
  h.unasked_adverts = opts_.unasked_adverts;
  h.verbose = opts_.verbose;
  h.extra_scenes = opts_.extra_scenes;
  if (opts_.settings_path) h.store = eng::open_settings_store(opts_.settings_path);
  host_ = std::make_unique<host::Host>(std::move(h));
}

Runner::~Runner() = default;

// Called by commands that need a running game; later calls do nothing. Until the first of them,
// settings, flags and the platform can still be changed and will be seen by the scene when it is
// built. The line number is there for the error alone.
void Runner::ensure_started(int line) {
  if (started_) return;
  if (!host_->runtime().has_scene(opts_.scene))
    throw ScriptError(line, "no scene named \"" + opts_.scene + "\" to start in (--scene)");
  // The settings are written before the scene is built: its creation may write some.
  if (opts_.recorder) opts_.recorder->begin(host_->runtime(), opts_.scene);
  host_->start(opts_.scene);
  // Set once the scene is built. The record callback tests it, so what a script sets up earlier is
  // not written as an action; Recorder::begin has already captured it as starting state.
  started_ = true;
}

// This only queues the event. The pointer and touches commands call deliver_input themselves once
// their events are in line.
void Runner::route(eng::PointerEvent::Kind kind, int id, const eng::vec2& at) {
  host_->input().queue_pointer_event({kind, id, at});
}

// Frames that a script asks for come through here one by one, so the limit holds across frames,
// wait and until together. The count belongs to the Runner and is not reset by run.
void Runner::run_frame() {
  if (++frames_run_ > opts_.max_frames)
    throw ScriptError(line_, "the script runs more than " + std::to_string(opts_.max_frames) + " frames");
  // The recorder has to look before the frame runs, while the presses and releases fed since the
  // last frame are still pending.
  if (opts_.recorder) opts_.recorder->before_frame(host_->input(), frame_dt_, canvas_);
  host_->run_frames(1, frame_dt_);
  // Keys from `press` come up after the frame has seen them down. That release is input for the
  // next frame, and the recorder writes it there.
  for (int k : release_after_frame_) host_->input().key_up(k);
  release_after_frame_.clear();
}

// The two kinds of failure are kept apart for until, which catches UnknownObject and waits.
// Elsewhere both travel on as a ScriptError and end the script; an ambiguous name ends it in until
// as well.
eng::Node& Runner::object(const Line& line, const Word& ref) {
  Resolution r = resolve(host_->runtime(), ref.text);
  if (r.node) return *r.node;
  if (r.unknown) throw UnknownObject(line.number, r.error);
  throw ScriptError(line.number, r.error);
}

// A failed check is printed and counted but does not throw, so the script goes on and one run can
// show several failures. The note goes ahead of the expected value; until uses it for its
// time-out.
void Runner::report(const Line& line, const Check& c, const std::string& note) {
  if (c.ok) {
    ++result_.passed;
    return;
  }
  ++result_.failed;
  out_ << file_ << ":" << line.number << ": FAILED: " << line.source << ": " << note << "expected " << c.expected
       << ", actual " << c.actual << "\n";
}

// The pointer leads into the static table, so it stays valid after the call. Null means no such
// kind.
const Runner::ExpectationEntry* Runner::find_expectation(std::string_view kind) {
  for (const ExpectationEntry& s : expectation_table())
    if (kind == s.name) return &s;
  return nullptr;
}

const Runner::CommandEntry* Runner::find_command(std::string_view name) {
  for (const CommandEntry& s : command_table())
    if (name == s.name) return &s;
  return nullptr;
}

// The words from b up to but not including e hold the expectation, so expect and until can share
// this. For `expect active Door true`, b is 1 and e is 4, which leaves n = 4 - 1 - 1 = 2 words
// after the kind.
Runner::Check Runner::evaluate(const Line& line, std::size_t b, std::size_t e) {
  Reader rd{line};
  if (b >= e) rd.fail("an expectation needs a kind: " + names_of(expectation_table()));
  const std::string& kind = line.words[b].text;
  const ExpectationEntry* entry = find_expectation(kind);
  if (!entry) rd.fail("unknown expectation \"" + kind + "\"; known: " + names_of(expectation_table()));
  const std::size_t n = e - b - 1;
  if (n < entry->min || n > entry->max)
    rd.fail("expect " + kind + ": wrong number of words (" + std::to_string(n) + "); expect " + kind + " " +
            entry->usage);
  // Two views of the same arguments: the pointer leads to the first word after the kind, and b + 1
  // is its index in the line, as Reader wants it. Taking that address relies on every row asking
  // for at least one word, which the check above enforces.
  Expectation x{line, rd, &line.words[b + 1], n, b + 1, host_->runtime(), {}, kind, tolerance_};
  entry->check(*this, x);
  return x.c;
}

// The compare helpers fill in the verdict and both texts together, so the report can print a
// failure without knowing the kind.
void Runner::Expectation::compare_text(const std::string& want, const std::string& got) {
  c.ok = want == got;
  c.expected = in_quotes(want);
  c.actual = in_quotes(got);
}
void Runner::Expectation::compare_bool(bool want, bool got) {
  c.ok = want == got;
  c.expected = yes_no(want);
  c.actual = yes_no(got);
}
// The verdict uses the tolerance, but the texts give both numbers exactly, so a narrow miss can
// still be seen in the report.
void Runner::Expectation::compare_number(double want, double got) {
  c.ok = near(want, got, tol);
  c.expected = exact(want);
  c.actual = exact(got);
}
// Counts, masks and settings compare exactly; the script's tolerance plays no part.
void Runner::Expectation::compare_int(std::int64_t want, std::int64_t got) {
  c.ok = want == got;
  c.expected = std::to_string(want);
  c.actual = std::to_string(got);
}

// Every expectation, registered once: its kind, how many words follow it,
// their meaning and one line of help (docs/scenarios.md lists the same).
const std::vector<Runner::ExpectationEntry>& Runner::expectation_table() {
  // "position", "localpos" and "euler": an object's pose, by the kind named.
  const auto pose = []([[maybe_unused]] Runner& r, Expectation& x) {
    // The names bind by position to the members of Expectation, here and in the rows below.
    // Reordering those members would silently give the names other meanings wherever the types
    // still fit.
    [[maybe_unused]] auto& [line, rd, w, n, a, rt, c, kind, tol] = x;
    eng::Node& node = r.object(line, *w);
    const eng::vec3 want = rd.vec(a + 1, "the " + kind);
    // The last arm takes whatever is neither position nor localpos, so a new row that shares this
    // function under another kind would read the Euler angles.
    const eng::vec3 got = kind == "position"   ? node.position()
                          : kind == "localpos" ? node.local_position()
                                               : node.local_euler();
    // Angles compare axis by axis around the circle. Two different sets of angles that describe
    // the same rotation still count as unequal.
    c.ok = kind == "euler"
               ? near_angle(want.x, got.x, tol) && near_angle(want.y, got.y, tol) && near_angle(want.z, got.z, tol)
               : near(want, got, tol);
    c.expected = vec_text(want);
    c.actual = vec_text(got);
  };
  // Built on the first call and kept, which lets find_expectation hand out pointers to its rows.
  static const std::vector<ExpectationEntry> table = {
      {"active",
       2,
       2,
       "OBJECT true|false",
       "the object is active in the hierarchy",
       []([[maybe_unused]] Runner& r, Expectation& x) {
         [[maybe_unused]] auto& [line, rd, w, n, a, rt, c, kind, tol] = x;
         eng::Node& node = r.object(line, *w);
         x.compare_bool(rd.boolean(a + 1, "true", "false"), node.active_in_hierarchy());
       }},
      {"interactable",
       2,
       2,
       "OBJECT true|false",
       "the button, toggle or slider is interactable",
       []([[maybe_unused]] Runner& r, Expectation& x) {
         [[maybe_unused]] auto& [line, rd, w, n, a, rt, c, kind, tol] = x;
         eng::Node& node = r.object(line, *w);
         // No start value is needed: one of the branches below sets it or fail throws. On a node
         // with several of these widgets the button is asked first, then the toggle, then the
         // slider.
         bool got;
         if (auto* bt = node.get<eng::Button>()) got = bt->interactable;
         else if (auto* tg = node.get<eng::Toggle>()) got = tg->interactable;
         else if (auto* sl = node.get<eng::Slider>()) got = sl->interactable;
         else rd.fail(node.path() + " has no button, toggle or slider");
         x.compare_bool(rd.boolean(a + 1, "true", "false"), got);
       }},
      {"toggle",
       2,
       2,
       "OBJECT on|off",
       "the toggle's state",
       []([[maybe_unused]] Runner& r, Expectation& x) {
         [[maybe_unused]] auto& [line, rd, w, n, a, rt, c, kind, tol] = x;
         eng::Node& node = r.object(line, *w);
         auto* tg = node.get<eng::Toggle>();
         if (!tg) rd.fail(node.path() + " has no toggle");
         const bool want = rd.boolean(a + 1, "on", "off");
         // Compared by hand instead of with compare_bool, so that the report says on and off as
         // the script does.
         c.ok = want == tg->is_on();
         c.expected = want ? "on" : "off";
         c.actual = tg->is_on() ? "on" : "off";
       }},
      {"slider",
       2,
       2,
       "OBJECT VALUE",
       "the slider's value",
       []([[maybe_unused]] Runner& r, Expectation& x) {
         [[maybe_unused]] auto& [line, rd, w, n, a, rt, c, kind, tol] = x;
         eng::Node& node = r.object(line, *w);
         auto* sl = node.get<eng::Slider>();
         if (!sl) rd.fail(node.path() + " has no slider");
         x.compare_number(rd.real(a + 1, "the slider value"), sl->value());
       }},
      {"fill",
       2,
       2,
       "OBJECT VALUE",
       "the fill of an image bar",
       []([[maybe_unused]] Runner& r, Expectation& x) {
         [[maybe_unused]] auto& [line, rd, w, n, a, rt, c, kind, tol] = x;
         eng::Node& node = r.object(line, *w);
         auto* fi = node.get<eng::FillImage>();
         if (!fi) rd.fail(node.path() + " has no fill image");
         x.compare_number(rd.real(a + 1, "the fill"), fi->fill());
       }},
      {"text",
       2,
       2,
       "OBJECT \"TEXT\"",
       "the object's text",
       []([[maybe_unused]] Runner& r, Expectation& x) {
         [[maybe_unused]] auto& [line, rd, w, n, a, rt, c, kind, tol] = x;
         eng::Node& node = r.object(line, *w);
         // A text component wins over a widget's label, and a button's label over a toggle's, when
         // one node has more than one of them.
         std::string got;
         if (auto* t = node.get<eng::Text>()) got = t->text;
         else if (auto* bt = node.get<eng::Button>()) got = bt->label;
         else if (auto* tg = node.get<eng::Toggle>()) got = tg->label;
         else rd.fail(node.path() + " has no text");
         x.compare_text(line.words[a + 1].text, got);
       }},
      {"setting",
       2,
       2,
       "KEY VALUE",
       "the stored integer",
       []([[maybe_unused]] Runner& r, Expectation& x) {
         [[maybe_unused]] auto& [line, rd, w, n, a, rt, c, kind, tol] = x;
         x.compare_int(rd.integer(a + 1, "the setting"), r.host_->store().read(w->text));
       }},
      {"flag",
       2,
       2,
       "NAME VALUE",
       "a flag of the game",
       []([[maybe_unused]] Runner& r, Expectation& x) {
         [[maybe_unused]] auto& [line, rd, w, n, a, rt, c, kind, tol] = x;
         auto f = find_flag(r.host_->runtime(), w->text);
         if (!f) rd.fail("unknown flag \"" + w->text + "\"; flags are " + kFlagNames);
         if (f->kind == FlagKind::YesNo) {
           x.compare_bool(rd.boolean(a + 1, "true", "false"), *f->yes);
         } else {
           // The text flags are optional, so `expect flag mode unset` passes just when there is no
           // value; an empty text is a different thing and fails.
           const auto want = flag_value(line.words[a + 1]);
           c.ok = want == *f->text;
           c.expected = flag_text(want);
           c.actual = flag_text(*f->text);
         }
       }},
      {"timescale",
       1,
       1,
       "VALUE",
       "the global time scale",
       []([[maybe_unused]] Runner& r, Expectation& x) {
         [[maybe_unused]] auto& [line, rd, w, n, a, rt, c, kind, tol] = x;
         x.compare_number(rd.real(a, "the time scale"), rt.time_scale());
       }},
      {"scene",
       1,
       1,
       "NAME",
       "the scene now loaded",
       []([[maybe_unused]] Runner& r, Expectation& x) {
         [[maybe_unused]] auto& [line, rd, w, n, a, rt, c, kind, tol] = x;
         x.compare_text(w->text, rt.scene_name());
       }},
      {"loading",
       1,
       2,
       "SCENE [true|false]",
       "an asynchronous load of that scene is under way",
       []([[maybe_unused]] Runner& r, Expectation& x) {
         [[maybe_unused]] auto& [line, rd, w, n, a, rt, c, kind, tol] = x;
         // The second word may be left out and then means true.
         const bool want = n == 2 ? rd.boolean(a + 1, "true", "false") : true;
         const auto loading = rt.loading_scene();
         // With false this passes both when nothing is loading and when another scene is; it
         // denies a load of this scene, not loading as such.
         c.ok = (loading && *loading == w->text) == want;
         c.expected = (want ? "a load of " : "no load of ") + in_quotes(w->text);
         c.actual = loading ? "a load of " + in_quotes(*loading) : "no load under way";
       }},
      {"position", 4, 4, "OBJECT X Y Z", "world position", pose},
      {"localpos", 4, 4, "OBJECT X Y Z", "position in the parent", pose},
      {"euler", 4, 4, "OBJECT X Y Z", "local Euler angles in degrees", pose},
      {"log",
       1,
       2,
       "\"TEXT\" [COUNT]",
       "diagnostic log lines containing TEXT",
       []([[maybe_unused]] Runner& r, Expectation& x) {
         [[maybe_unused]] auto& [line, rd, w, n, a, rt, c, kind, tol] = x;
         // The log belongs to the process, not to the scene, so lines from before a scene change
         // still count until `log clear`.
         const std::size_t got = eng::Log::instance().count_containing(w->text);
         if (n == 2) {
           x.compare_int(rd.integer(a + 1, "the count of log lines"), static_cast<std::int64_t>(got));
         } else {
           // Without a count one line is enough. To check that a text was not logged, a script has
           // to give the count 0.
           c.ok = got > 0;
           c.expected = "a log line containing " + in_quotes(w->text);
           c.actual = std::to_string(got) + " such lines";
         }
       }},
      {"playing",
       2,
       2,
       "OBJECT true|false",
       "the object's audio source is playing",
       []([[maybe_unused]] Runner& r, Expectation& x) {
         [[maybe_unused]] auto& [line, rd, w, n, a, rt, c, kind, tol] = x;
         eng::Node& node = r.object(line, *w);
         auto* src = node.get<eng::AudioSource>();
         if (!src) rd.fail(node.path() + " has no audio source");
         x.compare_bool(rd.boolean(a + 1, "true", "false"), src->is_playing());
       }},
      {"sounds",
       1,
       1,
       "COUNT",
       "audio sources playing",
       []([[maybe_unused]] Runner& r, Expectation& x) {
         [[maybe_unused]] auto& [line, rd, w, n, a, rt, c, kind, tol] = x;
         x.compare_int(rd.integer(a, "the count of sounds"), r.host_->audio().playing_count(rt));
       }},
      {"vibrations",
       1,
       1,
       "COUNT",
       "vibrations since the start",
       []([[maybe_unused]] Runner& r, Expectation& x) {
         [[maybe_unused]] auto& [line, rd, w, n, a, rt, c, kind, tol] = x;
         x.compare_int(rd.integer(a, "the count of vibrations"), r.host_->device().vibrations());
       }},
      {"adverts",
       2,
       2,
       "\"CALL\" COUNT",
       "calls of the advertising component",
       []([[maybe_unused]] Runner& r, Expectation& x) {
         [[maybe_unused]] auto& [line, rd, w, n, a, rt, c, kind, tol] = x;
         // A misspelt call would have a count of its own that stays at 0, and an expectation of 0
         // would then pass unnoticed; so the name is checked first.
         bool known = false;
         for (const char* call : kAdvertCalls) known = known || w->text == call;
         if (!known)
           rd.fail("unknown advert call \"" + w->text +
                   "\"; calls are request-banner, request-interstitial, request-rewarded, "
                   "show-interstitial, show-rewarded");
         x.compare_int(rd.integer(a + 1, "the count of calls"), kit::advert_calls(r.host_->runtime()).count(w->text));
       }},
      {"url",
       1,
       1,
       "KIND",
       "the app-store page last opened",
       []([[maybe_unused]] Runner& r, Expectation& x) {
         [[maybe_unused]] auto& [line, rd, w, n, a, rt, c, kind, tol] = x;
         // The expected word is checked too, since a misspelt page would otherwise look like a
         // failure of the game. "none" stands for no page opened yet.
         if (w->text != "rate" && w->text != "more" && w->text != "none")
           rd.fail("expect url: the page is rate, more or none, not \"" + w->text + "\"");
         const auto page = r.host_->device().last_page();
         x.compare_text(w->text, page ? std::string(eng::store_page_name(*page)) : "none");
       }},
      {"quit",
       1,
       1,
       "true|false",
       "the game asked to quit",
       []([[maybe_unused]] Runner& r, Expectation& x) {
         [[maybe_unused]] auto& [line, rd, w, n, a, rt, c, kind, tol] = x;
         x.compare_bool(rd.boolean(a, "true", "false"), r.host_->device().quit_requested());
       }},
      {"constraints",
       2,
       2,
       "OBJECT MASK",
       "the rigid body's freeze mask",
       []([[maybe_unused]] Runner& r, Expectation& x) {
         [[maybe_unused]] auto& [line, rd, w, n, a, rt, c, kind, tol] = x;
         eng::Node& node = r.object(line, *w);
         auto* rb = node.get<eng::Rigidbody>();
         if (!rb) rd.fail(node.path() + " has no rigid body");
         x.compare_int(rd.integer(a + 1, "the constraint mask"), rb->constraints());
       }},
  };
  return table;
}

// One look at the present state, with no frame run. An object that does not exist is an error here
// and ends the script, unlike in until.
void Runner::expect(const Line& line) {
  ensure_started(line.number);
  report(line, evaluate(line, 1, line.words.size()));
}

void Runner::until(const Line& line) {
  ensure_started(line.number);
  Reader rd{line};
  std::size_t end = line.words.size();
  double timeout = kDefaultUntilTimeout;
  // The time-out is recognised by its place, as the last two words with `timeout` unquoted. `until
  // active Door true timeout 5` has six words, so end drops to 4 and the expectation keeps words 1
  // to 3.
  if (end >= 3 && line.words[end - 2].text == "timeout" && !line.words[end - 2].quoted) {
    timeout = play_seconds(rd, end - 1, "the time-out", frame_dt_);
    end -= 2;
  }
  std::size_t begin = 1;
  if (begin < end && line.words[begin].text == "expect") ++begin;  // `until expect ...` reads the same
  double waited = 0;
  // The expectation is checked before a frame is run, so one that already holds costs no frames.
  for (;;) {
    Check c;
    std::optional<UnknownObject> missing;
    // Just the missing object is caught. A bad number or an unknown kind gets through on the first
    // pass instead of being retried until the time-out.
    try {
      c = evaluate(line, begin, end);
    } catch (const UnknownObject& e) {
      missing = e;  // it may appear once a scene has loaded
    }
    if (!missing && c.ok) {
      report(line, c);
      return;
    }
    // The small slack absorbs rounding: ten steps of 0.1 add up to slightly less than 1, and a
    // time-out of 1 s would otherwise run an eleventh frame.
    if (waited >= timeout - 1e-9) {
      // An object that did not turn up is an error and ends the script; an expectation that stayed
      // false is reported as a failed check and play goes on.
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
  // A quoted first word is not taken as a command, even when its text matches one.
  const CommandEntry* entry = line.words[0].quoted ? nullptr : find_command(cmd);
  if (!entry) rd.fail("unknown command \"" + cmd + "\"");
  const std::size_t n = line.words.size() - 1;
  // This check is what lets the handlers index their words directly. The limits do not settle
  // every form, though: place takes 3 to 5 words and sorts out its variants itself.
  if (n < entry->min || n > entry->max)
    rd.fail(cmd + ": wrong number of words (" + std::to_string(n) + "); " + cmd + " " + entry->usage);
  // Actions that reach the game directly (not through the input) are recorded as written.
  Call x{line, rd, line.words, n, host_->input(), [this, &line] {
           if (opts_.recorder && started_) opts_.recorder->action(line.source);
         }};
  // The callback made above refers to the line and to this runner, which is fine because the call
  // ends before either goes away. Handlers that merely feed the input leave it alone: before_frame
  // finds their effect by comparison, and calling it as well would write them twice.
  entry->run(*this, x);
}

// Every command, registered once: its name, how many words follow it, their
// meaning and one line of help (docs/scenarios.md lists the same).
const std::vector<Runner::CommandEntry>& Runner::command_table() {
  static const std::vector<CommandEntry> table = {
      {"setting",
       2,
       2,
       "KEY VALUE",
       "writes the stored integer",
       []([[maybe_unused]] Runner& r, Call& x) {
         // In the command rows w is the whole line, so w[0] is the command and w[1] its first
         // argument. In the expectation rows w points at the first argument itself.
         [[maybe_unused]] auto& [line, rd, w, n, in, record] = x;
         r.host_->store().write(w[1].text, rd.integer(2, "the setting"));
         record();
       }},
      {"settings",
       1,
       1,
       "fresh",
       "starts from an empty store",
       []([[maybe_unused]] Runner& r, Call& x) {
         [[maybe_unused]] auto& [line, rd, w, n, in, record] = x;
         if (w[1].text != "fresh") rd.fail("settings: only `settings fresh` is known");
         // A store in memory can drop its keys outright, so that nothing of them is left in a
         // later snapshot.
         if (auto* mem = dynamic_cast<eng::MemoryStore*>(&r.host_->store())) {
           mem->clear();
         } else {
           // A store on disk keeps its keys; every one of them reads 0 again, as if never written.
           for (const auto& [key, value] : r.host_->store().snapshot()) r.host_->store().write(key, 0);
         }
         record();
       }},
      {"flag",
       2,
       2,
       "NAME VALUE",
       "sets a flag of the game",
       []([[maybe_unused]] Runner& r, Call& x) {
         [[maybe_unused]] auto& [line, rd, w, n, in, record] = x;
         auto f = find_flag(r.host_->runtime(), w[1].text);
         if (!f) rd.fail("unknown flag \"" + w[1].text + "\"; flags are " + kFlagNames);
         // The word is read before the flag is assigned, so a bad value throws and leaves the flag
         // as it was.
         if (f->kind == FlagKind::YesNo) *f->yes = rd.boolean(2, "true", "false");
         else *f->text = flag_value(w[2]);
         record();
       }},
      {"platform",
       1,
       1,
       "KIND",
       "the platform the game reads: phone, desktop or editor",
       []([[maybe_unused]] Runner& r, Call& x) {
         [[maybe_unused]] auto& [line, rd, w, n, in, record] = x;
         auto p = eng::platform_from_name(w[1].text);
         if (!p) rd.fail("unknown platform \"" + w[1].text + "\"; platforms are phone, desktop, editor");
         r.host_->device().set_platform(*p);
         record();
       }},
      {"load",
       1,
       1,
       "SCENE",
       "loads a scene directly",
       []([[maybe_unused]] Runner& r, Call& x) {
         [[maybe_unused]] auto& [line, rd, w, n, in, record] = x;
         // Checked here so that the error carries the number of this line.
         if (!r.host_->runtime().has_scene(w[1].text)) rd.fail("no scene named \"" + w[1].text + "\"");
         // Before the start this picks the first scene and builds it at once. It is not passed to
         // record, because Recorder::begin writes the load line for the starting scene.
         if (!r.started_) {
           r.opts_.scene = w[1].text;  // nothing runs yet: start in that scene
           r.ensure_started(line.number);
         } else {
           r.host_->runtime().load_scene(w[1].text);
           // Applied at once instead of at a later point, so the next line of the script already
           // finds the objects of the new scene.
           r.host_->runtime().apply_pending_load();
           record();
         }
       }},
      {"frame-dt",
       1,
       1,
       "SECONDS",
       "the real duration of each following frame",
       []([[maybe_unused]] Runner& r, Call& x) {
         [[maybe_unused]] auto& [line, rd, w, n, in, record] = x;
         // Neither starts the game nor records anything; the recorder writes a new frame time when
         // a frame comes with one.
         r.frame_dt_ = frame_time(rd, 1);
       }},
      {"frames",
       1,
       1,
       "N",
       "runs N frames",
       []([[maybe_unused]] Runner& r, Call& x) {
         [[maybe_unused]] auto& [line, rd, w, n, in, record] = x;
         // Read before the game starts, so a bad count is reported without building a scene.
         const std::int32_t count = frame_count(rd, 1);
         r.ensure_started(line.number);
         for (std::int32_t i = 0; i < count; ++i) r.run_frame();
       }},
      {"wait",
       1,
       1,
       "SECONDS",
       "runs frames until that much real time has passed",
       []([[maybe_unused]] Runner& r, Call& x) {
         [[maybe_unused]] auto& [line, rd, w, n, in, record] = x;
         const double seconds = play_seconds(rd, 1, "the wait", r.frame_dt_);
         r.ensure_started(line.number);
         // Whole frames are run, so the wait can overshoot: 0.05 s at frames of 0.02 s takes three
         // of them, at t = 0, 0.02 and 0.04. The slack keeps rounding from adding one more.
         for (double t = 0; t < seconds - 1e-9; t += r.frame_dt_) r.run_frame();
       }},
      {"until",
       1,
       99,
       "EXPECTATION [timeout SECONDS]",
       "runs frames until the expectation holds",
       []([[maybe_unused]] Runner& r, Call& x) {
         [[maybe_unused]] auto& [line, rd, w, n, in, record] = x;
         r.until(line);
       }},
      {"expect",
       2,
       5,
       "KIND ...",
       "checks an expectation",
       []([[maybe_unused]] Runner& r, Call& x) {
         [[maybe_unused]] auto& [line, rd, w, n, in, record] = x;
         // The limit of 5 words is the kind and up to four arguments, as position needs; evaluate
         // then applies the limits of that kind.
         r.expect(line);
       }},
      {"tolerance",
       1,
       1,
       "T",
       "numbers compare within T from here on",
       []([[maybe_unused]] Runner& r, Call& x) {
         [[maybe_unused]] auto& [line, rd, w, n, in, record] = x;
         const double t = rd.real(1, "the tolerance");
         if (t < 0) rd.fail("the tolerance cannot be negative");
         // Stays in force for the expectations that follow, in until as well, until another line
         // changes it.
         r.tolerance_ = t;
       }},
      {"log",
       1,
       1,
       "clear",
       "forgets the diagnostic log so far",
       []([[maybe_unused]] Runner& r, Call& x) {
         [[maybe_unused]] auto& [line, rd, w, n, in, record] = x;
         if (w[1].text != "clear") rd.fail("log: only `log clear` is known");
         eng::Log::instance().clear();
       }},
      {"hold",
       1,
       1,
       "KEY",
       "the key goes down and stays down",
       []([[maybe_unused]] Runner& r, Call& x) {
         [[maybe_unused]] auto& [line, rd, w, n, in, record] = x;
         // Changes the input without starting the game; the first frame to run will see the key go
         // down.
         in.key_down(rd.key(1));
       }},
      {"release",
       1,
       1,
       "KEY",
       "the key comes up",
       []([[maybe_unused]] Runner& r, Call& x) {
         [[maybe_unused]] auto& [line, rd, w, n, in, record] = x;
         in.key_up(rd.key(1));
       }},
      {"press",
       1,
       1,
       "KEY",
       "the key is down for one frame",
       []([[maybe_unused]] Runner& r, Call& x) {
         [[maybe_unused]] auto& [line, rd, w, n, in, record] = x;
         const int k = rd.key(1);
         in.key_down(k);
         // run_frame lets the key up after the next frame, so `press` needs a frame after it to
         // have an effect. It is a set, so pressing a key twice before that frame still releases
         // it once.
         r.release_after_frame_.insert(k);
       }},
      {"tilt",
       3,
       3,
       "X Y Z",
       "the device tilt",
       []([[maybe_unused]] Runner& r, Call& x) {
         [[maybe_unused]] auto& [line, rd, w, n, in, record] = x;
         in.set_tilt(rd.vec(1, "the tilt"));
       }},
      {"canvas",
       2,
       2,
       "W H",
       "the pixel size pointer positions are measured in",
       []([[maybe_unused]] Runner& r, Call& x) {
         [[maybe_unused]] auto& [line, rd, w, n, in, record] = x;
         const eng::vec2 c{rd.single(1, "the canvas width"), rd.single(2, "the canvas height")};
         if (c.x <= 0 || c.y <= 0) rd.fail("the canvas size must be more than 0");
         // Kept in two places: canvas_ is what the recorder is told before each frame, and the
         // input has its own copy for the game.
         r.canvas_ = c;
         in.set_canvas(c);
       }},
      {"focus-lost",
       0,
       0,
       "",
       "the window loses the focus",
       []([[maybe_unused]] Runner& r, Call& x) {
         [[maybe_unused]] auto& [line, rd, w, n, in, record] = x;
         // What the window does when it loses the focus: nothing stays held, and a drive pauses.
         in.release_all();
         r.host_->runtime().pointer_router().clear();
         in.set_touches({});
         // The touches command compares with this list to find moves. If it were kept, a finger
         // put down after the focus came back could be taken for an old one that had moved.
         r.touches_.clear();
         // Has to come before record, which writes nothing while the game has not started.
         r.ensure_started(line.number);
         record();
         r.host_->runtime().deliver_input([&r] { host::pause_on_focus_loss(r.host_->runtime()); });
       }},
      {"pointer",
       2,
       3,
       "X Y [down|up]",
       "the pointer moves, and is pressed or let go",
       []([[maybe_unused]] Runner& r, Call& x) {
         [[maybe_unused]] auto& [line, rd, w, n, in, record] = x;
         const eng::vec2 at{rd.single(1, "the pointer x"), rd.single(2, "the pointer y")};
         // Compared before set_pointer overwrites the old position; afterwards the two would be
         // equal and no move would be sent.
         const bool moved = at != in.pointer();
         in.set_pointer(at);
         r.ensure_started(line.number);
         // The move goes ahead of the press or release, so the interface knows where the pointer
         // is when the button changes. A press on the same spot sends no move.
         if (moved) r.route(eng::PointerEvent::Kind::Move, 0, at);
         if (n == 3) {
           const bool down = rd.boolean(3, "down", "up");
           if (down) in.pointer_down();
           else in.pointer_up();
           r.route(down ? eng::PointerEvent::Kind::Down : eng::PointerEvent::Kind::Up, 0, at);
         }
         // The interface takes the events now, at the input point between frames.
         r.host_->runtime().deliver_input();
       }},
      {"touches",
       0,
       400,
       "[ID X Y STATE]...",
       "the touches now on the screen",
       []([[maybe_unused]] Runner& r, Call& x) {
         [[maybe_unused]] auto& [line, rd, w, n, in, record] = x;
         // Zero is a multiple of four too: `touches` alone is the way to say that no finger is on
         // the screen.
         if (n % 4 != 0) rd.fail("touches: each touch is ID X Y began|held|ended|tap");
         std::vector<eng::Touch> touches;
         // With one touch the line has five words: i = 1 passes since 4 < 5, and i = 5 ends the
         // loop.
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
         // The whole line has been read by now, so a bad word in the third touch cannot leave the
         // first two delivered.
         r.ensure_started(line.number);
         // A tap sends Down and Up with no move between, and a finger that moved and ended sends
         // Move and then Up. Fingers that are left out of the line get no event, so a script must
         // list a finger as ended for its Up to be sent.
         for (const eng::Touch& t : touches) {
           if (t.began) r.route(eng::PointerEvent::Kind::Down, t.id, t.position);
           const auto before =
               std::find_if(r.touches_.begin(), r.touches_.end(), [&](const eng::Touch& o) { return o.id == t.id; });
           if (!t.began && before != r.touches_.end() && before->position != t.position)
             r.route(eng::PointerEvent::Kind::Move, t.id, t.position);
           if (t.ended) r.route(eng::PointerEvent::Kind::Up, t.id, t.position);
         }
         // Copied before the list is moved into the input below. Ended fingers are then dropped,
         // so an id used again later does not start from the old position.
         r.touches_ = touches;
         std::erase_if(r.touches_, [](const eng::Touch& t) { return t.ended; });
         in.set_touches(std::move(touches));
         r.host_->runtime().deliver_input();
       }},
      {"gamepad",
       1,
       3,
       "connected|disconnected | AXIS VALUE | button N down|up",
       "the gamepad",
       []([[maybe_unused]] Runner& r, Call& x) {
         [[maybe_unused]] auto& [line, rd, w, n, in, record] = x;
         // A reference to the state in the input: a line changes one part of it and the rest stays
         // as earlier lines left it.
         eng::GamepadState& g = in.gamepad();
         const std::string& what = w[1].text;
         // The number of words picks the form, so `gamepad connected 1` is read as an axis by that
         // name and fails with the list of axes.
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
           else
             rd.fail("unknown gamepad axis \"" + what +
                     "\"; axes are leftx, lefty, rightx, righty, lefttrigger, righttrigger");
         } else {
           rd.fail("gamepad: connected|disconnected, AXIS VALUE or button N down|up");
         }
       }},
      {"click",
       1,
       1,
       "OBJECT",
       "clicks the button",
       []([[maybe_unused]] Runner& r, Call& x) {
         [[maybe_unused]] auto& [line, rd, w, n, in, record] = x;
         r.ensure_started(line.number);
         eng::Node& node = r.object(line, w[1]);
         auto* bt = node.get<eng::Button>();
         if (!bt) rd.fail("click: " + node.path() + " has no button");
         // The button is called directly, not through a pointer, so this check stands in for what
         // the interface would refuse, such as a click on a hidden or disabled button.
         if (auto why = why_not_usable(*bt, bt->interactable, "button"); !why.empty())
           rd.fail("click " + w[1].text + ": " + why);
         // Recorded after the checks, so a refused click leaves no line, and before the click
         // itself, whose effects belong after it in the script.
         record();
         r.host_->runtime().deliver_input([bt] { bt->click(); });
       }},
      {"toggle",
       2,
       2,
       "OBJECT on|off",
       "switches the toggle as the player does",
       []([[maybe_unused]] Runner& r, Call& x) {
         [[maybe_unused]] auto& [line, rd, w, n, in, record] = x;
         r.ensure_started(line.number);
         eng::Node& node = r.object(line, w[1]);
         auto* tg = node.get<eng::Toggle>();
         if (!tg) rd.fail("toggle: " + node.path() + " has no toggle");
         // The word is read before the toggle is checked for use, so a misspelt state is reported
         // ahead of a blocked toggle.
         const bool on = rd.boolean(2, "on", "off");
         if (auto why = why_not_usable(*tg, tg->interactable, "toggle"); !why.empty())
           rd.fail("toggle " + w[1].text + ": " + why);
         record();
         r.host_->runtime().deliver_input([tg, on] { tg->player_set(on); });
       }},
      {"slide",
       2,
       2,
       "OBJECT VALUE",
       "moves the slider",
       []([[maybe_unused]] Runner& r, Call& x) {
         [[maybe_unused]] auto& [line, rd, w, n, in, record] = x;
         r.ensure_started(line.number);
         eng::Node& node = r.object(line, w[1]);
         auto* sl = node.get<eng::Slider>();
         if (!sl) rd.fail("slide: " + node.path() + " has no slider");
         // The value goes to the slider as given; this handler sets no range for it.
         const float v = rd.single(2, "the slider value");
         if (auto why = why_not_usable(*sl, sl->interactable, "slider"); !why.empty())
           rd.fail("slide " + w[1].text + ": " + why);
         record();
         r.host_->runtime().deliver_input([sl, v] { sl->player_set(v); });
       }},
      {"drive",
       2,
       3,
       "THROTTLE STEER [BRAKE]",
       "feeds the player vehicle's on-screen driving controls",
       []([[maybe_unused]] Runner& r, Call& x) {
         [[maybe_unused]] auto& [line, rd, w, n, in, record] = x;
         // Starts at zero, so leaving out BRAKE means no brake.
         float v[3] = {0, 0, 0};
         for (std::size_t i = 1; i < w.size(); ++i) {
           v[i - 1] = rd.single(i, "the control value");
           if (v[i - 1] < -1.0f || v[i - 1] > 1.0f) rd.fail("drive: control values are -1..1, not " + w[i].text);
         }
         r.ensure_started(line.number);
         const auto controls = r.host_->runtime().find_all<kit::DrivingControls>();
         // The command names no vehicle, so exactly one set of controls must be found; with none
         // or several it could not tell whom to drive.
         if (controls.size() != 1)
           rd.fail("drive: " + std::string(controls.empty() ? "no" : std::to_string(controls.size())) +
                   " active on-screen driving controls in scene " + r.host_->runtime().scene_name());
         // A negative throttle is the brake pedal, as the on-screen brake button
         // (which reverses at a standstill); a negative brake means none.
         const float throttle = std::max(v[0], 0.0f);
         // The stronger of the two brakes wins. A throttle of -0.6 with a brake of 0.2 gives
         // throttle 0 and brake 0.6; a throttle of 0.5 with a brake of -1 gives 0.5 and 0.
         const float brake = std::max(std::max(v[2], 0.0f), -std::min(v[0], 0.0f));
         record();
         controls.front()->drive(throttle, v[1], brake);
       }},
      {"place",
       3,
       5,
       "OBJECT X Y Z [YAW] | OBJECT at OTHER",
       "moves an object to a position, or to where another stands",
       []([[maybe_unused]] Runner& r, Call& x) {
         [[maybe_unused]] auto& [line, rd, w, n, in, record] = x;
         r.ensure_started(line.number);
         eng::Node& node = r.object(line, w[1]);
         // Both forms can have the same number of words before the check below, so the word `at`
         // decides. In quotes it is read as the X of a position and refused.
         if (w[2].text == "at" && !w[2].quoted) {
           if (n != 3) rd.fail("place OBJECT at OTHER takes one object after `at`");
           eng::Node& other = r.object(line, w[3]);
           node.set_position(other.position());
           node.set_rotation(other.rotation());
         } else {
           if (n != 4 && n != 5) rd.fail("place OBJECT X Y Z [YAW] or place OBJECT at OTHER");
           node.set_position(rd.vec(2, "the position"));
           // The fifth word is a heading in degrees about the vertical axis, and it replaces the
           // whole rotation, tilt included. Without it the object keeps the rotation it has.
           if (n == 5) node.set_rotation(eng::quat_from_euler_deg({0.0f, rd.single(5, "the heading"), 0.0f}));
         }
         // A moved vehicle comes to rest.
         if (auto* rb = node.get_in_parents<eng::Rigidbody>()) {
           // The body may sit on a parent of the named object, hence the search upwards. With its
           // old speed it would move on from the new place in the next frame.
           rb->set_velocity(eng::vec3(0));
           rb->set_angular_velocity(eng::vec3(0));
         }
         // Recorded at the end, once all the words have been read without an error.
         record();
       }},
      {"send",
       2,
       3,
       "OBJECT MESSAGE [ARG]",
       "sends a named message to every component of the object",
       []([[maybe_unused]] Runner& r, Call& x) {
         [[maybe_unused]] auto& [line, rd, w, n, in, record] = x;
         r.ensure_started(line.number);
         eng::Node& node = r.object(line, w[1]);
         record();
         // Without a third word an empty Arg is sent, which is not the same as an empty text.
         const eng::Arg arg = n == 3 ? message_arg(w[3]) : eng::Arg{};
         const std::string& message = w[2].text;  // clang 14 cannot capture a structured binding
         r.host_->runtime().deliver_input([&] { r.host_->runtime().send(node, message, arg); });
       }},
  };
  return table;
}

// Plays one script to its end or its first error and sums it up. The result starts anew, while the
// host, the tolerance, the frame time and the frame count carry on from an earlier run of the same
// Runner.
Result Runner::run(std::string_view text, const std::string& file) {
  file_ = file;
  result_ = {};
  int at = 0;
  try {
    // Inside the try, so an error thrown while splitting is reported in the same form as one from
    // a command.
    const std::vector<Line> lines = split_lines(text);
    // Unknown commands are found before anything runs.
    for (const Line& l : lines) {
      at = l.number;
      if (l.words[0].quoted || !find_command(l.words[0].text))
        throw ScriptError(l.number, "unknown command \"" + l.words[0].text + "\"");
    }
    for (const Line& l : lines) {
      // The member line_ gives run_frame a line to name when the frame limit is passed; the local
      // one is for starting the game after the loop.
      at = line_ = l.number;
      execute(l);
    }
    // A script of settings alone also ends up here with nothing started, and then a scene that
    // cannot be built from is still reported as an error.
    if (!started_) ensure_started(at);  // an empty script still builds its scene
  } catch (const ScriptError& e) {
    // Checks counted before the error are kept and still show in the summary line.
    std::ostringstream msg;
    msg << file_ << ":" << e.line << ": error: " << e.what();
    result_.error = msg.str();
    err_ << result_.error << "\n";
  }
  // Closed after an error as well, so the part that was played is kept as a recording.
  if (opts_.recorder) opts_.recorder->close();
  out_ << result_.passed << " passed, " << result_.failed << " failed\n";
  out_.flush();
  // An error outranks failed checks: a script with three failures and then a bad line gives 2,
  // failures alone give 1, and a run with neither gives 0.
  result_.exit_code = !result_.error.empty() ? 2 : result_.failed ? 1 : 0;
  return result_;
}

Result run_file(const std::string& path,
                Options opts,
                std::ostream& out,
                std::ostream& err,
                const std::function<void(Runner&, Result&)>& after) {
  // Passed to is_regular_file so that a path that cannot be looked at comes back as false instead
  // of throwing.
  std::error_code ec;
  std::ifstream f(path, std::ios::binary);
  Result r;
  // Opening a directory as a stream succeeds on some systems, so the kind of file is tested as
  // well as the stream.
  if (!std::filesystem::is_regular_file(path, ec) || !f) {
    r.exit_code = 2;
    r.error = path + ": error: cannot read the scenario file";
    err << r.error << "\n";
    return r;
  }
  std::stringstream ss;
  // An empty file inserts nothing and sets the fail bit on ss, not on f. Its text is then empty,
  // and the run goes on with an empty script.
  ss << f.rdbuf();
  if (f.bad()) {
    r.exit_code = 2;
    r.error = path + ": error: reading the scenario file failed";
    err << r.error << "\n";
    return r;
  }
  Runner runner(std::move(opts), out, err);
  r = runner.run(ss.str(), path);
  // Called while the runner and its game are still alive, so the caller can inspect the final
  // state and change the result before it is returned. It runs after a script error too, but not
  // when the file could not be read.
  if (after) after(runner, r);
  return r;
}

}  // namespace scenario

namespace scenario {

// Copied from the table in its own order, so the help cannot list a command that find_command does
// not know, or miss one that it does.
std::vector<CommandHelp> command_help() {
  std::vector<CommandHelp> out;
  for (const auto& s : Runner::command_table()) out.push_back({s.name, s.usage, s.help});
  return out;
}

// The same for the expectations, taken from the table that evaluate uses for its limits and
// checks.
std::vector<CommandHelp> expectation_help() {
  std::vector<CommandHelp> out;
  for (const auto& s : Runner::expectation_table()) out.push_back({s.name, s.usage, s.help});
  return out;
}

}  // namespace scenario
