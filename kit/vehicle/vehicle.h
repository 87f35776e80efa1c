#pragma once
// Vehicle: the vehicle physics component. It drives a player vehicle on the
// physics world's raycast vehicle (eng::PhysicsVehicle, made by
// PhysicsWorld::create_vehicle) and sits on the vehicle node (or below it);
// the nearest Rigidbody on its node or above is the chassis, whose colliders
// (the body shell, tagged "Player") are the vehicle's shape. At start the
// chassis takes settings.mass and stops sleeping. Wheels are rays with
// springs (settings.wheels). A world without vehicles (the null backend)
// leaves it parked, with one line in the diagnostic log naming it.
//
// Driving model (per physics step):
//   - engine: torque from the curve at the revs the wheels give in the
//     current gear; automatic gears shift up and down by revs (a gear-change
//     one-shot plays at each shift); boost multiplies the torque while its
//     reserve lasts
//   - brake slows the vehicle; held at standstill it selects reverse, and
//     the accelerator brakes while reversing, selecting forward at standstill
//   - handbrake brakes and loosens the grip of the handbrake wheels
//   - rolling resistance and air drag act at all times; with the accelerator
//     up, the engine brakes through the gear it is in
//   - steering follows the input at a limited rate, within a limit that
//     narrows with speed
// Inputs: keys (arrows and WASD, space handbrake, left shift boost) and a
// gamepad always; the handset tilt when steer_by_tilt is on, else the left
// and right of the on-screen controls; the on-screen accelerate, brake,
// handbrake and boost whenever controls are connected.
//
// Hooks the game relies on:
//   - crash report, at each collision begin, in order: no contact points or
//     a relative speed not above kMinimumCrashSpeed: nothing; no crash
//     sounds: nothing; the first contact's vehicle-side collider on the
//     direct parent of this component's node: nothing; the other object
//     (Collision::node) tagged "Props": "Crashed" with kCrashDamage to the
//     object named "UIManager" (none: stop here) and one vibration; then one
//     crash sound, picked by the seeded generator, as a one-shot at the vehicle
//   - engine and skid sounds exist only if music_on said yes at start
//   - steer_by_tilt (read continuously) and find_controls (read at start)
//   - the StartEngine operation, with its one-shot under the same music rule
#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "kit/hooks.h"
#include "kit/vehicle/vehicle_settings.h"

namespace eng {
class Rigidbody;
class PhysicsVehicle;
struct PhysicsVehicleSettings;
}  // namespace eng

namespace kit {

class DrivingControls;

// What the driver asks for in one step, from every input source together.
struct DriverInput {
  float throttle = 0;  // 0..1
  float brake = 0;  // 0..1
  float steer = 0;  // -1 left .. 1 right
  bool handbrake = false;
  bool boost = false;
};

class Vehicle : public eng::Component {
 public:
  static constexpr int kMinimumCrashSpeed = 5;  // units/s; only a faster collision counts
  static constexpr std::int32_t kCrashDamage = 35;  // sent with "Crashed"
  static constexpr float kSoundMinDistance = 5.0f;  // of every positional sound of the vehicle

  explicit Vehicle(VehicleSettings tuning = {});
  ~Vehicle() override;

  VehicleSettings settings;

  // --- scene content
  std::vector<eng::ClipRef> crash_sounds;  // one plays per counted crash; empty turns crash handling off
  eng::ClipRef engine_clip, skid_clip, engine_start_clip, gear_change_clip;
  std::vector<eng::Node*> wheel_nodes;  // optional visuals, posed each frame (index as settings.wheels)
  std::uint32_t crash_seed = 7321;  // seeds the crash-sound choice (repeatable)
  Decision music_on;  // engine sounds follow it; unset, music is on

  // --- the two steering settings
  bool steer_by_tilt = false;  // off when created; read every step
  bool find_controls = true;  // on when created; read only when the vehicle starts
  bool start_engine_at_start = true;  // the scene may leave the engine off until StartEngine

  // --- operations
  void StartEngine();  // the vehicle becomes controllable
  void StopEngine();  // held by its brakes, no longer controllable
  std::span<const eng::Operation> operations() const override;

  // --- state (for the camera, the interface and tests)
  bool engine_running() const { return engine_running_; }
  float forward_speed() const { return forward_speed_; }  // m/s along the vehicle's +Z
  float rpm() const { return rpm_; }
  int gear() const { return reversing_ ? -1 : gear_; }  // -1 reverse, 1.. forward
  float steering_degrees() const { return steering_deg_; }  // + right
  float wheel_slip() const { return slip_; }  // 0 grip .. 1 sliding
  float boost_reserve() const { return boost_reserve_; }
  const DriverInput& last_input() const { return input_; }
  DrivingControls* controls() const { return controls_; }
  eng::AudioSource* engine_sound() const { return engine_sound_; }
  eng::AudioSource* skid_sound() const { return skid_sound_; }
  eng::Rigidbody* body() const { return body_; }
  bool has_vehicle() const { return vehicle_ != nullptr; }

  void on_start() override;
  void on_disable() override;
  void on_physics_step() override;
  void on_update() override;
  void on_collision_begin(const eng::Collision& collision) override;
  void on_destroy() override;

 private:
  void ensure_vehicle();
  void drop_vehicle();
  DriverInput gather_input() const;
  void drive(const DriverInput& in, float dt);
  eng::AudioSource* make_loop(const char* name, const eng::ClipRef& clip);
  void play_one_shot(const eng::ClipRef& clip, float volume);

  eng::Rigidbody* body_ = nullptr;
  DrivingControls* controls_ = nullptr;
  eng::AudioSource* engine_sound_ = nullptr;
  eng::AudioSource* skid_sound_ = nullptr;
  std::unique_ptr<eng::PhysicsVehicle> vehicle_;
  bool told_no_vehicles_ = false;  // the one log line for a world without vehicles
  std::mt19937 rng_;

  bool engine_running_ = false;
  bool reversing_ = false;
  int gear_ = 1;
  float shift_timer_ = 0;
  float rpm_ = 0;
  float forward_speed_ = 0;
  float steering_deg_ = 0;
  float slip_ = 0;
  float boost_reserve_ = 0;
  DriverInput input_;
};

}  // namespace kit
