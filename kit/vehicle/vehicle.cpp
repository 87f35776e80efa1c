#include "kit/vehicle/vehicle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/core/warn.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/store/settings_store.h"
#include "kit/vehicle/driver_keys.h"
#include "kit/vehicle/driving_controls.h"

namespace kit {

namespace {

constexpr float kStandstill = 0.2f;  // m/s: below this, brake selects reverse and accelerator forward
constexpr float kRadPerDeg = std::numbers::pi_v<float> / 180.0f;
constexpr float kGravity = 9.81f;  // m/s^2, for the weight on the tyres

float approach(float from, float to, float step) {
  if (from < to) return std::min(from + step, to);
  return std::max(from - step, to);
}

}  // namespace

Vehicle::Vehicle(VehicleSettings tuning) : settings(std::move(tuning)) {}
Vehicle::~Vehicle() { drop_vehicle(); }

std::span<const eng::Operation> Vehicle::operations() const {
  static const eng::Operation ops[] = {
      eng::op<&Vehicle::StartEngine>("StartEngine"),
      eng::op<&Vehicle::StopEngine>("StopEngine"),
  };
  return ops;
}

// ---------------------------------------------------------------- start

void Vehicle::on_start() {
  rng_.seed(crash_seed);
  boost_reserve_ = settings.boost_seconds;
  body_ = node().get_in_parents<eng::Rigidbody>();
  if (body_) {
    body_->set_mass(settings.mass);
    body_->set_can_sleep(false);
  }
  // The on-screen controls are looked up once, here; a later change of
  // find_controls does not connect or disconnect them.
  if (find_controls) {
    auto all = runtime().find_all<DrivingControls>();
    controls_ = all.empty() ? nullptr : all.front();
  }
  // Engine and skid sounds exist for this drive only if music was on now.
  if (decide(music_on, runtime(), true)) {
    engine_sound_ = make_loop("Engine Sound", engine_clip);
    skid_sound_ = make_loop("Skid Sound", skid_clip);
  }
  ensure_vehicle();
  if (start_engine_at_start) StartEngine();
}

eng::AudioSource* Vehicle::make_loop(const char* name, const eng::ClipRef& clip) {
  eng::Node& n = node().add_child(name);
  auto& src = n.add<eng::AudioSource>();
  src.clip = clip;
  src.spatial = true;
  src.min_distance = kSoundMinDistance;
  src.volume = 0.0f;
  src.loop = true;
  src.play_on_enable = true;  // resumes when the vehicle is shown again
  src.play();
  return &src;
}

void Vehicle::play_one_shot(const eng::ClipRef& clip, float volume) {
  if (!clip) return;
  runtime().audio().play_at(runtime(), clip, node().position(), volume, kSoundMinDistance);
}

void Vehicle::StartEngine() {
  engine_running_ = true;
  if (decide(music_on, runtime(), true)) play_one_shot(engine_start_clip, 1.0f);
}

void Vehicle::StopEngine() { engine_running_ = false; }

// ---------------------------------------------------------------- the raycast vehicle

namespace {

eng::PhysicsVehicleSettings physics_settings(const VehicleSettings& s) {
  eng::PhysicsVehicleSettings p;
  p.suspension_rest_length = s.suspension_rest_length;
  p.max_suspension_travel = s.max_suspension_travel;
  p.suspension_stiffness = s.suspension_stiffness;
  p.damping_compression = s.damping_compression;
  p.damping_relaxation = s.damping_relaxation;
  p.max_suspension_force = s.max_suspension_force();
  p.friction_slip = s.friction_slip;
  p.roll_influence = s.roll_influence;
  for (const WheelSettings& w : s.wheels) p.wheels.push_back({w.position, w.radius, w.steered});
  return p;
}

}  // namespace

// Asked for again whenever the one it has stopped acting (its chassis left
// the world, or lost its colliders); a chassis not simulated yet gets none.
void Vehicle::ensure_vehicle() {
  eng::Runtime* rt = node().runtime();
  eng::PhysicsWorld* w = rt ? rt->physics() : nullptr;
  if (!w || !body_) return;
  if (vehicle_ && vehicle_->valid()) return;
  drop_vehicle();
  if (!w->supports_vehicles()) {
    if (!told_no_vehicles_) eng::warn(*this, "the physics world has no vehicles; this vehicle stays parked");
    told_no_vehicles_ = true;
    return;
  }
  vehicle_ = w->create_vehicle(*body_, physics_settings(settings));
}

void Vehicle::drop_vehicle() { vehicle_.reset(); }

// The raycast vehicle leaves the world while the component is disabled and
// is rebuilt at the first step after it is enabled again.
void Vehicle::on_disable() { drop_vehicle(); }

void Vehicle::on_destroy() { drop_vehicle(); }

// ---------------------------------------------------------------- driving

DriverInput Vehicle::gather_input() const {
  const eng::InputState& in = runtime().input();
  DriverInput d;
  auto key = [&](const DriverBinding& b) {
    for (int k : b.keys)
      if (k != 0 && in.held(k)) return true;
    return false;
  };
  float steer = 0;
  if (key(driver::kAccelerate)) d.throttle = 1;
  if (key(driver::kBrake)) d.brake = 1;
  if (key(driver::kSteerRight)) steer += 1;
  if (key(driver::kSteerLeft)) steer -= 1;
  if (key(driver::kHandbrake)) d.handbrake = true;
  if (key(driver::kBoost)) d.boost = true;
  const eng::GamepadState& pad = in.gamepad();
  if (pad.connected) {
    d.throttle = std::max(d.throttle, std::clamp(pad.right_trigger, 0.0f, 1.0f));
    d.brake = std::max(d.brake, std::clamp(pad.left_trigger, 0.0f, 1.0f));
    const float x = pad.left_stick.x;
    if (std::fabs(x) > 0.12f) steer += x;
    if (pad.buttons.count(kPadHandbrake)) d.handbrake = true;
    if (pad.buttons.count(kPadBoost)) d.boost = true;
  }
  if (steer_by_tilt) {
    steer += in.tilt().x * settings.tilt_sensitivity;
  } else if (controls_) {
    steer += controls_->steer();
  }
  if (controls_) {
    d.throttle = std::max(d.throttle, controls_->throttle());
    d.brake = std::max(d.brake, controls_->brake());
    d.handbrake = d.handbrake || controls_->handbrake_held();
    d.boost = d.boost || controls_->boost_held();
  }
  d.steer = std::clamp(steer, -1.0f, 1.0f);
  return d;
}

void Vehicle::on_physics_step() {
  ensure_vehicle();
  if (!vehicle_) return;
  const float dt = runtime().fixed_delta();
  input_ = engine_running_ ? gather_input() : DriverInput{};
  drive(input_, dt);
}

void Vehicle::drive(const DriverInput& in, float dt) {
  const VehicleSettings& s = settings;
  eng::PhysicsVehicle& pv = *vehicle_;
  forward_speed_ = pv.forward_speed();
  const float v = forward_speed_;
  const int wheels = pv.wheel_count();

  // Direction: brake at standstill selects reverse, the accelerator forward.
  if (!reversing_ && in.brake > 0 && in.throttle <= 0 && v <= kStandstill) {
    reversing_ = true;
    gear_ = 1;  // forward again starts in first
  }
  if (reversing_ && in.throttle > 0 && in.brake <= 0 && v >= -kStandstill) reversing_ = false;
  float pull = reversing_ ? in.brake : in.throttle;  // engine demand 0..1
  float brake = reversing_ ? in.throttle : in.brake;  // brake demand 0..1
  if (!engine_running_) {  // parked: held by the brakes
    pull = 0;
    brake = 1;
  }

  // Revs from the driven wheels in the current gear.
  int driven = 0;
  float radius = 0;
  for (const WheelSettings& w : s.wheels)
    if (w.driven) ++driven, radius += w.radius;
  radius = driven ? radius / static_cast<float>(driven) : 0.35f;
  if (!reversing_) gear_ = std::clamp(gear_, 1, std::max<int>(1, static_cast<int>(s.gear_ratios.size())));
  const float ratio = reversing_ ? s.reverse_ratio
                                 : (s.gear_ratios.empty() ? 1.0f : s.gear_ratios[static_cast<std::size_t>(gear_ - 1)]);
  const float wheel_rpm = std::fabs(v) / radius * 60.0f / (2.0f * std::numbers::pi_v<float>);
  const float geared_rpm = wheel_rpm * ratio * s.final_drive;
  // The clutch lets the engine rev above the wheels when pulling from low speed.
  const float free_rpm = s.idle_rpm + pull * 0.45f * (s.redline_rpm - s.idle_rpm);
  const float target_rpm = std::clamp(std::max(geared_rpm, free_rpm), s.idle_rpm, s.redline_rpm);
  rpm_ = rpm_ <= 0 ? s.idle_rpm : approach(rpm_, target_rpm, 9000.0f * dt);

  // Automatic gears, by the revs the wheels give.
  if (shift_timer_ > 0) shift_timer_ -= dt;
  if (!reversing_ && shift_timer_ <= 0) {
    const int top = static_cast<int>(s.gear_ratios.size());
    int next = gear_;
    if (geared_rpm > s.shift_up_rpm && gear_ < top && pull > 0) next = gear_ + 1;
    else if (geared_rpm < s.shift_down_rpm && gear_ > 1) next = gear_ - 1;
    if (next != gear_) {
      gear_ = next;
      shift_timer_ = s.shift_time;
      play_one_shot(gear_change_clip, 0.7f);  // follows neither "Music" nor "Sound"
    }
  }

  // Boost: a reserve of seconds that drains while used and refills slowly.
  bool boosting = false;
  if (in.boost && pull > 0 && s.boost_factor > 1.0f && boost_reserve_ > 0) {
    boosting = true;
    boost_reserve_ = std::max(0.0f, boost_reserve_ - dt);
  } else {
    boost_reserve_ = std::min(s.boost_seconds, boost_reserve_ + s.boost_recharge * dt);
  }

  // Engine force at the driven wheels.
  float force = 0;
  const bool over_speed = reversing_ ? v < -s.max_reverse_speed : v > s.max_speed;
  if (pull > 0 && shift_timer_ <= 0 && !over_speed && rpm_ < s.redline_rpm && driven > 0) {
    force = torque_at(s, rpm_) * ratio * s.final_drive / radius * pull * (boosting ? s.boost_factor : 1.0f);
    force /= static_cast<float>(driven);
    if (reversing_) force = -force;
  }

  // Brakes as impulses per step: the wanted deceleration of the whole mass,
  // shared by the wheels that brake.
  const float mass = s.mass;
  const float per_wheel = mass * dt / static_cast<float>(std::max(wheels, 1));
  int hb_wheels = 0;
  for (const WheelSettings& w : s.wheels) hb_wheels += w.handbrake ? 1 : 0;

  // Steering: rate-limited towards a limit that narrows with speed.
  const float fade = std::clamp(std::fabs(v) / std::max(s.steer_fade_speed, 0.1f), 0.0f, 1.0f);
  const float limit = s.max_steer_degrees + (s.high_speed_steer_degrees - s.max_steer_degrees) * fade;
  steering_deg_ = approach(steering_deg_, in.steer * limit, s.steer_rate_degrees * dt);
  steering_deg_ = std::clamp(steering_deg_, -limit, limit);

  // What slows the vehicle besides its brakes, in newtons against the
  // motion: the tyres and the air always, the engine while it is in gear
  // with the accelerator up (the clutch is open while a gear changes).
  const float resistance = s.rolling_resistance * mass * kGravity + s.air_drag * v * v;
  float engine_braking = 0;
  if (engine_running_ && pull <= 0 && shift_timer_ <= 0 && driven > 0) {
    const float revs = std::clamp(geared_rpm, s.idle_rpm, s.redline_rpm);
    engine_braking = s.engine_braking_torque * revs / s.redline_rpm * ratio * s.final_drive / radius;
  }

  for (int i = 0; i < wheels; ++i) {
    const WheelSettings& ws = s.wheels[static_cast<std::size_t>(i)];
    float b = brake * s.brake_deceleration * per_wheel;
    float engine = ws.driven ? force : 0.0f;
    float grip = s.friction_slip;
    if (in.handbrake && ws.handbrake && hb_wheels > 0) {
      b = std::max(b, s.handbrake_deceleration * mass * dt / static_cast<float>(hb_wheels));
      grip = s.handbrake_friction_slip;
      engine = 0.0f;
    }
    // A pulling wheel loses its share of the drag from its pull; any drag
    // left over, and the whole share of a wheel that does not pull, brakes it
    // (a brake is an impulse per step: it also holds a vehicle at rest).
    float drag = resistance / static_cast<float>(std::max(wheels, 1));
    if (ws.driven) drag += engine_braking / static_cast<float>(driven);
    if (engine != 0.0f) {
      const float net = std::fabs(engine) - drag;
      engine = net > 0 ? std::copysign(net, engine) : 0.0f;
      drag = std::max(-net, 0.0f);
    }
    b += drag * dt;
    pv.set_engine_force(i, engine);
    pv.set_friction_slip(i, grip);
    pv.set_brake(i, b);
    pv.set_steering(i, ws.steered ? steering_deg_ * kRadPerDeg : 0.0f);  // positive turns right
  }

  // Slip for the skid sound: lost grip of the tyres, or sliding sideways.
  float grip = 1.0f;
  for (int i = 0; i < wheels; ++i) grip = std::min(grip, pv.wheel_grip(i));
  const float side = std::fabs(pv.sideways_speed());
  const float sideways = std::clamp((side - 1.0f) / 6.0f, 0.0f, 1.0f);
  slip_ = std::clamp(std::max(1.0f - grip, sideways), 0.0f, 1.0f);
}

void Vehicle::on_update() {
  if (vehicle_) {
    // Wheels hang at their suspension's length below their mounts, turned by
    // the steering and rolled by their spin. Wheel nodes below the vehicle
    // node get local poses (no matrix inverse); others world poses.
    const int count = std::min(static_cast<int>(wheel_nodes.size()), vehicle_->wheel_count());
    for (int i = 0; i < count; ++i) {
      eng::Node* wn = wheel_nodes[static_cast<std::size_t>(i)];
      if (!wn) continue;
      const float steer = settings.wheels[static_cast<std::size_t>(i)].steered ? steering_deg_ : 0.0f;
      const eng::quat turn = glm::angleAxis(glm::radians(steer), eng::vec3(0, 1, 0)) *
                             glm::angleAxis(vehicle_->wheel_rotation(i), eng::vec3(1, 0, 0));
      const eng::vec3 local = vehicle_->wheel_hub(i);
      if (wn->parent() == &node()) {
        wn->set_local_position(local);
        wn->set_local_rotation(turn);
      } else {
        wn->set_position(node().position() + node().rotation() * local);
        wn->set_rotation(node().rotation() * turn);
      }
    }
  }
  // Sounds follow the revs and the slip; absent sounds are left out.
  const float revs =
      std::clamp((rpm_ - settings.idle_rpm) / std::max(settings.redline_rpm - settings.idle_rpm, 1.0f), 0.0f, 1.0f);
  if (engine_sound_) {
    engine_sound_->volume =
        engine_running_ ? 0.35f + 0.45f * revs + 0.2f * std::max(input_.throttle, input_.brake) : 0.0f;
    engine_sound_->pitch = 0.6f + 1.4f * revs;
  }
  if (skid_sound_) {
    const float on_ground = std::fabs(forward_speed_) > 1.0f ? 1.0f : 0.0f;
    skid_sound_->volume = std::clamp((slip_ - 0.15f) * 1.6f, 0.0f, 1.0f) * on_ground;
    skid_sound_->pitch = 0.9f + 0.3f * slip_;
  }
}

// ---------------------------------------------------------------- the crash report

void Vehicle::on_collision_begin(const eng::Collision& c) {
  if (c.contacts.empty()) return;
  if (!(glm::length(c.relative_velocity) > static_cast<float>(kMinimumCrashSpeed))) return;
  if (crash_sounds.empty()) return;
  const eng::Collider* mine = c.contacts.front().this_collider;
  if (mine && node().parent() && &mine->node() == node().parent()) return;
  if (c.node && c.node->tag() == "Props") {
    eng::Node* ui = runtime().find("UIManager");
    if (!ui) return;
    runtime().send(*ui, "Crashed", eng::Arg(kCrashDamage), eng::Receiver::Required);
    runtime().device().vibrate();
  }
  // Uniform over 0..count-1 without the library's distribution, so the
  // choice is the same on every standard library.
  const auto n = static_cast<std::uint64_t>(crash_sounds.size());
  const std::size_t pick = static_cast<std::size_t>((static_cast<std::uint64_t>(rng_()) * n) >> 32);
  play_one_shot(crash_sounds[pick], 1.0f);
}

}  // namespace kit
