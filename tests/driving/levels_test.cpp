// The level data: it loads, it is well-formed, every level's route from its
// start to its bay is clear of walls, buildings and props for the vehicle
// that drives it, the levels get harder, and broken files are reported with
// the file and the item that is wrong.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driving/game_manager.h"
#include "driving/ui_controller.h"
#include "engine/core/log.h"
#include "engine/physics/rigidbody.h"
#include "host/host.h"
#include "kit/vehicle/driving_controls.h"
#include "kit/vehicle/vehicle.h"
#include "scenes/gameplay.h"
#include "scenes/gameplay_content.h"
#include "state/flags.h"
#include "state/keys.h"

namespace c = scenes::content;

namespace {

// ---------------------------------------------------------------- geometry
// An oriented rectangle on the ground plan.
struct Rect {
  eng::vec2 centre;
  eng::vec2 half;  // half width (across), half length (along the heading)
  float heading;  // degrees
};

eng::vec2 forward_of(float heading) {
  float r = glm::radians(heading);
  return {std::sin(r), std::cos(r)};
}

// Separating-axis test of two oriented rectangles.
bool overlap(const Rect& a, const Rect& b) {
  auto axes = [](const Rect& r) {
    eng::vec2 f = forward_of(r.heading);
    return std::array<eng::vec2, 2>{eng::vec2(f.y, -f.x), f};
  };
  auto radius = [&](const Rect& r, eng::vec2 axis) {
    auto ax = axes(r);
    return r.half.x * std::abs(glm::dot(ax[0], axis)) + r.half.y * std::abs(glm::dot(ax[1], axis));
  };
  for (const Rect* r : {&a, &b})
    for (eng::vec2 axis : axes(*r)) {
      float dist = std::abs(glm::dot(b.centre - a.centre, axis));
      if (dist > radius(a, axis) + radius(b, axis)) return false;
    }
  return true;
}

std::vector<Rect> obstacles(const c::EnvironmentLayout& env, const c::Level& lv) {
  std::vector<Rect> out;
  for (const auto& b : env.blocks)
    if (b.solid) out.push_back({b.pos, b.size * 0.5f, b.heading});
  for (const auto& p : lv.props) {
    eng::vec3 e = c::prop_extent(p.kind);
    out.push_back({p.pos, {e.x * 0.5f, e.y * 0.5f}, p.heading});
  }
  return out;
}

// The vehicle's footprint with a safety clearance, at a point and heading.
Rect footprint(const c::VehicleSpec& v, eng::vec2 at, float heading, float clearance) {
  return {at, {v.width * 0.5f + clearance, v.length * 0.5f + clearance}, heading};
}

float heading_between(eng::vec2 a, eng::vec2 b) { return glm::degrees(std::atan2(b.x - a.x, b.y - a.y)); }

float angle_diff(float a, float b) {
  float d = std::fmod(std::abs(a - b), 360.0f);
  return d > 180 ? 360 - d : d;
}

// What a level's route sweeps: the footprint sampled along every leg
// (heading along the leg, or the bay's heading on a reverse approach), with
// the heading half-way round at each corner.
struct Sweep {
  std::vector<std::pair<eng::vec2, float>> poses;
  float length = 0;
};
Sweep sweep(const c::Level& lv) {
  Sweep s;
  std::vector<eng::vec2> pts{lv.start.pos};
  pts.insert(pts.end(), lv.route.begin(), lv.route.end());
  pts.push_back(lv.bay.pos);
  float prev = lv.start.heading;
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    bool reverse_leg = lv.reverse && i + 2 == pts.size();
    float h = reverse_leg ? lv.bay.heading : heading_between(pts[i], pts[i + 1]);
    float turn = std::remainder(h - prev, 360.0f);
    s.poses.push_back({pts[i], prev + turn * 0.5f});
    float len = glm::distance(pts[i], pts[i + 1]);
    s.length += len;
    for (float d = 0; d <= len; d += 0.25f) s.poses.push_back({pts[i] + (pts[i + 1] - pts[i]) * (d / len), h});
    prev = h;
  }
  return s;
}

// ---------------------------------------------------------------- the view
// The scenery as the follow camera meets it: solid blocks, props and the
// decor (trees, lamps, signs, fans, signals, dock lights) as boxes, upright
// cylinders and spheres, sized as the scene builds them.
struct Solid {
  enum Kind { kBox, kCylinder, kSphere } kind;
  std::string what;
  Rect plan;  // box: the plan rectangle; others: the centre
  float radius = 0;  // cylinder and sphere
  float y0 = 0, y1 = 0;  // box and cylinder: bottom and top; sphere: the centre at y0

  bool contains(eng::vec3 p, float margin) const {
    const eng::vec2 d{p.x - plan.centre.x, p.z - plan.centre.y};
    switch (kind) {
      case kSphere: return glm::length(eng::vec3(d.x, p.y - y0, d.y)) <= radius + margin;
      case kCylinder: return glm::length(d) <= radius + margin && p.y >= y0 - margin && p.y <= y1 + margin;
      case kBox: {
        const eng::vec2 f = forward_of(plan.heading), r{f.y, -f.x};
        return std::abs(glm::dot(d, r)) <= plan.half.x + margin && std::abs(glm::dot(d, f)) <= plan.half.y + margin &&
               p.y >= y0 - margin && p.y <= y1 + margin;
      }
    }
    return false;
  }
};

