// Pictures of the real executable in a window on a virtual display (Xvfb
// with Mesa's software GL), checked for what must be in them.
#include <gtest/gtest.h>

#include "picture.h"

#include <sys/wait.h>
#include <unistd.h>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/run_command.h"
#include "engine/store/open_store.h"
#include "state/keys.h"

namespace {

namespace fs = std::filesystem;
using namespace picture;

using RunResult = test_world::CommandResult;

RunResult run(const std::string& display, const std::string& args) {
  return test_world::run_parking_dev(args, true, "DISPLAY=" + display + " SDL_AUDIODRIVER=dummy ");
}

class Screenshots : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!VirtualDisplay::get().ok()) GTEST_SKIP() << "Xvfb could not be started";
    dir_ = fs::temp_directory_path() / ("parking-shots-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  // Runs a scene for `frames` frames and loads the picture; `vehicle` is stored first when set.
  // With PARKING_SHOTS_DIR set, each picture is also kept there as `keep_as`
  // (that is how the pictures in docs/images are refreshed).
  Image shoot(const std::string& scene, int frames, const std::string& keep_as, int vehicle = -1) {
    const std::string store = (dir_ / "settings.db").string();
    if (vehicle >= 0) {
      auto s = eng::open_settings_store(store);
      s->write(state::keys::kVehicle, vehicle);
      s->checkpoint();
    }
    const std::string png = (dir_ / "shot.png").string();
    const RunResult r = run(
        VirtualDisplay::get().name(),
        "--scene " + scene + " --frames " + std::to_string(frames) + " --settings " + store + " --screenshot " + png);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    if (const char* keep = std::getenv("PARKING_SHOTS_DIR")) {
      std::error_code ec;
      fs::copy_file(png, fs::path(keep) / keep_as, fs::copy_options::overwrite_existing, ec);
      EXPECT_FALSE(ec) << "keeping " << keep_as << " in " << keep << ": " << ec.message();
    }
    Image im = load(png);
    EXPECT_EQ(im.w, 1280) << r.output;
    EXPECT_EQ(im.h, 720);
    return im;
  }
  fs::path dir_;
};

TEST_F(Screenshots, BootSceneShowsItsSplashPanelAndTitle) {
  const Image im = shoot("Boot", 20, "boot.png");
  ASSERT_FALSE(im.px.empty());
  EXPECT_GT(im.distinct_colours(), 3u);  // not blank: panel and antialiased text
  // The splash panel (0.10, 0.14, 0.22) fills the screen around the text.
  auto panel = [](const std::array<int, 3>& p) { return near(p, 26, 36, 56, 3); };
  EXPECT_GT(im.share(0, 0, 1, 0.3, panel), 0.99);
  EXPECT_GT(im.share(0, 0.7, 1, 1, panel), 0.99);
  // The white title sits in its band, centred.
  auto white = [](const std::array<int, 3>& p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
  EXPECT_GT(im.share(0.3, 0.38, 0.7, 0.52, white), 0.15);
  EXPECT_EQ(im.share(0, 0.38, 0.2, 0.52, white), 0.0);
}

TEST_F(Screenshots, EachVehicleTypeIsDrawnInItsPaint) {
  // The yard's vehicles and their body colours, by stored type.
  struct Row {
    int type;
    const char* name;
    float r, g, b;
  };
  const Row rows[] = {
      {0, "rickshaw", 0.1f, 0.6f, 0.2f}, {1, "jeep", 0.2f, 0.35f, 0.15f}, {2, "bus", 0.85f, 0.2f, 0.1f}};
  for (const Row& row : rows) {
    SCOPED_TRACE("vehicle type " + std::to_string(row.type));
    const Image im = shoot("PhysicsTest", 40, std::string("yard-") + row.name + ".png", row.type);
    ASSERT_FALSE(im.px.empty());
    // The followed vehicle fills the middle of the picture in its paint.
    EXPECT_GT(im.share(0.4, 0.35, 0.6, 0.65, [&](auto p) { return same_hue(p, row.r, row.g, row.b); }), 0.15);
    // The sky gradient is above the horizon (blue over red), the grey ground below.
    EXPECT_GT(im.share(0, 0, 1, 0.05, [](auto p) { return p[2] > p[0] + 30; }), 0.95);
    EXPECT_GT(im.share(0, 0.9, 0.3, 1, [](auto p) { return std::abs(p[0] - p[2]) < 25 && p[0] > 20; }), 0.9);
    if (::testing::Test::HasFailure()) {
      std::error_code ec;
      fs::copy_file(dir_ / "shot.png",
                    fs::temp_directory_path() / ("parking-failed-vehicle-" + std::to_string(row.type) + ".png"),
                    fs::copy_options::overwrite_existing,
                    ec);
    }
  }
}

TEST_F(Screenshots, BadScreenshotRequestsAreNamed) {
  const RunResult unwritable =
      run(VirtualDisplay::get().name(),
          "--frames 2 --settings " + (dir_ / "s.db").string() + " --screenshot /nonexistent-dir/shot.png");
  EXPECT_NE(unwritable.exit_code, 0);
  EXPECT_NE(unwritable.output.find("/nonexistent-dir/shot.png"), std::string::npos) << unwritable.output;
  const RunResult headless =
      run(VirtualDisplay::get().name(), "--headless --frames 2 --screenshot " + (dir_ / "x.png").string());
  EXPECT_NE(headless.exit_code, 0);
  EXPECT_NE(headless.output.find("--screenshot"), std::string::npos) << headless.output;
  // Without a display the game says so and runs headless; the picture cannot be taken.
  const RunResult nodisplay =
      run(":9999 SDL_VIDEODRIVER=",
          "--frames 2 --settings " + (dir_ / "s.db").string() + " --screenshot " + (dir_ / "y.png").string());
  EXPECT_NE(nodisplay.output.find("running headless"), std::string::npos) << nodisplay.output;
  EXPECT_NE(nodisplay.exit_code, 0);
  EXPECT_FALSE(fs::exists(dir_ / "y.png"));
}

}  // namespace
