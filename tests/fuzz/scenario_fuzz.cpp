// libFuzzer harness of the scenario language: every input is split into
// lines and words, then played by the runner in its own scene
// ("ScenarioTest") with a small frame budget. Whatever the text, the runner
// must end with a verdict (exit code 0, 1 or 2), never crash, hang or leak.
//
// Scripts that name one of the game's own scenes (`load MainMenu`, or the
// probe's LoadMenu) are only split: building those scenes takes a good part
// of a second, which would slow the search a hundredfold; the game's scenes
// are played by the suite in tests/scenarios/.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "fixture_scenes/register.h"
#include "fixture_scenes/scenario_test.h"
#include "scenario/runner.h"
#include "scenario/script.h"

namespace {

bool names_a_game_scene(const std::vector<scenario::Line>& lines) {
  for (const scenario::Line& l : lines) {
    for (const scenario::Word& w : l.words)
      if (w.text.find("LoadMenu") != std::string::npos) return true;
    if (l.words[0].text == "load" && (l.words.size() != 2 || l.words[1].text != fixture_scenes::kTestScene))
      return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    eng::Log::instance().set_echo(false);
    return true;
  }();
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<scenario::Line> lines;
  try {
    lines = scenario::split_lines(text);
  } catch (const scenario::ScriptError&) {
    return 0;  // an unterminated quote: the runner refuses it the same way
  }
  if (names_a_game_scene(lines)) return 0;

  std::ostringstream out, err;
  scenario::Options o;
  o.extra_scenes = fixture_scenes::register_fixture_scenes;
  o.scene = fixture_scenes::kTestScene;
  o.max_frames = 300;
  scenario::Runner runner(o, out, err);
  const scenario::Result r = runner.run(text, "fuzz.scn");
  if (r.exit_code < 0 || r.exit_code > 2) __builtin_trap();
  return 0;
}
