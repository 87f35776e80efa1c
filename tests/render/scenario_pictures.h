#pragma once
// A fixture for pictures of scripted play: shoot(NAME) plays
// tests/render/scenes/NAME.scn in the shipped executable with a picture on
// the virtual display (kept as NAME.png in PARKING_SHOTS_DIR when set, which
// is how docs/images is refreshed). With `replay`, the same script is then
// played in this process, so a test can read where things are: scenarios
// are deterministic, so its end state is the one the executable drew.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "common/run_command.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "picture.h"
#include "scenario/runner.h"

namespace picture {

class ScenarioPictures : public ::testing::Test {
 protected:
  explicit ScenarioPictures(std::string prefix) : prefix_(std::move(prefix)) {}

  void SetUp() override {
    if (!VirtualDisplay::get().ok()) GTEST_SKIP() << "Xvfb could not be started";
    dir_ = fs::temp_directory_path() / ("parking-" + prefix_ + "-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    eng::Log::instance().set_echo(false);
  }
  void TearDown() override {
    runner_.reset();
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  // Runs the executable on the virtual display: its exit code and output.
  static std::pair<int, std::string> parking(const std::string& args) {
    const test_world::CommandResult r =
        test_world::run_parking(args, true, "DISPLAY=" + VirtualDisplay::get().name() + " SDL_AUDIODRIVER=dummy ");
    return {r.exit_code, r.output};
  }

  Image shoot(const std::string& name, bool replay = true) {
    const std::string script = std::string(PARKING_TEST_DIR) + "/render/scenes/" + name + ".scn";
    const std::string png = (dir_ / (name + ".png")).string();
    const auto [code, output] = parking("--scenario " + script + " --screenshot " + png + " --no-adverts");
    EXPECT_EQ(code, 0) << output;
    if (const char* keep = std::getenv("PARKING_SHOTS_DIR")) {
      std::error_code ec;
      fs::copy_file(png, fs::path(keep) / (name + ".png"), fs::copy_options::overwrite_existing, ec);
      EXPECT_FALSE(ec) << "keeping " << name << ".png in " << keep << ": " << ec.message();
    }
    Image im = load(png);
    EXPECT_EQ(im.w, 1280) << output;
    EXPECT_EQ(im.h, 720);
    if (!replay) return im;
    std::ifstream in(script);
    std::stringstream text;
    text << in.rdbuf();
    scenario::Options so;
    so.adverts = false;
    runner_ = std::make_unique<scenario::Runner>(std::move(so), log_, log_);
    EXPECT_EQ(runner_->run(text.str(), script).exit_code, 0) << log_.str();
    return im;
  }

  eng::Runtime& rt() { return runner_->host().runtime(); }

  fs::path dir_;
  std::unique_ptr<scenario::Runner> runner_;
  std::ostringstream log_;

 private:
  std::string prefix_;
};

}  // namespace picture
