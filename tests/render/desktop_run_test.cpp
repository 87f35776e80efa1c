// The executable on the virtual display remembers its window between runs in
// the settings store; a corrupt or unreachable stored window is reported or
// skipped, and nothing else stored is lost.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>

#include "common/run_command.h"
#include "engine/store/open_store.h"
#include "engine/store/settings_store.h"
#include "picture.h"
#include "state/keys.h"

namespace {

namespace fs = std::filesystem;
namespace k = state::keys;

class WindowMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!picture::VirtualDisplay::get().ok()) GTEST_SKIP() << "Xvfb could not be started";
    dir_ = fs::temp_directory_path() / ("parking-window-memory-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    db_ = (dir_ / "settings.db").string();
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }
  test_world::CommandResult play(const std::string& extra = "") {
    return test_world::run_parking("--settings " + db_ + " --scene MainMenu --frames 5 " + extra,
                                   true,
                                   "DISPLAY=" + picture::VirtualDisplay::get().name() + " SDL_AUDIODRIVER=dummy ");
  }
  template <class F>
  void with_store(F f) {
    auto store = eng::open_settings_store(db_);
    f(*store);
  }
  fs::path dir_;
  std::string db_;
};

TEST_F(WindowMemory, TheWindowIsRememberedACorruptOneReportedAndNothingElseLost) {
  auto first = play();
  ASSERT_EQ(first.exit_code, 0) << first.output;
  EXPECT_EQ(first.output, "");
  with_store([](eng::SettingsStore& s) {
    EXPECT_EQ(s.read(k::kWindowWidth), 1280);
    EXPECT_EQ(s.read(k::kWindowHeight), 720);
    EXPECT_EQ(s.read(k::kWindowFullscreen), 0);
    EXPECT_EQ(s.read(k::kControlsSeen), 1);  // a person's first run showed the card
    s.write(k::kWindowWidth, 5);
    s.write(k::kCash, 4321);
  });
  auto second = play();
  ASSERT_EQ(second.exit_code, 0) << second.output;
  EXPECT_NE(second.output.find("the stored window (size 5 x 720"), std::string::npos) << second.output;
  EXPECT_NE(second.output.find("the default window is used"), std::string::npos) << second.output;
  with_store([](eng::SettingsStore& s) {
    EXPECT_EQ(s.read(k::kWindowWidth), 1280);  // mended by the run
    EXPECT_EQ(s.read(k::kCash), 4321);
  });

  // A size the player chose comes back; a position on no display does not.
  with_store([](eng::SettingsStore& s) {
    s.write(k::kWindowWidth, 900);
    s.write(k::kWindowHeight, 500);
    s.write(k::kWindowX, -40000);
    s.write(k::kWindowY, 10);
  });
  auto third = play("--verbose");
  ASSERT_EQ(third.exit_code, 0) << third.output;
  EXPECT_NE(third.output.find("is off every display"), std::string::npos) << third.output;
  with_store([](eng::SettingsStore& s) {
    EXPECT_EQ(s.read(k::kWindowWidth), 900);
    EXPECT_EQ(s.read(k::kWindowHeight), 500);
    EXPECT_GE(s.read(k::kWindowX), 0);  // where it opened instead
  });

  // A run that takes a picture keeps the standard window and leaves the stored one alone.
  const std::string png = (dir_ / "shot.png").string();
  auto shot = play("--screenshot " + png);
  ASSERT_EQ(shot.exit_code, 0) << shot.output;
  EXPECT_EQ(picture::load(png).w, 1280);
  with_store([](eng::SettingsStore& s) { EXPECT_EQ(s.read(k::kWindowWidth), 900); });
}

TEST(AdvertOptions, AdvertsAndNoAdvertsExcludeEachOther) {
  const auto r = test_world::run_parking("--headless --frames 1 --adverts --no-adverts");
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(r.output.find("excludes"), std::string::npos) << r.output;
  EXPECT_EQ(test_world::run_parking("--headless --frames 2 --adverts").exit_code, 0);
}

}  // namespace
