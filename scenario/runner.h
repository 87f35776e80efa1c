#pragma once
// Runner: plays a scenario script against the real scenes through a
// host::Host, and reports every expectation. The language is described in
// docs/scenarios.md.
//
// The first scene is loaded lazily, by the first command that needs a running
// game (a frame, an input, an action or an expectation), so the set-up
// commands before it (setting, settings fresh, flag, platform, load) are in
// place when the scene is built.
//
// Output: one line per failed expectation ("FILE:LINE: FAILED: command:
// expected ..., actual ..."), then "N passed, N failed" alone on its line.
// A script error ("FILE:LINE: error: ...") stops the script.
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

#include "engine/ui/ui_layout.h"
#include "host/host.h"
#include "scenario/recorder.h"
#include "scenario/script.h"

namespace scenario {

// Bounds of a script's time, so that every script ends: a frame lasts
// kMinFrameDt..kMaxFrameDt seconds, a wait or an `until` time-out is at most
// kMaxWaitSeconds, and one command runs at most kMaxCommandFrames frames
// (`frames N`, or a wait's seconds over the frame time).
inline constexpr double kMinFrameDt = 1e-4;
inline constexpr double kMaxFrameDt = 1.0;
inline constexpr double kMaxWaitSeconds = 3600.0;
inline constexpr std::int32_t kMaxCommandFrames = 360000;  // an hour at 100 frames a second
inline constexpr long long kMaxScriptFrames = 10'000'000;  // a day and more at 60 frames a second

struct Options {
  std::string scene = "Boot";  // the first scene
  std::optional<std::string> settings_path;  // a store on disk; a fresh in-memory store when empty
  Recorder* recorder = nullptr;  // when set, the run is recorded
  bool adverts = true;  // false: advert calls are recorded, none shown
  bool unasked_adverts = false;  // true: the unasked house adverts show too (--adverts)
  bool verbose = false;  // every diagnostic line on the terminal
  std::function<void(eng::Runtime&)> extra_scenes;  // scenes beside the game's (test builds)
  // The most frames the whole script may run; past it the script stops
  // with a script error. (The fuzz tests keep each input short with it.)
  long long max_frames = kMaxScriptFrames;
};

struct Result {
  int passed = 0;
  int failed = 0;
  int exit_code = 0;  // 0 all passed, 1 an expectation failed, 2 a script error
  std::string error;  // the script error, when there was one
};

inline constexpr double kDefaultTolerance = 0.001;
inline constexpr double kDefaultFrameDt = 1.0 / 60.0;
inline constexpr double kDefaultUntilTimeout = 30.0;  // seconds of real time

// The commands and expectations of the language, each with its words and
// one line of help, in the order the runner registers them.
struct CommandHelp {
  std::string name, usage, help;
};
std::vector<CommandHelp> command_help();
std::vector<CommandHelp> expectation_help();

struct Reader;  // reads a line's words, with errors naming the word

class Runner {
 public:
  Runner(Options opts, std::ostream& out, std::ostream& err);
  ~Runner();
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  // Runs a whole script; `file` names it in messages.
  Result run(std::string_view text, const std::string& file);

  host::Host& host() { return *host_; }

 private:
  friend std::vector<CommandHelp> command_help();
  friend std::vector<CommandHelp> expectation_help();

  struct Check {
    bool ok = false;
    std::string expected, actual;
  };
  // What a command's handler works with: its line, a reader of its words,
  // the words, how many follow the command word, the input, and `record`
  // for actions that reach the game directly.
  struct Call {
    const Line& line;
    Reader& rd;
    const std::vector<Word>& w;
    std::size_t n;
    eng::InputState& in;
    std::function<void()> record;
  };
  // What an expectation's handler works with; it fills `c`.
  struct Expectation {
    const Line& line;
    Reader& rd;
    const Word* w;  // the first word after the kind
    std::size_t n;  // words after the kind
    std::size_t a;  // index of the first of them
    eng::Runtime& rt;
    Check c;
    const std::string& kind;
    double tol;
    void compare_text(const std::string& want, const std::string& got);
    void compare_bool(bool want, bool got);
    void compare_number(double want, double got);
    void compare_int(std::int64_t want, std::int64_t got);
  };
  struct CommandEntry {
    const char* name;
    std::size_t min, max;  // words after the command word
    const char* usage;
    const char* help;
    void (*run)(Runner&, Call&);
  };
  struct ExpectationEntry {
    const char* name;
    std::size_t min, max;  // words after the kind
    const char* usage;
    const char* help;
    void (*check)(Runner&, Expectation&);
  };
  static const std::vector<CommandEntry>& command_table();
  static const std::vector<ExpectationEntry>& expectation_table();
  static const CommandEntry* find_command(std::string_view name);
  static const ExpectationEntry* find_expectation(std::string_view kind);

  void ensure_started(int line);
  void run_frame();
  void execute(const Line& line);
  Check evaluate(const Line& line, std::size_t begin, std::size_t end);
  void expect(const Line& line);
  void until(const Line& line);
  void report(const Line& line, const Check& c, const std::string& note = {});
  eng::Node& object(const Line& line, const Word& ref);

  Options opts_;
  std::ostream& out_;
  std::ostream& err_;
  std::unique_ptr<host::Host> host_;
  std::string file_;
  bool started_ = false;
  double frame_dt_ = kDefaultFrameDt;
  double tolerance_ = kDefaultTolerance;
  std::set<int> release_after_frame_;  // keys given by `press`
  // Pointer and touch events reach the widgets as the window routes them.
  eng::vec2 canvas_{kReferenceCanvas};
  std::vector<eng::Touch> touches_;  // the last `touches`, to tell moves
  void route(eng::PointerEvent::Kind kind, int id, const eng::vec2& at);
  Result result_;
  long long frames_run_ = 0;
  int line_ = 0;  // the line being played, for the frame budget's error
};

// Reads and runs a script file. A file that cannot be read is a script error.
// `after`, when given, runs once the script has played, with the runner whose
// game it left (the executable draws a picture of it there); a file that cannot
// be read plays nothing and does not call it.
Result run_file(const std::string& path,
                Options opts,
                std::ostream& out,
                std::ostream& err,
                const std::function<void(Runner&, Result&)>& after = {});

}  // namespace scenario