std::vector<Solid> scenery(const c::EnvironmentLayout& env, const c::Level* lv) {
  std::vector<Solid> out;
  auto box = [&](std::string what, eng::vec2 at, eng::vec2 size, float heading, float y0, float y1) {
    out.push_back({Solid::kBox, std::move(what), {at, size * 0.5f, heading}, 0, y0, y1});
  };
  auto cylinder = [&](std::string what, eng::vec2 at, float r, float y0, float y1) {
    out.push_back({Solid::kCylinder, std::move(what), {at, {}, 0}, r, y0, y1});
  };
  auto sphere = [&](std::string what, eng::vec2 at, float r, float y) {
    out.push_back({Solid::kSphere, std::move(what), {at, {}, 0}, r, y, y});
  };
  for (const auto& b : env.blocks)
    if (b.solid) {
      const bool awning = b.kind == "stall";  // a stall's awning reaches out over its front and a little higher
      box(b.kind,
          b.pos,
          b.size + (awning ? eng::vec2(0.6f, 1.2f) : eng::vec2(0)),
          b.heading,
          0,
          b.height + (awning ? 0.25f : 0.0f));
    }
  if (lv)
    for (const auto& p : lv->props) {
      const eng::vec3 e = c::prop_extent(p.kind);
      box(p.kind, p.pos, {e.x, e.y}, p.heading, 0, e.z);
    }
  for (const auto& d : env.decor) {
    const std::string what = d.kind + " at (" + std::to_string(d.pos.x) + ", " + std::to_string(d.pos.y) + ")";
    if (d.kind == "tree") {
      cylinder(what, d.pos, 0.25f, 0, 3.2f);
      sphere(what, d.pos, 1.8f, 4.4f);
    } else if (d.kind == "lamp") {
      cylinder(what, d.pos, 0.15f, 0, 6.0f);
      box(what, d.pos + forward_of(d.heading) * 0.8f, {0.5f, 1.2f}, d.heading, 5.85f, 6.15f);
    } else if (d.kind == "sign") {  // the board turns: the circle it sweeps
      const float lift = d.lift > 0 ? d.lift : 4.0f;
      if (d.lift <= 0) cylinder(what, d.pos, 0.15f, 0, lift);
      cylinder(what, d.pos, 1.55f, lift + 0.2f, lift + 1.8f);
    } else if (d.kind == "fan") {
      sphere(what, d.pos, 1.2f, d.lift > 0 ? d.lift : 6.0f);
    } else if (d.kind == "signal" || d.kind == "dock_light") {
      const float h = d.kind == "signal" ? 3.2f : 4.5f;
      cylinder(what, d.pos, 0.1f, 0, h);
      sphere(what, d.pos, 0.25f, h + 0.2f);
    }
  }
  return out;
}

// The follow camera's place for a vehicle of type `vi` standing at `at`
// facing `heading` (behind it by its type's distance, at its height above the
// vehicle's origin), and the middle of the vehicle's body it looks at.
struct View {
  eng::vec3 camera, vehicle;
};
View follow_view(int vi, eng::vec2 at, float heading) {
  const float distance[] = {7.5f, 7.0f, 9.0f}, height[] = {5.0f, 4.0f, 3.5f};
  const float ride =
      scenes::gameplay::spawn_height(scenes::content::game_content().vehicles.at(static_cast<std::size_t>(vi)).tuning);
  const eng::vec2 cam = at - forward_of(heading) * distance[vi];
  return {{cam.x, ride + height[vi], cam.y}, {at.x, ride + 0.5f, at.y}};
}

// Empty when the camera stands clear of every solid (30 cm for its near
// plane) and sees the vehicle's body past them (40 cm to spare around the
// line of sight); else what is in the way.
std::string blocked_view(const View& v, const std::vector<Solid>& solids) {
  for (const Solid& s : solids)
    if (s.contains(v.camera, 0.3f)) return "the camera is inside the " + s.what;
  const float len = glm::distance(v.camera, v.vehicle);
  for (float d = 0; d < len; d += 0.05f) {
    const eng::vec3 p = glm::mix(v.camera, v.vehicle, d / len);
    for (const Solid& s : solids)
      if (s.contains(p, 0.4f)) return "the " + s.what + " stands between the camera and the vehicle";
  }
  return {};
}

struct Case {
  int vehicle;
  int level;
};
std::string case_name(const testing::TestParamInfo<Case>& info) {
  static const char* kNames[] = {"Auto", "Jeep", "Bus"};
  return std::string(kNames[info.param.vehicle]) + "_Level" + std::to_string(info.param.level + 1);
}
std::vector<Case> all_cases() {
  std::vector<Case> out;
  for (int v = 0; v < c::kVehicleTypes; ++v)
    for (int l = 0; l < c::kLevelsPerVehicle; ++l) out.push_back({v, l});
  return out;
}

const c::GameContent& content() {
  static const c::GameContent gc = c::load_content(PARKING_CONTENT_DIR);
  return gc;
}

}  // namespace

// ---------------------------------------------------------------- every level
class LevelGeometry : public testing::TestWithParam<Case> {};

