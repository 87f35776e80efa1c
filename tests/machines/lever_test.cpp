// The lever scheme itself: bands, slider preparation, held keys against
// sliders, the number text of the log and the missing-reference line.
#include <gtest/gtest.h>

#include "fixture.h"
#include "machines/lever.h"

namespace {

using machines::Band;
using machines::in_band;
using namespace yard_test;

TEST(LeverBands, InclusiveEdgesOnTheRawValue) {
  struct Row {
    float v;
    Band band;  // None: neither band
  };
  const Row rows[] = {{4.99f, Band::None},
                      {5, Band::Lower},
                      {8, Band::Lower},
                      {8.01f, Band::None},
                      {10, Band::None},
                      {11.99f, Band::None},
                      {12, Band::Upper},
                      {15, Band::Upper},
                      {15.01f, Band::None},
                      {0.5f, Band::None},
                      {7.999f, Band::Lower},
                      {12.001f, Band::Upper}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.v);
    EXPECT_EQ(in_band(r.v, Band::Upper), r.band == Band::Upper);
    EXPECT_EQ(in_band(r.v, Band::Lower), r.band == Band::Lower);
  }
}

TEST(LeverBands, PreparationSetsMaximumThenMinimumThenValue) {
  struct Row {
    float lo, hi, v;
  };
  // Whatever range the scene gave, the slider ends at 5..15 holding 10; a
  // range wholly above 15 shows that the maximum is set first.
  const Row rows[] = {{0, 1, 0.5f}, {20, 30, 25}, {-10, -5, -7}, {5, 15, 14}};
  for (const Row& r : rows) {
    Yard y;
    eng::Slider* made = nullptr;
    y.open([&](eng::Scene& s) { made = &slider(s, "S", r.lo, r.hi, r.v); });
    machines::prepare_slider(*made);
    EXPECT_EQ(made->min_value(), 5.0f);
    EXPECT_EQ(made->max_value(), 15.0f);
    EXPECT_EQ(made->value(), 10.0f);
  }
}

TEST(LeverLog, NumbersInGeneralFormatWithSevenSignificantDigits) {
  struct Row {
    float v;
    const char* text;
  };
  const Row rows[] = {{0, "0"},
                      {89.25f, "89.25"},
                      {359.75f, "359.75"},
                      {1, "1"},
                      {1.0f / 3, "0.3333333"},
                      {123.456789f, "123.4568"},
                      {1.2e-6f, "1.2E-06"},
                      {30, "30"}};
  for (const Row& r : rows) EXPECT_EQ(machines::number_text(r.v), r.text);
}

// A slider in one band and the key of the other command held: both steps run
// in the same frame, command 1 first; with equal and opposite steps the part
// ends where it began.
TEST(LeverChannels, HeldKeyAgainstTheSliderRunsBothCommands) {
  struct Row {
    const char* what;
    float slider;
    std::initializer_list<int> keys;
    float expect_x;
  };
  const Row rows[] = {
      {"slider upper, S held", 13, {115}, 10},
      {"slider lower, A held", 6, {97}, 10},
      {"both keys held", 10, {97, 115}, 10},
      {"slider upper alone", 13, {}, 10.25f},
      {"A held with the slider in the neutral band", 10, {97}, 10.25f},
      {"S held alone", 10, {115}, 9.75f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Yard y;
    machines::DuperController* c = nullptr;
    eng::Slider* sl = nullptr;
    y.open([&](eng::Scene& s) {
      c = &s.create("DuperController").add<machines::DuperController>();
      c->DumperRotateable = &part(s, "DumperRotateable", {10, 0, 0});
      c->LiftingSlider = sl = &slider(s, "LiftingSlider");
    });
    sl->set_value(r.slider);
    for (int k : r.keys) y.hold(k);
    y.frame();
    EXPECT_ANGLE(y.x("DumperRotateable"), r.expect_x);
  }
}

// A reference the scene did not wire stops the frame at its first use, with
// one line naming the controller and the field however many frames pass; the
// channels before it have run.
TEST(LeverChannels, MissingReferenceStopsTheFrameAndIsReportedOnce) {
  Yard y;
  machines::BulldozerController* c = nullptr;
  y.open([&](eng::Scene& s) {
    c = &s.create("BulldozerController").add<machines::BulldozerController>();
    c->FrontArm = &part(s, "FrontArm", {300, 0, 0});
    c->ArmSlider = &slider(s, "ArmSlider");
    c->JawSlider = &slider(s, "JawSlider");
    // Jaws not wired
  });
  y.hold(eng::key::kUp);
  y.hold('a');
  for (int i = 0; i < 10; ++i) y.frame();
  EXPECT_ANGLE(y.x("FrontArm"), 300 - 2.5f);  // the arm channel ran each frame
  EXPECT_EQ(y.logged("BulldozerController on \"BulldozerController\": Jaws is not wired"), 1u);

  // A missing slider stops the frame before the channels after it.
  Yard z;
  z.open([&](eng::Scene& s) {
    c = &s.create("BulldozerController").add<machines::BulldozerController>();
    c->FrontArm = &part(s, "FrontArm", {300, 0, 0});
    c->Jaws = &part(s, "Jaws", {340, 0, 0});
    c->JawSlider = &slider(s, "JawSlider");
  });
  z.hold('a');
  for (int i = 0; i < 5; ++i) z.frame();
  EXPECT_ANGLE(z.x("Jaws"), 340);  // stopped at the arm's missing slider
  EXPECT_EQ(z.logged("ArmSlider is not wired"), 1u);
  // With its key held command 1 needs no slider and turns the arm; command 2
  // then needs the slider and stops the frame again before the jaws.
  z.hold(eng::key::kUp);
  z.frame();
  EXPECT_ANGLE(z.x("FrontArm"), 299.75f);
  EXPECT_ANGLE(z.x("Jaws"), 340);
}

}  // namespace
