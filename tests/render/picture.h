#pragma once
// Shared by the picture tests: a virtual display (Xvfb) started once per test
// binary, PNG loading, and pixel checks by region.
#include <stb_image.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace picture {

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
  // Xvfb picks a free display number itself (-displayfd) and writes it to a
  // pipe once it accepts connections, so parallel test processes never race
  // for the same number.
  VirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    const pid_t pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // a crashed test does not leave its display behind
      close(fds[0]);
      std::freopen("/dev/null", "w", stderr);
      std::freopen("/dev/null", "w", stdout);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb",
             "Xvfb",
             "-displayfd",
             fd.c_str(),
             "-screen",
             "0",
             "2560x1440x24",  // room for the widest window the pictures use (2560x1080)
             "-nolisten",
             "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
      close(fds[0]);
      return;
    }
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;  // blocks until ready, or EOF if it died
    close(fds[0]);
    if (number.empty()) {
      waitpid(pid, nullptr, 0);
      return;
    }
    pid_ = pid;
    name_ = ":" + number;
  }
  pid_t pid_ = -1;
  std::string name_;
};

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

inline Image load(const std::string& path) {
  Image im;
  int n = 0;
  unsigned char* d = stbi_load(path.c_str(), &im.w, &im.h, &n, 3);
  if (d) {
    im.px.assign(d, d + static_cast<std::size_t>(im.w) * static_cast<std::size_t>(im.h) * 3);
    stbi_image_free(d);
  }
  return im;
}

inline bool near(const std::array<int, 3>& p, int r, int g, int b, int tol) {
  return std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol;
}

// Same hue as `c` (lit or shaded): the direction of the colour matches.
inline bool same_hue(const std::array<int, 3>& p, float r, float g, float b) {
  const float len_p = std::sqrt(static_cast<float>(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]));
  const float len_c = std::sqrt(r * r + g * g + b * b);
  if (len_p < 20) return false;
  const float cosv =
      (static_cast<float>(p[0]) * r + static_cast<float>(p[1]) * g + static_cast<float>(p[2]) * b) / (len_p * len_c);
  return cosv > 0.995f;
}

}  // namespace picture