TEST_P(LevelGeometry, RouteFromStartToBayIsClearAndTimed) {
  const auto [vi, li] = GetParam();
  const auto& v = content().vehicles[static_cast<std::size_t>(vi)];
  const auto& lv = content().levels[static_cast<std::size_t>(vi)][static_cast<std::size_t>(li)];
  int ei = c::environment_for_level(li);
  ASSERT_GE(ei, 0);
  const auto& env = content().environments[static_cast<std::size_t>(ei)];
  auto obs = obstacles(env, lv);

  // The vehicle fits the bay.
  EXPECT_GT(lv.bay.size.x, v.width);
  EXPECT_GT(lv.bay.size.y, v.length);

  // Every pose along the way stays inside the drivable area and clear of
  // every solid block and prop, with 15 cm to spare all round.
  Sweep s = sweep(lv);
  for (const auto& [at, h] : s.poses) {
    Rect fp = footprint(v, at, h, 0.15f);
    float reach = glm::length(fp.half);
    ASSERT_TRUE(at.x - reach > env.bounds.x && at.y - reach > env.bounds.y && at.x + reach < env.bounds.z &&
                at.y + reach < env.bounds.w)
        << "leaves " << env.name << " at (" << at.x << ", " << at.y << ")";
    for (const Rect& o : obs)
      ASSERT_FALSE(overlap(fp, o)) << "blocked at (" << at.x << ", " << at.y << ") heading " << h
                                   << " by the obstacle at (" << o.centre.x << ", " << o.centre.y << ")";
  }

  // The follow camera stands clear of the scenery (walls, buildings, trees,
  // lamps, signs, props) and sees the vehicle past it, at the start and in the bay.
  const auto solids = scenery(env, &lv);
  EXPECT_EQ(blocked_view(follow_view(vi, lv.start.pos, lv.start.heading), solids), "") << "at the start";
  EXPECT_EQ(blocked_view(follow_view(vi, lv.bay.pos, lv.bay.heading), solids), "") << "in the bay";

  // The bay is entered along its own heading: forwards on the last leg, or
  // backwards (facing the bay's heading, moving against it) on a reverse level.
  eng::vec2 from = lv.route.empty() ? lv.start.pos : lv.route.back();
  float approach = heading_between(from, lv.bay.pos);
  EXPECT_LT(angle_diff(approach, lv.reverse ? lv.bay.heading + 180 : lv.bay.heading), 10.0f);
  if (lv.reverse && lv.route.empty()) {
    EXPECT_LT(angle_diff(lv.start.heading, lv.bay.heading), 1.0f) << "starts facing away";
  }

  // The clock leaves time for the whole route at a careful pace (3 m/s, a
  // bus 2.5 m/s, 1.5 m/s backwards) plus the 6 s hold and its 1 s settle.
  float pace = vi == 2 ? 2.5f : 3.0f;
  float back = lv.reverse ? glm::distance(from, lv.bay.pos) : 0.0f;
  float needed = (s.length - back) / pace + back / 1.5f + 7.0f;
  EXPECT_GE(lv.time_limit, needed) << "route " << s.length << " m";
}

INSTANTIATE_TEST_SUITE_P(AllLevels, LevelGeometry, testing::ValuesIn(all_cases()), case_name);

// The view check itself: what stands in the way, and what does not.
TEST(FollowView, SceneryInTheWayIsFoundAndSceneryBesideItIsNot) {
  struct Row {
    const char* what;
    eng::vec2 tree;
    bool blocked;
  };
  const Row rows[] = {
      {"a crown on the line of sight", {0, -5}, true},
      {"a crown round the camera", {0, -7.5f}, true},
      {"a tree beside the road", {5, -5}, false},
      {"a tree ahead of the vehicle", {0, 6}, false},
  };
  for (const Row& r : rows) {
    c::EnvironmentLayout env;
    env.decor.push_back({"tree", r.tree, 0, 0, 0});
    EXPECT_EQ(blocked_view(follow_view(0, {0, 0}, 0), scenery(env, nullptr)).empty(), !r.blocked) << r.what;
  }
  c::EnvironmentLayout walled;  // a wall lower than the camera but across the line of sight
  walled.blocks.push_back({"wall", {0, -4}, {10, 0.5f}, 3, 0, eng::vec4(1), true});
  EXPECT_NE(blocked_view(follow_view(2, {0, 0}, 0), scenery(walled, nullptr)), "");
}

// A drive opened without a mode (straight into the scene) leaves the vehicle
// where the scene builds it: the origin of the city, facing +z. That view is
// clear too.
TEST(FollowView, TheVehicleOwnSpotInTheCityIsInView) {
  const auto& city = content().environments[0];
  for (int vi = 0; vi < c::kVehicleTypes; ++vi)
    EXPECT_EQ(blocked_view(follow_view(vi, {0, 0}, 0), scenery(city, nullptr)), "") << "vehicle type " << vi;
}

// Played in the real scene with the real physics: the vehicle stands on the
// level's start point, and put in the level's bay it completes the level in
// timed mode before the clock runs out (the route there is checked above).
// A fresh process state and a timed drive of level `li` of vehicle type `vi`.
bool start_timed_drive(host::Host& h, int vi, int li) {
  eng::Log::instance().set_echo(false);
  h.store().write(state::keys::kVehicle, vi);
  h.store().write(state::keys::kLevelNumber, li);
  state::flags(h.runtime()).mode = std::string(state::kModeTimeBased);
  return h.start("GamePlay");
}

