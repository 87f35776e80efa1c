// The window's desktop conventions on the virtual display: F12 writes a
// picture into the pictures folder and says where; a remembered position is
// restored only when it is on a display.
#include <gtest/gtest.h>

#include <SDL.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/user_dirs.h"
#include "engine/platform/window.h"
#include "engine/render/model.h"
#include "host/host.h"
#include "picture.h"

namespace {

namespace fs = std::filesystem;
using namespace eng;

class DesktopWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!picture::VirtualDisplay::get().ok()) GTEST_SKIP() << "Xvfb could not be started";
    setenv("DISPLAY", picture::VirtualDisplay::get().name().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    game_ = std::make_unique<host::Host>();
    game_->log().set_echo(false);
    // A light, empty scene: the notice band stands out on it.
    game_->runtime().register_scene("Light", [](Scene& s) {
      s.create("Camera").add<Camera>().clear_color = {0.9f, 0.9f, 0.9f, 1};
    });
    ASSERT_TRUE(game_->start("Light"));
    dir_ = fs::temp_directory_path() / ("parking-desktop-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
  }
  void TearDown() override {
    window_.reset();
    if (!HasFailure()) fs::remove_all(dir_);
  }
  void open(const GameWindow::Config& cfg = {}) {
    std::string err;
    window_ = GameWindow::open(cfg, game_->runtime(), game_->input(), game_->device(), &err);
    ASSERT_TRUE(window_) << err;
  }
  void push_key(SDL_Keycode k) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    e.key.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    SDL_PushEvent(&e);
  }
  std::vector<fs::path> pictures() const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir_ / "Shots", ec)) out.push_back(e.path());
    return out;
  }
  // Share of the notice band (low in the middle: dark behind white letters).
  static double notice_dark(const picture::Image& im) {
    return im.share(0.24, 0.87, 0.76, 0.93, [](auto p) { return picture::near(p, 34, 39, 52, 25); });
  }

  std::unique_ptr<host::Host> game_;
  std::unique_ptr<GameWindow> window_;
  fs::path dir_;
};

TEST_F(DesktopWindow, F12WritesATimeStampedPictureIntoTheFolderAndSaysWhere) {
  ASSERT_NO_FATAL_FAILURE(open());
  window_->screenshot_folder = [this] { return (dir_ / "Shots").string(); };  // made on the first picture
  game_->run_frames(2);
  for (int shot = 0; shot < 2; ++shot) {  // two in one second get names of their own
    push_key(SDLK_F12);
    window_->pump();
    EXPECT_FALSE(game_->input().held(kScreenshotKey));  // the window's key, not the game's
    game_->run_frames(1);
    window_->render();
  }
  const auto files = pictures();
  ASSERT_EQ(files.size(), 2u);
  for (const fs::path& p : files) {
    SCOPED_TRACE(p.string());
    EXPECT_TRUE(p.filename().string().starts_with("parking-"));
    EXPECT_EQ(p.extension(), ".png");
    EXPECT_EQ(game_->log().count_containing("screenshot: saved to " + p.string()), 1u);
    const picture::Image im = picture::load(p.string());
    EXPECT_EQ(im.w, 1280);
    EXPECT_LT(notice_dark(im), 0.2) << "the picture is the game, without the notice";
  }
  // The notice says where, on screen, after the picture.
  const fs::path frame = dir_ / "frame.png";
  std::string err;
  ASSERT_TRUE(window_->screenshot(frame.string(), &err)) << err;
  EXPECT_GT(notice_dark(picture::load(frame.string())), 0.5);
}

TEST_F(DesktopWindow, APictureThatCannotBeWrittenIsReportedNotLost) {
  ASSERT_NO_FATAL_FAILURE(open());
  fs::create_directories(dir_);
  { std::ofstream(dir_ / "Shots") << "a file where the folder would be"; }
  window_->screenshot_folder = [this] { return (dir_ / "Shots").string(); };
  push_key(SDLK_F12);
  window_->pump();
  game_->run_frames(1);
  window_->render();
  EXPECT_EQ(game_->log().count_containing("screenshot: not saved: " + (dir_ / "Shots").string()), 1u);
}

