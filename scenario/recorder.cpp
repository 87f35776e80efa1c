/*
 * Turns live play into script text by comparing the input before a frame with a stored copy of
 * what the replay would hold by then. The diff helpers collect command lines and bring that copy
 * up to date; before_frame then writes the frames counted so far, a changed frame time, and the
 * lines, in that order. Quiet frames are merely counted, so whatever ends a quiet stretch has to
 * go through flush_frames first. begin writes the starting state, action adds commands that are
 * not input, and close ends the recording once.
 */
#include "scenario/recorder.h"

#include <algorithm>

#include "engine/core/runtime.h"
#include "scenario/script.h"
#include "state/flags.h"

namespace scenario {

std::string key_word(int code) {
  const std::string name = eng::key_name(code);
  const bool plain = name.find_first_of(" #\"\\") == std::string::npos;
  // Two codes could share a name, so the name must lead back to this very code before it is used;
  // otherwise the number is written.
  if (plain && eng::key_from_name(name) == code) return name;
  return std::to_string(code);
}

Recorder::Recorder(std::ostream& out) : out_(&out) {}

Recorder::~Recorder() { close(); }

std::unique_ptr<Recorder> Recorder::open(const std::string& path, std::string& error) {
  std::string why;
  auto file = eng::OutputFile::create(path, &why);
  if (!file) {
    error = "--record: " + why;
    return nullptr;
  }
  auto r = std::make_unique<Recorder>(file->stream());
  // Moving the unique_ptr hands over ownership but leaves the OutputFile where it is, so the
  // stream pointer taken by the constructor stays valid.
  r->file_ = std::move(file);
  return r;
}

void Recorder::emit(const std::string& line) {
  if (out_ && !closed_) *out_ << line << '\n';
}

// Three quiet frames followed by a key press must come out as "frames 3" and then the hold line;
// written the other way round, the key would go down three frames early. A count of zero writes
// nothing.
void Recorder::flush_frames() {
  if (pending_frames_ > 0) emit("frames " + std::to_string(pending_frames_));
  pending_frames_ = 0;
}

void Recorder::begin(eng::Runtime& rt, const std::string& scene) {
  eng::SettingsStore& store = rt.store();
  const eng::DeviceServices& device = rt.device();
  emit("# A recorded playthrough. Replay it with: parking --headless --scenario FILE");
  emit("# Expectations may be added at the end by hand.");
  // An empty store comes first, so that keys the recording does not list cannot leak into the
  // replay from an earlier game. The load comes last because it starts the game, and the settings
  // and flags have to be in place by then.
  emit("settings fresh");
  for (const auto& [key, value] : store.snapshot())
    emit("setting " + quote_if_needed(key) + " " + std::to_string(value));
  emit("platform " + std::string(eng::platform_name(device.platform())));
  const state::Flags& f = state::flags(rt);
  if (f.mode) emit("flag mode " + quote_if_needed(*f.mode));
  if (f.route) emit("flag route " + quote_if_needed(*f.route));
  const std::pair<const char*, bool> yes_no[] = {{"gameOver", f.gameOver},
                                                 {"timeOver", f.timeOver},
                                                 {"isPause", f.isPause},
                                                 {"isParked", f.isParked},
                                                 {"isComplete", f.isComplete}};
  for (const auto& [name, on] : yes_no)
    if (on) emit(std::string("flag ") + name + " true");
  emit("load " + quote_if_needed(scene));
}

void Recorder::diff_keys(const eng::InputState& in, std::vector<std::string>& lines) {
  // The union is needed because a key tapped between two frames shows up in the pending sets
  // alone, while one whose state changed without an edge shows up in the held sets alone.
  std::set<int> codes = held_;
  codes.insert(in.held_keys().begin(), in.held_keys().end());
  codes.insert(in.pending_downs().begin(), in.pending_downs().end());
  codes.insert(in.pending_ups().begin(), in.pending_ups().end());
  for (int code : codes) {
    const bool was = held_.count(code) != 0, now = in.held(code);
    const bool down = in.pending_downs().count(code) != 0, up = in.pending_ups().count(code) != 0;
    std::vector<bool> ops;  // true: hold, false: release
    if (down && up) {
      // Both edges between two frames: the order that ends in the held state.
      if (was) ops = {false, true};
      else ops = {true, false};
      // A third step is added when two edges end in the wrong state: a key held before and up now
      // becomes release, hold, release.
      if (ops.back() != now) ops.push_back(now);
    } else if (down) {
      ops = {true};
    } else if (up) {
      ops = {false};
    } else if (was != now) {
      ops = {now};
    }
    for (bool hold : ops) lines.push_back((hold ? "hold " : "release ") + key_word(code));
  }
  held_ = in.held_keys();
}

// When both edges fall between two frames, the state now held tells which came last. A line with
// an edge carries the position too, so a bare move is written just when there was no edge.
void Recorder::diff_pointer(const eng::InputState& in, std::vector<std::string>& lines) {
  const eng::vec2 p = in.pointer();
  const std::string at = "pointer " + exact(p.x) + " " + exact(p.y);
  const bool press = in.pointer_press_pending(), release = in.pointer_release_pending();
  if (press && release) {
    if (in.pointer_held()) {
      lines.push_back(at + " up");
      lines.push_back(at + " down");
    } else {
      lines.push_back(at + " down");
      lines.push_back(at + " up");
    }
  } else if (press) {
    lines.push_back(at + " down");
  } else if (release) {
    lines.push_back(at + " up");
  } else if (p != pointer_) {
    lines.push_back(at);
  }
  pointer_ = p;
  pointer_held_ = in.pointer_held();
}

namespace {
// Touches are compared by their place in the list, so the same fingers in another order count as a
// change.
bool same_touches(const std::vector<eng::Touch>& a, const std::vector<eng::Touch>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].id != b[i].id || a[i].position != b[i].position || a[i].began != b[i].began || a[i].ended != b[i].ended)
      return false;
  return true;
}
const char* touch_state(const eng::Touch& t) {
  if (t.began && t.ended) return "tap";
  if (t.began) return "began";
  if (t.ended) return "ended";
  return "held";
}
}  // namespace