class LevelCompletion : public testing::TestWithParam<Case> {};

TEST_P(LevelCompletion, PlacedInTheBayItCompletesWithinTheTimeLimit) {
  const auto [vi, li] = GetParam();
  const auto& lv = content().levels[static_cast<std::size_t>(vi)][static_cast<std::size_t>(li)];
  host::Host h;
  ASSERT_TRUE(start_timed_drive(h, vi, li));
  h.run_frames(30);  // half a second on the start point

  eng::Runtime& rt = h.runtime();
  auto* gm = rt.find("GameManager")->get<driving::gameManager>();
  eng::Node* car = rt.find_with_tag("Traffic");
  eng::Node* bay = rt.find("Parking");  // only the level being driven is active
  ASSERT_TRUE(car && bay);
  EXPECT_NEAR(car->position().x, lv.start.pos.x, 0.3f);
  EXPECT_NEAR(car->position().z, lv.start.pos.y, 0.3f);
  EXPECT_GT(car->position().y, 0.3f) << "the vehicle stands on the ground at its start";
  EXPECT_FALSE(state::flags(h.runtime()).isComplete);

  car->set_position(bay->position());
  car->set_rotation(bay->rotation());
  auto* body = car->get<eng::Rigidbody>();
  body->set_velocity(eng::vec3(0));
  body->set_angular_velocity(eng::vec3(0));
  for (int i = 0; i < 60 * 10 && !state::flags(h.runtime()).isComplete; ++i) h.run_frames(1);

  EXPECT_TRUE(state::flags(h.runtime()).isComplete);
  EXPECT_FALSE(state::flags(h.runtime()).timeOver);
  EXPECT_GT(gm->gameTime, 0.0f);
  h.run_frames(70);  // the completion watch sees the flag, unlocks, and shows the panel 1 s later
  EXPECT_EQ(h.store().read(state::keys::level_key(vi, li + 1)), 1);
  EXPECT_TRUE(gm->MissionCompletePanel->active_self());
}

INSTANTIATE_TEST_SUITE_P(AllLevels, LevelCompletion, testing::ValuesIn(all_cases()), case_name);

// Driven by a simple scripted driver with the real vehicle physics: it
// follows the level's route with a look-ahead point, slows down for the
// bay, backs into it on a reverse level, and holds still there. The level
// must complete before its clock runs out, without a single crash report.
namespace {

struct Driver {
  std::vector<eng::vec2> path;  // start, route, bay
  bool reverse_last = false;  // the last leg is driven backwards
  float cruise = 4.0f;
  float look = 4.0f;
  std::size_t leg = 0;
  bool stopping = false;  // stopped between the forward legs and a reverse leg
  bool done = false;

  static float signed_angle(eng::vec2 from, eng::vec2 to) {  // + when `to` lies clockwise (to the right)
    return std::atan2(from.y * to.x - from.x * to.y, from.x * to.x + from.y * to.y);
  }
  // The point `ahead` metres further along the path from the projection of `p` on leg `i`.
  eng::vec2 ahead_of(eng::vec2 p, std::size_t i, float ahead, float& out_left) const {
    eng::vec2 a = path[i], b = path[i + 1];
    float len = glm::distance(a, b);
    float t = len > 0 ? std::clamp(glm::dot(p - a, b - a) / (len * len), 0.0f, 1.0f) : 1.0f;
    float along = t * len + ahead;
    out_left = len - t * len;
    for (std::size_t k = i + 1; k + 1 < path.size() && along > len; ++k) {
      if (reverse_last && k + 2 == path.size()) break;  // never look past the turn-round point
      along -= len;
      a = path[k];
      b = path[k + 1];
      len = glm::distance(a, b);
      out_left += len;
    }
    return a + (b - a) * (std::min(along, len) / std::max(len, 1e-3f));
  }

