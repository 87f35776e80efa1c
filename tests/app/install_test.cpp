// The installed game: `cmake --install` into a fresh prefix lays out the
// executable, its data, the desktop entry, the icons and the metadata after
// the freedesktop conventions, and the game started from there reads the
// installed data (headless, a few frames).
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/run_command.h"

namespace {

namespace fs = std::filesystem;

// Returns the file byte for byte. One that cannot be opened gives an empty string, on which the
// checks below fail.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Width and height from a PNG's header.
std::pair<int, int> png_size(const fs::path& p) {
  const std::string b = read(p);
  // The height ends at byte 24, so a shorter file cannot be measured. The size 0 by 0 matches no
  // expected icon, which makes a missing or broken file fail the comparison.
  if (b.size() < 24 || b.compare(1, 3, "PNG") != 0) return {0, 0};
  // PNG stores its numbers with the high byte first: bytes 0, 0, 1, 0 give 256. Each char passes
  // through unsigned char because a negative one would spread its sign over the higher bytes.
  auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned char>(b[at]) << 24) | (static_cast<unsigned char>(b[at + 1]) << 16) |
           (static_cast<unsigned char>(b[at + 2]) << 8) | static_cast<unsigned char>(b[at + 3]);
  };
  // The width follows the 8-byte signature and the first chunk's 4-byte length and 4-byte type.
  return {be32(16), be32(20)};
}

// command -v is looked up by the shell itself and exits with 0 when the tool is found.
bool on_path(const char* tool) { return test_world::run_command(std::string("command -v ") + tool).exit_code == 0; }

TEST(Install, ThePrefixFollowsTheDesktopConventionsAndTheGameRunsFromIt) {
  const fs::path prefix = fs::temp_directory_path() / ("parking-install-" + std::to_string(::getpid()));
  // The process id keeps runs going on at the same time apart; this clears what an earlier process
  // with the same id may have left.
  fs::remove_all(prefix);
  const auto install = test_world::run_command(std::string("\"") + CMAKE_COMMAND_PATH + "\" --install \"" +
                                               PARKING_BUILD_DIR + "\" --prefix \"" + prefix.string() + "\" 2>&1");
  // Nothing below can hold without the installed files, so the test stops here on failure.
  ASSERT_EQ(install.exit_code, 0) << install.output;

  const std::string id = PARKING_APP_ID;
  const fs::path bin = prefix / "bin" / "parking";
  const fs::path share = prefix / "share";
  const fs::path desktop = share / "applications" / (id + ".desktop");
  const fs::path metainfo = share / "metainfo" / (id + ".metainfo.xml");
  for (const fs::path& p : {bin,
                            share / "parking/content/menu.json",
                            share / "parking/content/vehicles.json",
                            share / "parking/content/levels",
                            desktop,
                            metainfo})
    EXPECT_TRUE(fs::exists(p)) << p;
  for (int size : {48, 64, 128, 256}) {
    const fs::path icon =
        share / "icons/hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps" / (id + ".png");
    EXPECT_EQ(png_size(icon), std::pair(size, size)) << icon;
  }
  const std::string entry = read(desktop);
  // The line break is part of the search, so a value with anything after the name, such as an
  // argument, does not match.
  EXPECT_NE(entry.find("Exec=parking\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("Icon=" + id + "\n"), std::string::npos) << entry;
  EXPECT_NE(read(metainfo).find("<launchable type=\"desktop-id\">" + id + ".desktop</launchable>"), std::string::npos);
  // The two validators are optional: where a tool is not on the path, its check is left out and
  // the test goes on.
  if (on_path("desktop-file-validate")) {
    const auto v = test_world::run_command("desktop-file-validate \"" + desktop.string() + "\" 2>&1");
    EXPECT_EQ(v.exit_code, 0) << v.output;
    EXPECT_EQ(v.output, "");
  }
  if (on_path("appstreamcli")) {
    const auto v = test_world::run_command("appstreamcli validate --no-net \"" + metainfo.string() + "\" 2>&1");
    EXPECT_EQ(v.exit_code, 0) << v.output;
  }

  // The installed game reads the installed data: a title changed there shows.
  {
    const fs::path menu = share / "parking/content/menu.json";
    std::string json = read(menu);
    const std::string from = "\"title\": \"Parking Challenge\"";
    // Must stop the test on failure, since replacing at npos would throw.
    ASSERT_NE(json.find(from), std::string::npos);
    json.replace(json.find(from), from.size(), "\"title\": \"Installed Parking\"");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // game reads it.
    std::ofstream(menu) << json;
  }
  const fs::path script = prefix / "installed.scn";
  std::ofstream(script) << "settings fresh\nload MainMenu\nframes 3\nexpect text Canvas/MainMenu/Title \"Installed "
                           "Parking\"\n";
  // Started from the root directory, the game cannot reach its data by a path relative to the
  // build directory.
  const std::string game = "cd / && \"" + bin.string() + "\" --headless ";
  const auto played = test_world::run_command(game + "--scenario \"" + script.string() + "\" 2>&1");
  EXPECT_EQ(played.exit_code, 0) << played.output;
  // And it runs: the boot scene and the menu, a few frames, with its own store.
  const auto run =
      test_world::run_command(game + "--frames 5 --settings \"" + (prefix / "settings.db").string() + "\" 2>&1");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // stderr is merged in, so a single warning from the installed game fails this.
  EXPECT_EQ(run.output, "");
  // After a failure the prefix stays in place and can be looked into.
  if (!HasFailure()) fs::remove_all(prefix);
}

}  // namespace
