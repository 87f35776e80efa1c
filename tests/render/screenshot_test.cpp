// Pictures of the real executable in a window on a virtual display (Xvfb
// with Mesa's software GL), checked for what must be in them.
#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>

#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/store/open_store.h"
#include "state/keys.h"

namespace {

namespace fs = std::filesystem;

// Starts Xvfb on a free display number for the whole suite.
class VirtualDisplay {
 public:
  static VirtualDisplay& get() {
    static VirtualDisplay d;
    return d;
  }
  bool ok() const { return pid_ > 0; }
  const std::string& name() const { return name_; }
  ~VirtualDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  VirtualDisplay() {
    for (int n = 60 + static_cast<int>(getpid() % 200); n < 400; ++n) {
      const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      const std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
      if (fs::exists(lock) || fs::exists(sock)) continue;
      const pid_t pid = fork();
      if (pid == 0) {
        const std::string disp = ":" + std::to_string(n);
        std::freopen("/dev/null", "w", stderr);
        std::freopen("/dev/null", "w", stdout);
        execlp("Xvfb", "Xvfb", disp.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp", static_cast<char*>(nullptr));
        _exit(127);
      }
      for (int i = 0; i < 100; ++i) {  // up to 10 s for the socket to appear
        if (fs::exists(sock)) {
          pid_ = pid;
          name_ = ":" + std::to_string(n);
          return;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) break;  // it died: try the next number
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      if (pid_ <= 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
    }
  }
  pid_t pid_ = -1;
  std::string name_;
};

struct RunResult {
  int exit_code = -1;
  std::string output;
};

RunResult run(const std::string& display, const std::string& args) {
  const std::string cmd = "DISPLAY=" + display + " SDL_AUDIODRIVER=dummy " + PARKING_BINARY + " " + args + " 2>&1";
  RunResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  while (std::fgets(buf.data(), buf.size(), p)) r.output += buf.data();
  const int status = pclose(p);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

struct Image {
  int w = 0, h = 0;
  std::vector<unsigned char> px;  // RGB
  std::array<int, 3> at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 3;
    return {px[i], px[i + 1], px[i + 2]};
  }
  // Share of pixels in the region [x0,x1) x [y0,y1) (fractions of the size) that pass `f`.
  template <class F>
  double share(double x0, double y0, double x1, double y1, F f) const {
    long hit = 0, all = 0;
    for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y)
      for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x) {
        ++all;
        if (f(at(x, y))) ++hit;
      }
    return all ? static_cast<double>(hit) / static_cast<double>(all) : 0.0;
  }
  std::size_t distinct_colours() const {
    std::vector<int> seen;
    for (std::size_t i = 0; i + 2 < px.size(); i += 3 * 97) seen.push_back(px[i] << 16 | px[i + 1] << 8 | px[i + 2]);
    std::sort(seen.begin(), seen.end());
    return static_cast<std::size_t>(std::unique(seen.begin(), seen.end()) - seen.begin());
  }
};

Image load(const std::string& path) {
  Image im;
  int n = 0;
  unsigned char* d = stbi_load(path.c_str(), &im.w, &im.h, &n, 3);
  if (d) {
    im.px.assign(d, d + static_cast<std::size_t>(im.w) * static_cast<std::size_t>(im.h) * 3);
    stbi_image_free(d);
  }
  return im;
}

bool near(const std::array<int, 3>& p, int r, int g, int b, int tol) {
  return std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol;
}

// Same hue as `c` (lit or shaded): the direction of the colour matches.
bool same_hue(const std::array<int, 3>& p, float r, float g, float b) {
  const float len_p = std::sqrt(static_cast<float>(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]));
  const float len_c = std::sqrt(r * r + g * g + b * b);
  if (len_p < 20) return false;
  const float cosv = (static_cast<float>(p[0]) * r + static_cast<float>(p[1]) * g + static_cast<float>(p[2]) * b) / (len_p * len_c);
  return cosv > 0.995f;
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
    const RunResult r = run(VirtualDisplay::get().name(), "--scene " + scene + " --frames " + std::to_string(frames) +
                                                        " --settings " + store + " --screenshot " + png);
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
  const Row rows[] = {{0, "rickshaw", 0.1f, 0.6f, 0.2f}, {1, "jeep", 0.2f, 0.35f, 0.15f}, {2, "bus", 0.85f, 0.2f, 0.1f}};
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
      fs::copy_file(dir_ / "shot.png", fs::temp_directory_path() / ("parking-failed-vehicle-" + std::to_string(row.type) + ".png"),
                    fs::copy_options::overwrite_existing, ec);
    }
  }
}

TEST_F(Screenshots, BadScreenshotRequestsAreNamed) {
  const RunResult unwritable = run(VirtualDisplay::get().name(), "--frames 2 --settings " + (dir_ / "s.db").string() +
                                                               " --screenshot /nonexistent-dir/shot.png");
  EXPECT_NE(unwritable.exit_code, 0);
  EXPECT_NE(unwritable.output.find("/nonexistent-dir/shot.png"), std::string::npos) << unwritable.output;
  const RunResult headless = run(VirtualDisplay::get().name(), "--headless --frames 2 --screenshot " + (dir_ / "x.png").string());
  EXPECT_NE(headless.exit_code, 0);
  EXPECT_NE(headless.output.find("--screenshot"), std::string::npos) << headless.output;
  // Without a display the game says so and runs headless; the picture cannot be taken.
  const RunResult nodisplay = run(":9999 SDL_VIDEODRIVER=", "--frames 2 --settings " + (dir_ / "s.db").string() + " --screenshot " +
                                         (dir_ / "y.png").string());
  EXPECT_NE(nodisplay.output.find("running headless"), std::string::npos) << nodisplay.output;
  EXPECT_NE(nodisplay.exit_code, 0);
  EXPECT_FALSE(fs::exists(dir_ / "y.png"));
}

}  // namespace