  void step(eng::Node& car, const kit::Vehicle& v, kit::DrivingControls& dc) {
    using C = kit::DrivingControls::Control;
    eng::vec3 f3 = car.forward();
    eng::vec2 fwd = glm::normalize(eng::vec2(f3.x, f3.z));
    eng::vec2 pos{car.position().x, car.position().z};
    float speed = v.forward_speed();
    const std::size_t last = path.size() - 2;  // index of the last leg
    if (done) {
      dc.drive(0, 0, 0);
      dc.set_held(C::Handbrake, true);
      return;
    }
    // Next leg once this one is nearly driven (a reverse leg only from a standstill).
    while (leg < last) {
      float left = 0;
      ahead_of(pos, leg, 0, left);
      bool next_is_reverse = reverse_last && leg + 1 == last;
      if (left > (next_is_reverse ? 0.3f : look * 0.5f)) break;
      if (next_is_reverse) stopping = true;
      ++leg;
    }
    if (stopping) {
      dc.drive(0, 0, 0);
      dc.set_held(C::Handbrake, true);
      if (std::abs(speed) < 0.05f) stopping = false;
      return;
    }
    dc.set_held(C::Handbrake, false);
    const bool backwards = reverse_last && leg == last;
    float left = 0;
    eng::vec2 target = ahead_of(pos, leg, backwards ? 2.5f : look, left);
    float to_end = left;
    for (std::size_t k = leg + 1; k <= last; ++k) to_end += glm::distance(path[k], path[k + 1]);
    if (to_end < 0.25f || glm::distance(pos, path.back()) < 0.2f) {
      done = true;
      return step(car, v, dc);
    }
    float want = std::min(backwards ? 1.5f : cruise, 0.7f * to_end + 0.4f);
    eng::vec2 dir = target - pos;
    if (glm::length(dir) < 1e-3f) dir = backwards ? -fwd : fwd;
    float steer, throttle = 0, brake = 0;
    if (!backwards) {
      steer = std::clamp(signed_angle(fwd, dir) / 0.45f, -1.0f, 1.0f);
      if (speed < want) throttle = std::clamp((want - speed) * 0.6f + 0.15f, 0.0f, 1.0f);
      else if (speed > want + 0.4f) brake = std::clamp((speed - want) * 0.5f, 0.0f, 1.0f);
    } else {
      // Backing up: the brake pulls backwards, the accelerator brakes, and
      // steering right swings the rear to the left.
      steer = -std::clamp(signed_angle(-fwd, dir) / 0.45f, -1.0f, 1.0f);
      float back = -speed;
      if (back < want) brake = std::clamp((want - back) * 0.6f + 0.15f, 0.0f, 1.0f);
      else if (back > want + 0.3f) throttle = std::clamp((back - want) * 0.5f, 0.0f, 1.0f);
    }
    dc.drive(throttle, steer, brake);
  }
};

}  // namespace

class LevelDrive : public testing::TestWithParam<Case> {};

TEST_P(LevelDrive, DrivenAlongItsRouteIntoTheBayItCompletesWithoutACrash) {
  const auto [vi, li] = GetParam();
  const auto& lv = content().levels[static_cast<std::size_t>(vi)][static_cast<std::size_t>(li)];
  host::Host h;
  ASSERT_TRUE(start_timed_drive(h, vi, li));
  h.run_frames(1, 0.02);
  eng::Runtime& rt = h.runtime();
  eng::Node* car = rt.find_with_tag("Traffic");
  auto* vehicle = car->get<kit::Vehicle>();
  auto* controls = rt.find("CarControls")->get<kit::DrivingControls>();
  auto* ui = rt.find("UIManager")->get<driving::UIController>();
  ASSERT_TRUE(vehicle && controls && ui);

  Driver d;
  d.path.push_back(lv.start.pos);
  d.path.insert(d.path.end(), lv.route.begin(), lv.route.end());
  d.path.push_back(lv.bay.pos);
  d.reverse_last = lv.reverse;
  d.cruise = vi == 2 ? 4.0f : 5.0f;
  d.look = vi == 2 ? 7.0f : 4.0f;
  // One physics step per frame, so the driver acts on every step.
  const int max_frames = static_cast<int>((lv.time_limit + 2) / 0.02f);
  int frame = 0;
  for (; frame < max_frames && !state::flags(h.runtime()).isComplete; ++frame) {
    if (controls->node().active_in_hierarchy()) d.step(*car, *vehicle, *controls);
    h.run_frames(1, 0.02);
  }
  EXPECT_TRUE(state::flags(h.runtime()).isComplete) << "stopped at (" << car->position().x << ", " << car->position().z
                                                    << ") after " << frame * 0.02f << " s, leg " << d.leg;
  EXPECT_FALSE(state::flags(h.runtime()).timeOver);
  EXPECT_EQ(ui->BusDamage, 0.0f) << "hit a prop on the way";
}

INSTANTIATE_TEST_SUITE_P(AllLevels, LevelDrive, testing::ValuesIn(all_cases()), case_name);

// ---------------------------------------------------------------- the set as a whole
TEST(LevelSet, GetsHarderWithEachVehicleType) {
  for (int vi = 0; vi < c::kVehicleTypes; ++vi) {
    const auto& v = content().vehicles[static_cast<std::size_t>(vi)];
    const auto& levels = content().levels[static_cast<std::size_t>(vi)];
    ASSERT_EQ(levels.size(), 15u);
    int reverse = 0, turning = 0;
    for (std::size_t i = 0; i < levels.size(); ++i) {
      reverse += levels[i].reverse;
      turning += angle_diff(levels[i].start.heading, levels[i].bay.heading) > 45;
      if (i == 0) continue;
      // Bays never get roomier.
      EXPECT_LE(levels[i].bay.size.x - v.width, levels[i - 1].bay.size.x - v.width + 1e-3f)
          << v.name << " level " << i + 1;
      EXPECT_LE(levels[i].bay.size.y - v.length, levels[i - 1].bay.size.y - v.length + 1e-3f)
          << v.name << " level " << i + 1;
    }
    EXPECT_GE(reverse, 3) << v.name;
    EXPECT_GE(turning, 6) << v.name;
    EXPECT_GT(levels.back().props.size(), 2 * levels.front().props.size()) << v.name;
  }
}

