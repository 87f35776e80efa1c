// How the vehicles handle, measured by driving them in the Bullet yard: each
// type's figures against the ranges written beside its tuning in
// content/vehicle_tunings.json, and the forces that slow a vehicle whose
// engine does not pull against what they should give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <numbers>

#include "common/tunings.h"
#include "handling_figures.h"
#include "scenes/gameplay_content.h"

namespace {

namespace hf = handling_figures;

TEST(Handling, EachTypesFiguresLieWithinTheRangesBesideItsTuning) {
  const auto& vehicles = scenes::content::game_content().vehicles;
  std::cout << "| vehicle | to 30 km/h | top speed | stop from 30 km/h | coast loss in 3 s | turn radius |\n";
  for (std::size_t t = 0; t < vehicles.size(); ++t) {
    const auto& v = vehicles[t];
    ASSERT_TRUE(v.handling.given) << v.key << ": no \"expect\" block beside its tuning";
    const hf::Figures f = hf::measure(v.tuning);
    std::cout << hf::row(v.tuning.name, f) << "\n";
    const struct {
      const char* name;
      float measured;
      scenes::content::FigureRange range;
    } rows[] = {
        {"to_30_kmh_s", f.to_30_kmh_s, v.handling.to_30_kmh_s},
        {"top_speed_kmh", f.top_speed_kmh, v.handling.top_speed_kmh},
        {"stop_from_30_kmh_m", f.stop_from_30_kmh_m, v.handling.stop_from_30_kmh_m},
        {"coast_loss_3s_kmh", f.coast_loss_3s_kmh, v.handling.coast_loss_3s_kmh},
        {"turn_radius_m", f.turn_radius_m, v.handling.turn_radius_m},
    };
    for (const auto& r : rows)
      EXPECT_TRUE(r.range.holds(r.measured)) << v.key << " " << r.name << ": measured " << r.measured
                                             << ", expected within [" << r.range.low << ", " << r.range.high << "]";
  }
}

// Released at 30 km/h: the deceleration of each resistance alone, from the
// forces it stands for. Rolling resistance is a share of the weight; air
// drag grows with the square of the speed; the engine drags through the
// gear it is in (the revs the wheels give, at least idle). With none of
// them the vehicle rolls on almost undiminished.
TEST(Handling, EachResistanceSlowsTheVehicleAsItsForceSays) {
  constexpr float g = 9.81f;
  const kit::VehicleSettings& base = test_tunings::jeep();
  struct Row {
    const char* what;
    float rolling, drag, engine;
  };
  const Row rows[] = {
      {"none", 0, 0, 0},
      {"rolling", 0.03f, 0, 0},
      {"air", 0, 2.5f, 0},
      {"engine", 0, 0, 120.0f},
  };
  for (const Row& r : rows) {
    kit::VehicleSettings s = base;
    s.rolling_resistance = r.rolling;
    s.air_drag = r.drag;
    s.engine_braking_torque = r.engine;
    hf::Run run(s);
    ASSERT_GT(run.accelerate_to_30(), 0) << r.what;
    run.y.controls->release();
    run.y.steps(15);  // the wheels' push of the last pulling step has died away; no gear change yet
    const kit::Vehicle& v = *run.y.vehicle;
    const float v0 = run.speed();
    const int gear = v.gear();
    constexpr int kSteps = 25;
    run.y.steps(kSteps);
    ASSERT_EQ(v.gear(), gear) << r.what << ": changed gear while measured";
    const float v1 = run.speed();
    const float measured = (v0 - v1) / (kSteps * eng::Runtime::kFixedStep);
    const float mid = 0.5f * (v0 + v1);
    float radius = 0;
    int driven = 0;
    for (const kit::WheelSettings& w : s.wheels)
      if (w.driven) radius += w.radius, ++driven;
    radius /= static_cast<float>(driven);
    const float ratio = s.gear_ratios.at(static_cast<std::size_t>(gear - 1)) * s.final_drive;
    const float revs = std::max(mid / radius * 60.0f / (2 * std::numbers::pi_v<float>)*ratio, s.idle_rpm);
    const float expected =
        r.rolling * g + r.drag * mid * mid / s.mass + r.engine * revs / s.redline_rpm * ratio / radius / s.mass;
    if (expected == 0) {
      EXPECT_LT(measured, 0.05f) << r.what;
    } else {
      EXPECT_NEAR(measured, expected, 0.1f * expected) << r.what << " in gear " << gear << " at " << mid << " m/s";
    }
  }
}

// A pull weaker than the rolling resistance does not move the vehicle off;
// a pull stronger than it does.
TEST(Handling, APullWeakerThanTheRollingResistanceDoesNotMoveTheVehicle) {
  kit::VehicleSettings s = test_tunings::jeep();
  float peak = 0, radius = 0;
  for (const kit::TorquePoint& p : s.torque_curve) peak = std::max(peak, p.torque);
  for (const kit::WheelSettings& w : s.wheels) radius = std::max(radius, w.radius);
  const float strongest_pull = peak * s.gear_ratios.front() * s.final_drive / radius;  // no boost held
  for (const float share : {1.25f, 0.25f}) {
    s.rolling_resistance = share * strongest_pull / (s.mass * 9.81f);
    hf::Run run(s);
    run.y.controls->drive(1.0f, 0.0f);
    run.y.seconds(2.0);
    if (share > 1) EXPECT_LT(std::fabs(run.speed()), 0.05f);
    else EXPECT_GT(run.speed(), 3.0f);
  }
}

}  // namespace
