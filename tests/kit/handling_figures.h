#pragma once
// Handling figures of a vehicle tuning, measured by driving the vehicle with
// the on-screen controls in the Bullet yard, one fresh yard per figure:
//   - to_30_kmh_s: seconds from rest to 30 km/h at full throttle
//   - top_speed_kmh: the highest speed on a long straight at full throttle
//   - stop_from_30_kmh_m: metres from the moment full brake meets 30 km/h to a standstill
//   - coast_loss_3s_kmh: speed lost in 3 s after letting go of the accelerator at 30 km/h
//   - turn_radius_m: radius of the circle the vehicle's origin drives at full
//     lock and walking pace (5 km/h)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "vehicle_fixture.h"

namespace handling_figures {

inline constexpr float kKmh = 3.6f;  // km/h per m/s
inline constexpr float k30 = 30.0f / kKmh;

struct Figures {
  float to_30_kmh_s = 0;
  float top_speed_kmh = 0;
  float stop_from_30_kmh_m = 0;
  float coast_loss_3s_kmh = 0;
  float turn_radius_m = 0;
};

// A yard with the vehicle at rest on the long straight's start (z = -380,
// facing +Z); the ground is 800 m square.
struct Run {
  vehicle_fixture::Yard y;
  explicit Run(const kit::VehicleSettings& s) {
    y.build(s, 0, {}, [](kit::Vehicle& v) {
      eng::Node& n = v.node();
      n.set_local_position(n.local_position() + eng::vec3(0, 0, -380.0f));
    });
    y.seconds(0.5);  // settle on the springs
  }
  float speed() const { return y.vehicle->forward_speed(); }
  float z() { return y.car().position().z; }
  // Full throttle until 30 km/h; the steps it took, or -1 if it never got there.
  int accelerate_to_30(int limit_steps = 1500) {
    y.controls->drive(1.0f, 0.0f);
    for (int i = 1; i <= limit_steps; ++i) {
      y.steps(1);
      if (speed() >= k30) return i;
    }
    return -1;
  }
};

inline float yaw_of(eng::Node& n) {
  const eng::vec3 f = n.forward();
  return std::atan2(f.x, f.z);
}

inline Figures measure(const kit::VehicleSettings& s) {
  constexpr float dt = eng::Runtime::kFixedStep;
  Figures f;
  {
    Run r(s);
    const int n = r.accelerate_to_30();
    f.to_30_kmh_s = n < 0 ? INFINITY : static_cast<float>(n) * dt;
  }
  {
    // Until the speed stops rising (less than 0.05 m/s in 2 s), at most 60 s.
    Run r(s);
    r.y.controls->drive(1.0f, 0.0f);
    float top = 0, two_seconds_ago = 0;
    for (int i = 1; i <= static_cast<int>(60.0f / dt); ++i) {
      r.y.steps(1);
      top = std::max(top, r.speed());
      if (i % static_cast<int>(2.0f / dt) == 0) {
        if (top - two_seconds_ago < 0.05f) break;
        two_seconds_ago = top;
      }
    }
    f.top_speed_kmh = top * kKmh;
  }
  {
    // Standstill is where the brake would select reverse.
    Run r(s);
    f.stop_from_30_kmh_m = INFINITY;
    if (r.accelerate_to_30() > 0) {
      const float from = r.z();
      r.y.controls->drive(0.0f, 0.0f, 1.0f);
      for (int i = 0; i < 1000 && r.speed() > 0.2f; ++i) r.y.steps(1);
      if (r.speed() <= 0.2f) f.stop_from_30_kmh_m = r.z() - from;
    }
  }
  {
    Run r(s);
    f.coast_loss_3s_kmh = -1;
    if (r.accelerate_to_30() > 0) {
      const float from = r.speed();
      r.y.controls->release();
      r.y.seconds(3.0);
      f.coast_loss_3s_kmh = (from - r.speed()) * kKmh;
    }
  }
  {
    // Walking pace at full right lock: let the circle settle, then one
    // stretch of path over the heading it turned.
    Run r(s);
    const float want = 5.0f / kKmh;
    auto hold = [&](int steps, float* path, float* turned) {
      float yaw = yaw_of(r.y.car());
      eng::vec3 last = r.y.car().position();
      for (int i = 0; i < steps; ++i) {
        const float v = r.speed();
        const float throttle = v < want ? std::clamp((want - v) * 0.8f + 0.1f, 0.0f, 1.0f) : 0.0f;
        const float brake = v > want + 0.3f ? std::clamp((v - want) * 0.5f, 0.0f, 1.0f) : 0.0f;
        r.y.controls->drive(throttle, 1.0f, brake);
        r.y.steps(1);
        if (path) {
          const eng::vec3 p = r.y.car().position();
          *path += glm::length(eng::vec2(p.x - last.x, p.z - last.z));
          last = p;
          float d = yaw_of(r.y.car()) - yaw;
          if (d < -std::numbers::pi_v<float>) d += 2 * std::numbers::pi_v<float>;
          if (d > std::numbers::pi_v<float>) d -= 2 * std::numbers::pi_v<float>;
          *turned += d;
          yaw = yaw_of(r.y.car());
        }
      }
    };
    hold(static_cast<int>(4.0f / dt), nullptr, nullptr);
    float path = 0, turned = 0;
    hold(static_cast<int>(4.0f / dt), &path, &turned);
    f.turn_radius_m = std::fabs(turned) > 0.1f ? path / std::fabs(turned) : INFINITY;
  }
  return f;
}

inline std::string row(const std::string& name, const Figures& f) {
  char buf[200];
  std::snprintf(buf,
                sizeof buf,
                "| %s | %.1f s | %.0f km/h | %.1f m | %.1f km/h | %.1f m |",
                name.c_str(),
                f.to_30_kmh_s,
                f.top_speed_kmh,
                f.stop_from_30_kmh_m,
                f.coast_loss_3s_kmh,
                f.turn_radius_m);
  return buf;
}

}  // namespace handling_figures