TEST(LevelSet, PaintsAndEnvironments) {
  EXPECT_GE(content().vehicles[0].paints.size(), 6u);
  EXPECT_GE(content().vehicles[1].colors.size(), 6u);
  EXPECT_GE(content().vehicles[2].paints.size(), 6u);
  // The fixed table: 1, 4, 6 and 8 in the yard, the rest in the city, nothing outside 0..14.
  std::vector<int> yard;
  for (int l = -1; l <= 15; ++l)
    if (c::environment_for_level(l) == 1) yard.push_back(l);
  EXPECT_EQ(yard, (std::vector<int>{1, 4, 6, 8}));
  EXPECT_EQ(c::environment_for_level(-1), -1);
  EXPECT_EQ(c::environment_for_level(15), -1);
  EXPECT_EQ(content().environments[0].name, "Environment1");
  EXPECT_EQ(content().environments[1].name, "Environment2");
}

// ---------------------------------------------------------------- broken files
class BrokenContent : public testing::Test {
 protected:
  // One folder per test process: ctest runs the cases of this suite in parallel.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("parking_levels_test_" + std::to_string(::getpid()));
  void SetUp() override {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "levels");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path write(const std::string& name, const std::string& body) {
    auto p = dir / name;
    std::ofstream(p) << body;
    return p;
  }
  // A valid file of 15 levels with `broken` in place of level 3's text.
  std::string levels_with(const std::string& third) {
    std::string good =
        R"({"time": 60, "start": {"pos": [0, 0], "heading": 0}, "bay": {"pos": [0, 20], "heading": 0, "size": [3, 5]}, "props": []})";
    std::string s = R"({"levels": [)";
    for (int i = 0; i < 15; ++i) s += (i ? "," : "") + (i == 2 ? third : good);
    return s + "]}";
  }
};

TEST_F(BrokenContent, EachFaultIsNamedWithFileAndItem) {
  struct Row {
    const char* what;
    std::string body;
    std::string message;  // expected within the error text
  };
  const std::string bay = R"("bay": {"pos": [0, 20], "heading": 0, "size": [3, 5]})";
  const std::string start = R"("start": {"pos": [0, 0], "heading": 0})";
  std::vector<Row> rows = {
      {"not JSON, the line is named",
       "{\n\"levels\": [\n  {\"time\": 60,,}\n]}",
       "levels/bus.json: line 3: not valid JSON"},
      {"too few levels", R"({"levels": []})", "levels/bus.json: levels: expected 15 levels, found 0"},
      {"missing bay",
       levels_with(R"({"time": 60, )" + start + R"(, "props": []})"),
       "levels/bus.json: level 3: missing 'bay'"},
      {"bay size not positive",
       levels_with(R"({"time": 60, )" + start +
                   R"(, "bay": {"pos": [0, 1], "heading": 0, "size": [3, -1]}, "props": []})"),
       "level 3: bay.size: expected two positive numbers"},
      {"negative time",
       levels_with(R"({"time": -5, )" + start + ", " + bay + R"(, "props": []})"),
       "level 3: time: the time limit must be positive"},
      {"position of one number",
       levels_with(R"({"time": 60, "start": {"pos": [1], "heading": 0}, )" + bay + R"(, "props": []})"),
       "level 3: start.pos: expected 2 numbers"},
      {"unknown prop",
       levels_with(R"({"time": 60, )" + start + ", " + bay + R"(, "props": [{"kind": "piano", "pos": [1, 1]}]})"),
       "level 3: prop 1: kind: unknown prop kind 'piano'"},
      {"misspelt key",
       levels_with(R"({"time": 60, "start": {"pos": [0, 0], "heding": 90}, )" + bay + R"(, "props": []})"),
       "level 3: start: unknown key 'heding'"},
      {"heading as text",
       levels_with(R"({"time": 60, "start": {"pos": [0, 0], "heading": "north"}, )" + bay + R"(, "props": []})"),
       "level 3: start.heading: expected a number"},
      // Beyond double range the JSON library itself refuses the number.
      {"number beyond double range",
       "{\n\"levels\": [\n  {\"time\": 1e400}\n]}",
       "levels/bus.json: line 3: number out of range"},
      {"number beyond float range",
       levels_with(R"({"time": 1e39, )" + start + ", " + bay + R"(, "props": []})"),
       "level 3: time: expected a finite number"},
      {"position beyond float range",
       levels_with(R"({"time": 60, "start": {"pos": [0, -1e300], "heading": 0}, )" + bay + R"(, "props": []})"),
       "level 3: start.pos: expected 2 numbers"},
  };
  for (const auto& r : rows) {
    auto file = write("levels/bus.json", r.body);
    try {
      c::load_levels(file);
      ADD_FAILURE() << r.what << ": loaded without an error";
    } catch (const c::ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << r.what << ": got \"" << e.what() << "\"";
    }
  }
}