void Recorder::diff_touches(const eng::InputState& in, std::vector<std::string>& lines) {
  if (!same_touches(in.touches(), touches_)) {
    // The line lists the whole set, not the difference. With no fingers left it is the bare word
    // "touches", which empties the screen in the replay.
    std::string line = "touches";
    for (const eng::Touch& t : in.touches())
      line += " " + std::to_string(t.id) + " " + exact(t.position.x) + " " + exact(t.position.y) + " " + touch_state(t);
    lines.push_back(line);
  }
  // What the frame leaves: begun touches go on as held, ended ones are gone.
  touches_ = in.touches();
  for (auto& t : touches_) t.began = false;
  std::erase_if(touches_, [](const eng::Touch& t) { return t.ended; });
}

void Recorder::diff_gamepad(const eng::InputState& in, std::vector<std::string>& lines) {
  const eng::GamepadState& g = in.gamepad();
  if (g.connected != pad_.connected) lines.push_back(g.connected ? "gamepad connected" : "gamepad disconnected");
  const std::pair<const char*, std::pair<float, float>> axes[] = {
      {"leftx", {g.left_stick.x, pad_.left_stick.x}},
      {"lefty", {g.left_stick.y, pad_.left_stick.y}},
      {"rightx", {g.right_stick.x, pad_.right_stick.x}},
      {"righty", {g.right_stick.y, pad_.right_stick.y}},
      {"lefttrigger", {g.left_trigger, pad_.left_trigger}},
      {"righttrigger", {g.right_trigger, pad_.right_trigger}},
  };
  for (const auto& [name, v] : axes)
    if (v.first != v.second) lines.push_back(std::string("gamepad ") + name + " " + exact(v.first));
  // Releases come from the old set and presses from the new one, so a button found in both writes
  // nothing.
  for (int b : pad_.buttons)
    if (!g.buttons.count(b)) lines.push_back("gamepad button " + std::to_string(b) + " up");
  for (int b : g.buttons)
    if (!pad_.buttons.count(b)) lines.push_back("gamepad button " + std::to_string(b) + " down");
  pad_ = g;
}

void Recorder::before_frame(const eng::InputState& in, double dt, const eng::vec2& canvas) {
  std::vector<std::string> lines;
  // The canvas line goes ahead of the pointer and touch lines, whose positions are measured in it.
  if (canvas != canvas_) {
    lines.push_back("canvas " + exact(canvas.x) + " " + exact(canvas.y));
    canvas_ = canvas;
  }
  diff_keys(in, lines);
  diff_pointer(in, lines);
  diff_touches(in, lines);
  if (in.tilt() != tilt_) {
    const eng::vec3 t = in.tilt();
    lines.push_back("tilt " + exact(t.x) + " " + exact(t.y) + " " + exact(t.z));
    tilt_ = t;
  }
  diff_gamepad(in, lines);

  // Counted frames ran with the old input and the old frame time, so they are written before
  // either changes. As dt_ starts at -1, the first frame writes its frame-dt.
  if (!lines.empty() || dt != dt_) flush_frames();
  if (dt != dt_) {
    emit("frame-dt " + exact(dt));
    dt_ = dt;
  }
  for (const auto& l : lines) emit(l);
  ++pending_frames_;
  ++total_frames_;
}

void Recorder::action(std::string_view command) {
  flush_frames();
  emit(std::string(command));
}

// A second call, such as the destructor's after an explicit close, writes nothing more and returns
// the remembered outcome.
bool Recorder::close() {
  if (closed_) return error_.empty();
  flush_frames();
  emit("# end of the recording: " + std::to_string(total_frames_) + " frames");
  // Set after the last line, since emit drops what comes once the recorder is closed.
  closed_ = true;
  if (file_) {
    std::string why;
    if (!file_->commit(&why)) error_ = "--record: " + why;
  } else if (out_) {
    out_->flush();
    if (!out_->good()) error_ = "--record: the recording could not be written";
  }
  return error_.empty();
}

}  // namespace scenario
