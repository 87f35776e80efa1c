#pragma once
// Recorder: writes a playthrough as a scenario script that replays it.
//
// The frame loop that owns the game calls before_frame() just before every
// frame, with the input as the backend (or a script) has fed it for that
// frame. The recorder compares it with what the input held after the last
// frame and writes the difference as input commands, then counts the frame;
// runs of frames of the same dt with no input between them become one
// `frames N` line. Key and pointer edges are written in the order that gives
// the same presses and releases (a key pressed and let go between two frames
// is written as `hold` then `release`). Times are written exactly, so the
// replay runs the same frames.
//
// Scripted actions that are not input (click, place, send, ...) reach the
// game directly; a runner that records passes them through action().
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/platform/output_file.h"
#include "engine/store/settings_store.h"

namespace eng {
class Runtime;
}

namespace scenario {

// The pixel size of the canvas pointer positions are measured in, when no
// window says otherwise (the interface's reference canvas).
inline const eng::vec2 kReferenceCanvas{1280.0f, 720.0f};

class Recorder {
 public:
  explicit Recorder(std::ostream& out);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // A recorder writing to a file; null with `error` set when it cannot be
  // created. The file appears whole when the recording is closed (written
  // to a temporary name beside it until then, see eng::OutputFile).
  static std::unique_ptr<Recorder> open(const std::string& path, std::string& error);

  // The start of the playthrough: every stored setting, the platform, the
  // process-wide flags that differ from their start values and the first scene.
  void begin(eng::Runtime& rt, const std::string& scene);
  // Just before each frame of `dt` seconds of real time; `canvas` is the
  // pixel size of the drawing surface the pointer positions are measured in.
  void before_frame(const eng::InputState& input, double dt, const eng::vec2& canvas = kReferenceCanvas);
  // A scripted action that is not input, written as given.
  void action(std::string_view command);
  // Writes what is still counted and flushes; a file is put in place. Called
  // by the destructor too. False when the recording could not be written
  // whole (see error()).
  bool close();

  bool good() const { return out_ && out_->good(); }
  // Why the recording could not be written; empty when it was (or not yet closed).
  const std::string& error() const { return error_; }
  long long frames() const { return total_frames_; }

 private:
  void emit(const std::string& line);
  void flush_frames();
  void diff_keys(const eng::InputState& in, std::vector<std::string>& lines);
  void diff_pointer(const eng::InputState& in, std::vector<std::string>& lines);
  void diff_touches(const eng::InputState& in, std::vector<std::string>& lines);
  void diff_gamepad(const eng::InputState& in, std::vector<std::string>& lines);

  std::unique_ptr<eng::OutputFile> file_;
  std::ostream* out_;
  bool closed_ = false;
  std::string error_;
  double dt_ = -1.0;  // the frame-dt written last; <0: none yet
  long long pending_frames_ = 0, total_frames_ = 0;

  // The input as the replay will hold it after the last recorded frame.
  std::set<int> held_;
  eng::vec3 tilt_{0};
  eng::vec2 canvas_{kReferenceCanvas};
  eng::vec2 pointer_{0};
  bool pointer_held_ = false;
  std::vector<eng::Touch> touches_;
  eng::GamepadState pad_;
};

// The command word a key is written with (its name, or its code where the
// name would not read back as one word).
std::string key_word(int code);

}  // namespace scenario