TEST_F(BrokenContent, MissingFilesAndShortPaintListsAreReported) {
  // Nothing there at all.
  try {
    c::load_content(dir);
    ADD_FAILURE() << "loaded an empty folder";
  } catch (const c::ContentError& e) {
    EXPECT_STREQ(e.what(), "environments.json: cannot be opened");
  }
  // The real environments, and a vehicle file whose jeep has two colours.
  std::filesystem::copy_file(std::filesystem::path(PARKING_CONTENT_DIR) / "environments.json",
                             dir / "environments.json");
  std::string veh = R"({"vehicles": [)";
  auto one = [](const char* key, const char* extra) {
    return std::string(R"({"key": ")") + key +
           R"(", "name": "x", "width": 1, "length": 2, "height": 1, "body": [1, 0, 0], "trim": [0, 0, 0], "camera": {"distance": 7, "height": 4})" +
           extra + "}";
  };
  std::string paints = R"(, "paints": [)";
  for (int i = 0; i < 6; ++i)
    paints += std::string(i ? "," : "") + R"({"name": "p", "pattern": "band", "base": [1, 1, 1], "accent": [0, 0, 0]})";
  paints += "]";
  veh += one("autorickshaw", paints.c_str()) + "," + one("jeep", R"(, "colors": [[1, 0, 0], [0, 1, 0]])") + "," +
         one("bus", paints.c_str()) + "]}";
  write("vehicles.json", veh);
  try {
    c::load_content(dir);
    ADD_FAILURE() << "loaded a jeep with two colours";
  } catch (const c::ContentError& e) {
    EXPECT_STREQ(e.what(), "vehicles.json: vehicle 2: expected at least 6 colors, found 2");
  }
}

// The tunings file: each fault names the file, the vehicle and the field.
TEST_F(BrokenContent, TuningFaultsNameTheVehicleAndTheField) {
  const std::filesystem::path real(PARKING_CONTENT_DIR);
  for (const char* f : {"environments.json", "vehicles.json"}) std::filesystem::copy_file(real / f, dir / f);
  for (const char* f : {"autorickshaw.json", "jeep.json", "bus.json"})
    std::filesystem::copy_file(real / "levels" / f, dir / "levels" / f);
  struct Row {
    const char* jeep;  // the jeep's tuning
    const char* message;  // expected within the error text
  };
  // The least a tuning gives: its wheels (everything else has a default).
  const std::string wheel = R"({"position": [0, 0, 1], "radius": 0.3, "width": 0.2})";
  const std::string least = R"({"wheels": [)" + wheel + "]";
  const Row rows[] = {
      {R"(, "mass": -1})", "vehicle_tunings.json: tunings.jeep.mass: must be positive"},
      {R"(, "mas": 1200})", "vehicle_tunings.json: tunings.jeep: unknown key 'mas'"},
      {R"(, "torque_curve": [[3000, 100], [2000, 120]]})", "torque_curve: point 2: rpm must rise"},
      {R"(, "gear_ratios": [3, 0]})", "tunings.jeep.gear_ratios: ratios must be positive"},
      {R"(, "expect": {"top_speed": [70, 90]}})", "tunings.jeep.expect: unknown key 'top_speed'"},
      {R"(, "expect": {"to_30_kmh_s": [3, 2]}})", "tunings.jeep.expect.to_30_kmh_s: expected [low, high]"},
      {R"(, "expect": {"to_30_kmh_s": [2, 3]}})", "tunings.jeep.expect: missing 'top_speed_kmh'"},
  };
  for (const Row& r : rows) {
    write("vehicle_tunings.json",
          R"({"tunings": {"autorickshaw": )" + least + R"(}, "bus": )" + least + R"(}, "jeep": )" + least + r.jeep +
              "}}");
    try {
      c::load_content(dir);
      ADD_FAILURE() << r.jeep << ": loaded without an error";
    } catch (const c::ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << r.jeep << ": got \"" << e.what() << "\"";
    }
  }
  // No wheels at all: a tuning that cannot drive.
  write("vehicle_tunings.json",
        R"({"tunings": {"autorickshaw": )" + least + R"(}, "bus": )" + least + R"(}, "jeep": {"wheels": []}}})");
  try {
    c::load_content(dir);
    ADD_FAILURE() << "loaded a jeep without wheels";
  } catch (const c::ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("tunings.jeep.wheels: a vehicle needs wheels"), std::string::npos) << e.what();
  }
  // A tuning that gives only its wheels keeps the kit's defaults otherwise.
  write("vehicle_tunings.json",
        R"({"tunings": {"autorickshaw": )" + least + R"(}, "bus": )" + least + R"(}, "jeep": )" + least +
            R"(, "mass": 1234}}})");
  const auto loaded = c::load_content(dir);
  EXPECT_FLOAT_EQ(loaded.vehicles[1].tuning.mass, 1234.0f);
  EXPECT_FLOAT_EQ(loaded.vehicles[0].tuning.mass, kit::VehicleSettings{}.mass);
}

