// Pictures of the machine yard from the real executable: the selector, and
// each machine scene at rest and with a part moved by its script
// (tests/render/scenes/machines-*.scn). A picture must show a lit scene with
// its levers, its way back, and the machine where the camera frames it; the
// moved picture must differ from the rest one where the machine is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/run_command.h"
#include "picture.h"
#include "scenario_pictures.h"

namespace {

using namespace picture;

class YardPictures : public ScenarioPictures {
 protected:
  YardPictures() : ScenarioPictures("yard") {}
  Image shoot(const std::string& name) { return ScenarioPictures::shoot(name, false); }
};

bool button_yellow(const std::array<int, 3>& p) { return near(p, 242, 178, 31, 40); }

// The share of pixels that differ clearly between two pictures in a region.
double changed(const Image& a, const Image& b, double x0, double y0, double x1, double y1) {
  long hit = 0, all = 0;
  for (int y = static_cast<int>(y0 * a.h); y < static_cast<int>(y1 * a.h); ++y)
    for (int x = static_cast<int>(x0 * a.w); x < static_cast<int>(x1 * a.w); ++x) {
      ++all;
      const auto p = a.at(x, y), q = b.at(x, y);
      if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60) ++hit;
    }
  return all ? static_cast<double>(hit) / static_cast<double>(all) : 0.0;
}

TEST_F(YardPictures, SelectorShowsEveryMachineAboveItsButton) {
  const Image im = shoot("machines-selector");
  ASSERT_FALSE(im.px.empty());
  EXPECT_GT(im.distinct_colours(), 40u);
  // Seven buttons in a row along the bottom.
  EXPECT_GT(im.share(0.03, 0.87, 0.97, 0.93, button_yellow), 0.6);
  // Machines stand in the band above them: far from the plain ground's colours.
  const auto machine = [](const std::array<int, 3>& p) {
    return !(p[0] > 150 && p[1] > 130 && p[2] > 100 && p[0] - p[2] < 90);
  };
  for (int i = 0; i < 7; ++i) {
    const double cx = 0.5 + (i - 3) / 7.0 * 0.92;
    EXPECT_GT(im.share(cx - 0.05, 0.38, cx + 0.05, 0.62, machine), 0.08) << "no machine above button " << i;
  }
}

TEST_F(YardPictures, EachMachineAtRestAndWithAPartMoved) {
  for (const char* m : {"excavator", "crane", "bulldozer", "lifter", "dumper", "carrier", "loader"}) {
    SCOPED_TRACE(m);
    const Image rest = shoot(std::string("machines-") + m + "-rest");
    const Image moved = shoot(std::string("machines-") + m + "-moved");
    ASSERT_FALSE(rest.px.empty());
    ASSERT_FALSE(moved.px.empty());
    EXPECT_GT(rest.distinct_colours(), 40u);
    // The way back, top left.
    EXPECT_GT(rest.share(0.02, 0.03, 0.15, 0.09, button_yellow), 0.5);
    // The levers' housings on the right: dark boxes with the green and orange bands.
    const auto green = [](const std::array<int, 3>& p) { return p[1] > p[0] + 40 && p[1] > p[2] + 30; };
    const auto orange = [](const std::array<int, 3>& p) { return p[0] > p[1] + 50 && p[0] > p[2] + 80; };
    if (std::string(m) != "loader") {
      EXPECT_GT(rest.share(0.62, 0.3, 0.99, 0.48, green), 0.01);
      EXPECT_GT(rest.share(0.62, 0.55, 0.99, 0.72, orange), 0.01);
    } else {
      // The loader arm has no levers: its two held swing controls, bottom right.
      EXPECT_GT(rest.share(0.72, 0.8, 0.98, 0.93, button_yellow), 0.3);
    }
    // The machine moved: the middle of the picture, where it stands, changed.
    EXPECT_GT(changed(rest, moved, 0.25, 0.15, 0.7, 0.95), 0.003);
  }
}

}  // namespace
