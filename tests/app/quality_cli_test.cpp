// The graphics-quality and benchmark options: bad values are named and fail.
#include <gtest/gtest.h>

#include <string>

#include "common/run_command.h"

namespace {

TEST(CliQuality, BadQualityAndBenchmarkArgumentsAreNamedAndFail) {
  struct Row {
    const char* args;
    const char* mentions;
  };
  // The second row must name the missing script by its path; the third adds --headless and looks
  // for the option's own name.
  const Row rows[] = {
      {"--headless --quality ultra --frames 1", "--quality"},
      {"--benchmark /nonexistent/drive.scn", "/nonexistent/drive.scn"},
      {"--headless --benchmark bench/drive.scn", "--benchmark"},
  };
  for (const Row& r : rows) {
    const auto res = test_world::run_parking(r.args);
    EXPECT_NE(res.exit_code, 0) << r.args;
    EXPECT_NE(res.output.find(r.mentions), std::string::npos) << r.args << "\n" << res.output;
  }
  // The counterpart to the first row: a program that refused --quality altogether would fail here.
  EXPECT_EQ(test_world::run_parking("--headless --quality low --frames 2").exit_code, 0);
}

}  // namespace