// The store's offer on a paint: a price of whole, non-negative cash and four ratings.
TEST_F(BrokenContent, ABadOfferOnAPaintIsReported) {
  for (const char* f : {"environments.json", "vehicle_tunings.json"})
    std::filesystem::copy_file(std::filesystem::path(PARKING_CONTENT_DIR) / f, dir / f);
  auto vehicles = [](const std::string& offer) {
    auto one = [](const char* key, const std::string& extra) {
      return std::string(R"({"key": ")") + key +
             R"(", "name": "x", "width": 1, "length": 2, "height": 1, "body": [1, 0, 0], "trim": [0, 0, 0], "camera": {"distance": 7, "height": 4})" +
             extra + "}";
    };
    std::string paints = R"(, "paints": [)";
    for (int i = 0; i < 6; ++i)
      paints += std::string(i ? "," : "") +
                R"({"name": "p", "pattern": "band", "base": [1, 1, 1], "accent": [0, 0, 0])" +
                (i == 2 ? offer : std::string()) + "}";
    paints += "]";
    std::string colours = R"(, "colors": [)";
    for (int i = 0; i < 6; ++i) colours += std::string(i ? "," : "") + R"({"name": "c", "color": [1, 0, 0]})";
    colours += "]";
    return R"({"vehicles": [)" + one("autorickshaw", paints) + "," + one("jeep", colours) + "," + one("bus", paints) +
           "]}";
  };
  struct Row {
    const char* offer;
    const char* message;
  };
  const Row rows[] = {
      {R"(, "price": -5)", "vehicles.json: vehicle 1: paint 3: price: expected a whole number from 0 to 2147483647"},
      {R"(, "price": 1.5)", "vehicles.json: vehicle 1: paint 3: price: expected a whole number from 0 to 2147483647"},
      {R"(, "price": 3000000000)",
       "vehicles.json: vehicle 1: paint 3: price: expected a whole number from 0 to 2147483647"},
      {R"(, "ratings": [1, 2, 3])", "vehicles.json: vehicle 1: paint 3: ratings: expected 4 numbers"},
      {R"(, "cost": 5)", "vehicles.json: vehicle 1: paint 3: unknown key 'cost'"},
  };
  for (const Row& r : rows) {
    write("vehicles.json", vehicles(r.offer));
    try {
      c::load_content(dir);
      ADD_FAILURE() << r.offer << ": loaded without an error";
    } catch (const c::ContentError& e) {
      EXPECT_STREQ(e.what(), r.message) << r.offer;
    }
  }
  // A good offer is read; a paint without one costs 0 and rates 0.
  std::filesystem::copy(std::filesystem::path(PARKING_CONTENT_DIR) / "levels",
                        dir / "levels",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  write("vehicles.json", vehicles(R"(, "price": 700, "ratings": [1, 2, 3, 4])"));
  const c::GameContent loaded = c::load_content(dir);
  ASSERT_EQ(loaded.vehicles[0].offers.size(), 6u);
  EXPECT_EQ(loaded.vehicles[0].offers[2].price, 700);
  EXPECT_EQ(loaded.vehicles[0].offers[2].ratings[3], 4.0f);
  EXPECT_EQ(loaded.vehicles[0].offers[1].price, 0);
  EXPECT_EQ(loaded.vehicles[1].paint_name(0), "c");
}

// The follow camera's framing of a vehicle: distance and height, and the
// optional pivot and look point; a bad value names the vehicle and the key.
TEST_F(BrokenContent, ACameraFramingIsReadAndABadOneReported) {
  const std::filesystem::path real(PARKING_CONTENT_DIR);
  std::filesystem::copy(
      real, dir, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  std::ifstream in(real / "vehicles.json");
  const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The bus (vehicle 3) with another camera block.
  auto bus_camera = [&](const std::string& block) {
    const std::size_t bus = original.find("\"key\": \"bus\"");
    const std::size_t from = original.find("\"camera\"", bus);
    const std::size_t to = original.find('}', from);
    return original.substr(0, from) + "\"camera\": " + block + original.substr(to + 1);
  };
  struct Row {
    const char* block;
    const char* message;
  };
  const Row rows[] = {
      {R"({"distance": 9, "height": 3.5, "pivot": [0, 3]})",
       "vehicles.json: vehicle 3: camera.pivot: expected 3 numbers"},
      {R"({"distance": 9, "height": 3.5, "look_ahead": "far"})",
       "vehicles.json: vehicle 3: camera.look_ahead: expected a number"},
      {R"({"distance": 9, "height": 3.5, "tilt": 5})", "vehicles.json: vehicle 3: camera: unknown key 'tilt'"},
      {R"({"distance": 0, "height": 3.5})", "vehicles.json: vehicle 3: camera.distance: must be positive"},
  };
  for (const Row& r : rows) {
    write("vehicles.json", bus_camera(r.block));
    try {
      c::load_content(dir);
      ADD_FAILURE() << r.block << ": loaded without an error";
    } catch (const c::ContentError& e) {
      EXPECT_STREQ(e.what(), r.message) << r.block;
    }
  }
  write("vehicles.json", bus_camera(R"({"distance": 9, "height": 3.5, "pivot": [0.5, 3, -5], "look_ahead": 6})"));
  const c::GameContent loaded = c::load_content(dir);
  const c::VehicleSpec& bus = loaded.vehicles[2];
  EXPECT_EQ(bus.camera_distance, 9.0f);
  EXPECT_EQ(bus.camera_height, 3.5f);
  EXPECT_EQ(bus.camera_pivot, eng::vec3(0.5f, 3.0f, -5.0f));
  EXPECT_EQ(bus.camera_look_ahead, 6.0f);
  EXPECT_EQ(bus.camera_look_height, 1.2f);  // not given: just above the vehicle
  // Without a pivot or a look point, the framing is measured from the vehicle's origin.
  EXPECT_EQ(loaded.vehicles[1].camera_pivot, eng::vec3(0.0f));
  EXPECT_EQ(loaded.vehicles[1].camera_look_ahead, 0.0f);
}
