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
#include <stdexcept>
#include <string>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "common/run_command.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/window.h"
#include "engine/render/model.h"
#include "engine/ui/widgets.h"
#include "host/host.h"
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

  // Plays a script in this process, so a test can look at the scene it left.
  void replay_here(const std::string& script) {
    std::ifstream in(script);
    std::stringstream text;
    text << in.rdbuf();
    scenario::Options so;
    so.adverts = false;
    runner_ = std::make_unique<scenario::Runner>(std::move(so), log_, log_);
    EXPECT_EQ(runner_->run(text.str(), script).exit_code, 0) << log_.str();
  }

  // Copies a picture into PARKING_SHOTS_DIR as `file` when that is set (how
  // the pictures under docs/images are made).
  static void keep_picture(const std::string& png, const std::string& file) {
    if (const char* keep = std::getenv("PARKING_SHOTS_DIR")) {
      std::error_code ec;
      fs::copy_file(png, fs::path(keep) / file, fs::copy_options::overwrite_existing, ec);
      EXPECT_FALSE(ec) << "keeping " << file << " in " << keep << ": " << ec.message();
    }
  }

  Image shoot(const std::string& name, bool replay = true) {
    const std::string script = std::string(PARKING_TEST_DIR) + "/render/scenes/" + name + ".scn";
    const std::string png = (dir_ / (name + ".png")).string();
    const auto [code, output] = parking("--scenario " + script + " --screenshot " + png + " --no-adverts");
    EXPECT_EQ(code, 0) << output;
    keep_picture(png, name + ".png");
    Image im = load(png);
    EXPECT_EQ(im.w, 1280) << output;
    EXPECT_EQ(im.h, 720);
    if (!replay) return im;
    replay_here(script);
    return im;
  }

  // The script played in this process, then its last frame drawn in a
  // window of `width` x `height` (kept as NAME-WxH.png in PARKING_SHOTS_DIR
  // when set): how the interface holds at other window shapes.
  Image shoot_sized(const std::string& name, int width, int height) {
    const std::string script = std::string(PARKING_TEST_DIR) + "/render/scenes/" + name + ".scn";
    replay_here(script);
    setenv("DISPLAY", VirtualDisplay::get().name().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    host::Host& game = runner_->host();
    eng::GameWindow::Config wc;
    wc.width = width;
    wc.height = height;
    wc.vsync = false;
    std::string err;
    auto window = eng::GameWindow::open(wc, game.runtime(), game.input(), game.device(), &err);
    EXPECT_TRUE(window) << err;
    if (!window) return {};
    window->render();
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string png = (dir_ / (name + "-" + size + ".png")).string();
    EXPECT_TRUE(window->screenshot(png, &err)) << err;
    keep_picture(png, name + "-" + size + ".png");
    Image im = load(png);
    EXPECT_EQ(im.w, width);
    EXPECT_EQ(im.h, height);
    return im;
  }

  eng::Runtime& rt() { return runner_->host().runtime(); }
  // The object at a path of names from a root of the scene the script left.
  eng::Node& at(const std::string& path) {
    const auto slash = path.find('/');
    for (auto& r : rt().scene()->roots())
      if (r->name() == path.substr(0, slash)) {
        if (slash == std::string::npos) return *r;
        if (eng::Node* n = r->find_child(path.substr(slash + 1))) return *n;
      }
    throw std::runtime_error("no object " + path);
  }

  fs::path dir_;
  std::unique_ptr<scenario::Runner> runner_;
  std::ostringstream log_;

 private:
  std::string prefix_;
};

// The colours a painted body shows: its material's colour, times the two
// commonest colours of its texture when it has one (a pattern of a base and
// an accent); near-greys are left out, so the asphalt does not pass for a
// white accent.
inline std::vector<eng::vec3> paint_colours(const eng::Material& m) {
  const eng::vec3 tint(m.color);
  if (!m.main_texture) return {tint};
  std::map<std::array<std::uint8_t, 3>, int> count;
  const auto& px = m.main_texture->rgba;
  for (std::size_t i = 0; i + 3 < px.size(); i += 4) ++count[{px[i], px[i + 1], px[i + 2]}];
  std::vector<std::pair<int, std::array<std::uint8_t, 3>>> ranked;
  for (const auto& [c, n] : count) ranked.push_back({n, c});
  std::sort(ranked.rbegin(), ranked.rend());
  std::vector<eng::vec3> out;
  for (std::size_t i = 0; i < std::min<std::size_t>(2, ranked.size()); ++i) {
    const eng::vec3 c = tint * eng::vec3(ranked[i].second[0], ranked[i].second[1], ranked[i].second[2]) / 255.0f;
    if (std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 0.15f) out.push_back(c);
  }
  return out;
}

// A widget's rectangle in a picture of `im`'s size, as fractions of it.
inline std::array<double, 4> fraction_box(const eng::Widget& w, const Image& im) {
  const float fw = static_cast<float>(im.w), fh = static_cast<float>(im.h);
  const eng::vec4 r = w.screen_rect({fw, fh});
  return {r.x / fw, r.y / fh, r.z / fw, r.w / fh};
}

}  // namespace picture
