// The driving scene's panels drawn in a window (in this process, on the
// virtual display): the pause panel and the crash panel cover the drive in
// their own colour, and the drive behind them is still drawn.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/platform/window.h"
#include "engine/ui/widgets.h"
#include "host/host.h"
#include "picture.h"
#include "state/keys.h"

namespace {

using namespace picture;

class DrivePanels : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!VirtualDisplay::get().ok()) GTEST_SKIP() << "Xvfb could not be started";
    setenv("DISPLAY", VirtualDisplay::get().name().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    eng::Log::instance().set_echo(false);
    host::Options opts;
    opts.adverts = false;  // a house advert shown on pause would cover the panel
    game_ = std::make_unique<host::Host>(std::move(opts));
    if (!game_->runtime().has_scene("GamePlay")) GTEST_SKIP() << "no driving scene in this build";
    game_->store().write(state::keys::kVehicle, 1);
    game_->start("GamePlay");
    std::string err;
    window_ = eng::GameWindow::open({}, game_->runtime(), game_->input(), game_->device(), &err);
    ASSERT_TRUE(window_) << err;
    frames(30);
  }
  void TearDown() override {
    window_.reset();
    game_.reset();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      window_->pump();
      game_->run_frames(1);
      window_->render();
      window_->present(false);
    }
  }
  Image picture() {
    window_->render();
    const std::string path =
        (fs::temp_directory_path() / ("parking-panel-" + std::to_string(getpid()) + ".png")).string();
    std::string err;
    EXPECT_TRUE(window_->screenshot(path, &err)) << err;
    Image im = load(path);
    fs::remove(path);
    return im;
  }
  // The panel's box must be drawn in its colour (blended as the model says) over most of its area.
  void expect_box_drawn(const Image& im, const char* panel) {
    eng::Node* n = game_->runtime().find(panel);
    ASSERT_NE(n, nullptr) << panel << " is not shown";
    eng::Node* box = n->find_child("Box");
    ASSERT_NE(box, nullptr);
    const auto* p = box->get<eng::Panel>();
    const eng::vec4 r = p->screen_rect(eng::vec2(static_cast<float>(im.w), static_cast<float>(im.h)));
    const eng::vec4 c = p->color;
    // What the box looks like over the dimmed drive behind it: its own colour,
    // off by at most its transparency times the brightest dimmed background.
    const int tol = static_cast<int>((1.0f - c.a) * 0.55f * 255.0f) + 4;
    const auto want = [&](const std::array<int, 3>& px) {
      return near(px, static_cast<int>(c.r * 255), static_cast<int>(c.g * 255), static_cast<int>(c.b * 255), tol);
    };
    EXPECT_GT(im.share(r.x / static_cast<float>(im.w),
                       r.y / static_cast<float>(im.h),
                       r.z / static_cast<float>(im.w),
                       r.w / static_cast<float>(im.h),
                       want),
              0.4)
        << panel;
  }
  std::unique_ptr<host::Host> game_;
  std::unique_ptr<eng::GameWindow> window_;
};

TEST_F(DrivePanels, PausePanel) {
  eng::Node* ui = game_->runtime().find("UIManager");
  ASSERT_NE(ui, nullptr);
  game_->runtime().send(*ui, "Pause");
  frames(5);
  const Image im = picture();
  ASSERT_FALSE(im.px.empty());
  EXPECT_GT(im.distinct_colours(), 20u);
  expect_box_drawn(im, "PausePanel");
}

TEST_F(DrivePanels, CrashPanel) {
  eng::Node* ui = game_->runtime().find("UIManager");
  ASSERT_NE(ui, nullptr);
  for (int i = 0; i < 3; ++i) game_->runtime().send(*ui, "Crashed", 35);
  frames(5);
  const Image im = picture();
  ASSERT_FALSE(im.px.empty());
  expect_box_drawn(im, "CrashPanel");
}

}  // namespace