TEST_F(DesktopWindow, ARememberedPositionOnADisplayIsRestored) {
  GameWindow::Config cfg;
  cfg.width = 800;
  cfg.height = 600;
  cfg.position = glm::ivec2(40, 30);
  ASSERT_NO_FATAL_FAILURE(open(cfg));
  WindowGeometry g = window_->geometry();
  EXPECT_EQ(g.x, 40);
  EXPECT_EQ(g.y, 30);
  EXPECT_EQ(g.width, 800);
  EXPECT_EQ(g.height, 600);
  EXPECT_FALSE(g.fullscreen);
  // Full screen keeps the normal window's rectangle for the next run.
  window_->toggle_fullscreen();
  window_->pump();
  g = window_->geometry();
  EXPECT_TRUE(g.fullscreen);
  EXPECT_EQ(g.width, 800);
}

// (One window a test: SDL does not always bring the display back for a
// second window in the same process on the virtual display.)
TEST_F(DesktopWindow, OffEveryDisplayAndFullScreenItOpensOnTheDisplayThereIs) {
  // A display that has gone, and the window opened full screen: it opens on
  // the display there is, and knows where its normal window will be.
  GameWindow::Config cfg;
  cfg.width = 800;
  cfg.height = 600;
  cfg.position = glm::ivec2(-30000, 20);
  cfg.fullscreen = true;
  ASSERT_NO_FATAL_FAILURE(open(cfg));
  const WindowGeometry g = window_->geometry();
  EXPECT_TRUE(g.fullscreen);
  SDL_Rect d;
  ASSERT_EQ(SDL_GetDisplayBounds(0, &d), 0);
  EXPECT_EQ(g.x, d.x + (d.w - 800) / 2);  // centred on the display
  EXPECT_EQ(g.y, d.y + (d.h - 600) / 2);
  EXPECT_EQ(game_->log().count_containing("window: the remembered position -30000, 20 is off every display"), 1u);
}

TEST(PicturesFolder, FromUserDirsOrThePicturesFolderOfTheHome) {
  struct Row {
    const char* what;
    const char* text;
    const char* expected;
  };
  const Row rows[] = {
      {"no file", "", "/home/p/Pictures"},
      {"under the home", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/p/Bilder"},
      {"an absolute folder", "# comment\nXDG_PICTURES_DIR=\"/data/pics\"\n", "/data/pics"},
      {"spaces around", "  XDG_PICTURES_DIR = \"$HOME/My Pictures\"  \n", "/home/p/My Pictures"},
      {"the home itself means none", "XDG_PICTURES_DIR=\"$HOME/\"\n", "/home/p/Pictures"},
      {"a relative path is ignored", "XDG_PICTURES_DIR=\"pics\"\n", "/home/p/Pictures"},
      {"unquoted is ignored", "XDG_PICTURES_DIR=$HOME/pics\n", "/home/p/Pictures"},
      {"another entry only", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", "/home/p/Pictures"},
      {"$HOMEX is not the home", "XDG_PICTURES_DIR=\"$HOMEX\"\n", "/home/p/Pictures"},
  };
  for (const Row& r : rows) EXPECT_EQ(pictures_dir_from("/home/p", r.text), fs::path(r.expected)) << r.what;
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 11;
  tm.tm_mday = 24;
  tm.tm_hour = 9;
  tm.tm_min = 5;
  tm.tm_sec = 7;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  EXPECT_EQ(screenshot_name(t), "parking-2026-12-24_09-05-07.png");
  EXPECT_EQ(screenshot_name(t, 1), "parking-2026-12-24_09-05-07-2.png");
}

}  // namespace
