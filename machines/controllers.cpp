/*
 * Lets the player work construction machines with keys and on-screen sliders. On each update a
 * controller describes its commands as a table of rows, each tying a key, a slider band or both to
 * a part, an axis, a direction, the range it may move in and the limit at which it is caught, and
 * passes the table to run. The tables are rebuilt every frame, so they pick up the current field
 * values; whatever must last between frames, such as a latch, lives in a member. Named operations
 * switch between the machine scenes and the selector.
 */
#include "machines/controllers.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/physics/rigidbody.h"
#include "state/scenes.h"

namespace machines {

namespace sc = state::scenes;
using B = Band;
using A = Axis;

// ---------------------------------------------------------------- MainController

void MainController::Excavator() { runtime().load_scene(sc::kExcavator); }
void MainController::CraneControll() { runtime().load_scene(sc::kCrane); }
void MainController::BullDozerControls() { runtime().load_scene(sc::kBulldozer); }
void MainController::LifterControlls() { runtime().load_scene(sc::kLifter); }

// The table is static because the returned span only points at it and must stay valid after the
// call. The strings are separate from the method names, so renaming a method does not rename its
// operation.
std::span<const eng::Operation> MainController::operations() const {
  static const eng::Operation ops[] = {
      eng::op<&MainController::Excavator>("Excavator"),
      eng::op<&MainController::CraneControll>("CraneControll"),
      eng::op<&MainController::BullDozerControls>("BullDozerControls"),
      eng::op<&MainController::LifterControlls>("LifterControlls"),
  };
  return ops;
}

// ---------------------------------------------------------------- ExcavatorControl

void ExcavatorControl::MainMenu() { load_selector(); }

std::span<const eng::Operation> ExcavatorControl::operations() const {
  static const eng::Operation ops[] = {eng::op<&ExcavatorControl::MainMenu>("MainMenu")};
  return ops;
}

void ExcavatorControl::on_update() {
  // Each reference pairs a field's address with its name as text, so a renamed field needs its
  // string changed too.
  const PartRef base{&LoaderBase, "LoaderBase"}, front{&loaderFront, "loaderFront"}, part{&fox, "fox"};
  const SliderRef base_s{&BaseRotation, "BaseRotation"}, front_s{&FrontRotation, "FrontRotation"},
      fox_s{&FoxRotation, "FoxRotation"};
  // Angles read as 0 to 360, so an arm turned just below 0 shows up near 359, where the up row
  // catches it. An arm at 91 is outside both front rows' ranges but inside the down row's limit of
  // 89 to 92, so that row's snap is its way back. For the fox, the first row steps down to 1;
  // below that it sets IsFoxUperLimmit, which blocks it until the opposite command clears the
  // flag.
  const float s = RotationSpeed;
  // clang-format off
  const Rotation rows[] = {
      // base: no range, no limit
      {.key = key_name("right"), .slider = base_s, .band = B::Upper, .part = base, .axis = A::Z, .sign = +1, .step = s},
      {.key = key_name("left"), .slider = base_s, .band = B::Lower, .part = base, .axis = A::Z, .sign = -1, .step = s},
      // front arm: 0 < x < 90 up, caught past the seam at 359; x < 90 down, caught in 89 < x < 92
      {.key = key_name("up"), .slider = front_s, .band = B::Upper, .part = front, .axis = A::X, .sign = +1, .step = s,
       .range = Span::open(0, 90), .limit = Span::at_least(359), .snap = Snap::whole(LowerLimmitReset), .log = "bbb"},
      {.key = key_name("down"), .slider = front_s, .band = B::Lower, .part = front, .axis = A::X, .sign = -1, .step = s,
       .range = Span::below(90), .limit = Span::open(89, 92), .snap = Snap::whole(UperLimmitReset), .log = "aaa"},
      // fox: latched at each end, each latch cleared by the opposite command
      {.key = key_code(97), .slider = fox_s, .band = B::Upper, .blocked_by = &IsFoxUperLimmit,
       .clears = &IsfoxLowerLimmit, .part = part, .axis = A::X, .sign = -1, .step = s,
       .range = Span::half_open(1, 340), .limit = Span::half_open(0, 1), .latch = &IsFoxUperLimmit},
      {.key = key_code(115), .slider = fox_s, .band = B::Lower, .blocked_by = &IsfoxLowerLimmit,
       .clears = &IsFoxUperLimmit, .part = part, .axis = A::X, .sign = +1, .step = s,
       .range = Span::at_most(89), .limit = Span::half_open(358, 360), .latch = &IsfoxLowerLimmit},
  };
  // clang-format on
  run(rows);
}

// ---------------------------------------------------------------- testing

void testing::right(bool on) { IsRight = on; }
// The flag keeps its last value and feeds the row beside the key, so one call with true keeps the
// base turning until a call with false.
void testing::left(bool on) { IsLeft = on; }

// The operations bind right_int and left_int, not the bool methods above, yet are published as
// plain "right" and "left".
std::span<const eng::Operation> testing::operations() const {
  static const eng::Operation ops[] = {
      eng::op<&testing::right_int>("right"),
      eng::op<&testing::left_int>("left"),
  };
  return ops;
}

// Works out the window in which the down row catches the arm, once, so a later change to
// LocalEulerXUpward has no effect. A value of 90 gives 89 to 92, the same window the excavator has
// as fixed numbers.
void testing::on_start() {
  localUpwardPlus1 = LocalEulerXUpward + 2;
  LocalUpWardMinus1 = LocalEulerXUpward - 1;
}

void testing::on_update() {
  const PartRef base{&LoaderBase, "LoaderBase"}, front{&loaderFront, "loaderFront"};
  const float s = RotationSpeed;
  // clang-format off
  const Rotation rows[] = {
      {.key = key_name("right"), .also_when = &IsRight, .part = base, .axis = A::Z, .sign = +1, .step = s},
      {.key = key_name("left"), .also_when = &IsLeft, .part = base, .axis = A::Z, .sign = -1, .step = s},
      {.key = key_name("up"), .part = front, .axis = A::X, .sign = +1, .step = s, .range = Span::open(0, 90),
       .limit = Span::at_least(359), .snap = Snap::whole(ReasetMinVector), .log = "bbb"},
      {.key = key_name("down"), .part = front, .axis = A::X, .sign = -1, .step = s, .range = Span::below(90),
       .limit = Span::open(LocalUpWardMinus1, localUpwardPlus1), .snap = Snap::whole(ReasetMaxVector), .log = "aaa"},
  };
  // clang-format on
  if (!run(rows)) return;
  // Reached only when run succeeds. The angle is read after the rows have run, so the trace shows
  // where this frame left the arm.
  eng::Node* arm = need(front);
  if (!arm) return;
  trace("Eular X==" + number_text(angle_of(*arm, A::X)));
}

// ---------------------------------------------------------------- CrawlerCraneController

void CrawlerCraneController::MainMenu() { load_selector(); }

std::span<const eng::Operation> CrawlerCraneController::operations() const {
  static const eng::Operation ops[] = {eng::op<&CrawlerCraneController::MainMenu>("MainMenu")};
  return ops;
}

void CrawlerCraneController::on_start() {
  // Covers all the sliders that on_update reads, including the hook's, which appears in no row of
  // the table.
  prepare({{&HookSlider, "HookSlider"}, {&FrontArmSlider, "FrontArmSlider"}, {&BaseSlider, "BaseSlider"}});
}

// The base and boom are rows in a table, but the hook is handled by hand below, because its two
// commands also switch its Rigidbody between frozen and free. A failed run ends the frame before
// the hook is looked at.
void CrawlerCraneController::on_update() {
  const PartRef base{&CrawlerBase, "CrawlerBase"}, boom{&FrontArm, "FrontArm"}, hook{&Hooks, "Hooks"};
  const SliderRef base_s{&BaseSlider, "BaseSlider"}, boom_s{&FrontArmSlider, "FrontArmSlider"},
      hook_s{&HookSlider, "HookSlider"};
  // clang-format off
  // The boom's A key goes with the lower band, S with the upper one.
  const Rotation rows[] = {
      {.key = key_name("right"), .slider = base_s, .band = B::Upper, .part = base, .axis = A::X, .sign = -1, .step = 1},
      {.key = key_name("left"), .slider = base_s, .band = B::Lower, .part = base, .axis = A::X, .sign = +1, .step = 1},
      {.key = key_code(97), .slider = boom_s, .band = B::Lower, .part = boom, .axis = A::Y, .sign = +1, .step = 0.5f,
       .range = Span::open(30, 70), .limit = Span::at_least(70), .snap = Snap::only(A::Y, 70)},
      {.key = key_code(115), .slider = boom_s, .band = B::Upper, .part = boom, .axis = A::Y, .sign = -1, .step = 0.5f,
       .range = Span::closed(30, 70), .limit = Span::at_most(30), .snap = Snap::only(A::Y, 30)},
  };
  // clang-format on
  if (!run(rows)) return;

  // Hook, command 1 (E or the lower band): frozen and wound along its own +X
  // by the frame's game time, while its local x is 0 or more.
  bool ok = true;
  if (active(key_code(101), hook_s, B::Lower, ok)) {
    eng::Node* h = need(hook);
    if (!h) return;
    // Below 0 the command does nothing at all: it neither freezes the hook nor moves it.
    if (h->local_position().x >= 0) {
      auto* body = h->get<eng::Rigidbody>();
      // Checked before anything changes, so a hook without a body is reported and left where it
      // is.
      if (!body) return missing("Hooks (its Rigidbody)");
      // Frozen first, so the simulation does not pull against the winding. The freeze outlasts the
      // key press: in this method only command 2 lifts it.
      body->set_constraints(eng::Rigidbody::kFreezeAll);
      // Adding the frame time itself makes the speed one unit per second at any frame rate.
      h->translate_local(eng::vec3(runtime().delta_time(), 0, 0));
    }
  }
  // Only active can clear ok here; once it has, the second command is not tried this frame.
  if (!ok) return;
  // Hook, command 2 (W or the upper band): released to the simulation.
  if (active(key_code(119), hook_s, B::Upper, ok)) {
    // This runs after command 1, so if both are held in one frame the hook is wound a little and
    // still ends up released.
    eng::Node* h = need(hook);
    if (!h) return;
    auto* body = h->get<eng::Rigidbody>();
    if (!body) return missing("Hooks (its Rigidbody)");
    body->set_constraints(eng::Rigidbody::kNone);
  }
}

// ---------------------------------------------------------------- BulldozerController

void BulldozerController::MainMenu() { load_selector(); }

std::span<const eng::Operation> BulldozerController::operations() const {
  static const eng::Operation ops[] = {eng::op<&BulldozerController::MainMenu>("MainMenu")};
  return ops;
}

void BulldozerController::on_start() { prepare({{&ArmSlider, "ArmSlider"}, {&JawSlider, "JawSlider"}}); }

// Both parts work just below the 360 seam. Their upper stop is 359 because an angle that wrapped
// to 0 would leave the range and also count as at most 275 or 320, the condition for the opposite
// stop. Going down in quarter degrees, the arm reaches 275 from 275.25 and is then held at exactly
// 275.
void BulldozerController::on_update() {
  const PartRef arm{&FrontArm, "FrontArm"}, jaws{&Jaws, "Jaws"};
  const SliderRef arm_s{&ArmSlider, "ArmSlider"}, jaw_s{&JawSlider, "JawSlider"};
  // clang-format off
  const Rotation rows[] = {
      {.key = key_name("up"), .slider = arm_s, .band = B::Upper, .part = arm, .axis = A::X, .sign = -1, .step = 0.25f,
       .range = Span::closed(275, 359), .limit = Span::at_most(275), .snap = Snap::only(A::X, 275)},
      {.key = key_name("down"), .slider = arm_s, .band = B::Lower, .part = arm, .axis = A::X, .sign = +1, .step = 0.25f,
       .range = Span::closed(275, 359), .limit = Span::at_least(359), .snap = Snap::only(A::X, 359)},
      // the jaws' snap lies one degree inside the range: 321, not 320
      {.key = key_name("a"), .slider = jaw_s, .band = B::Upper, .part = jaws, .axis = A::X, .sign = -1, .step = 0.25f,
       .range = Span::closed(320, 359), .limit = Span::at_most(320), .snap = Snap::only(A::X, 321)},
      {.key = key_name("s"), .slider = jaw_s, .band = B::Lower, .part = jaws, .axis = A::X, .sign = +1, .step = 0.25f,
       .range = Span::closed(320, 359), .limit = Span::at_least(359), .snap = Snap::only(A::X, 359)},
  };
  // clang-format on
  run(rows);
}

// ---------------------------------------------------------------- LifterController

void LifterController::MainMenu() { load_selector(); }

std::span<const eng::Operation> LifterController::operations() const {
  static const eng::Operation ops[] = {eng::op<&LifterController::MainMenu>("MainMenu")};
  return ops;
}

void LifterController::on_start() { prepare({{&LiftingSlider, "LiftingSlider"}}); }

// Range and limit do not overlap here: the lift moves while its height is 0 to 1.8 and is caught
// only once it has overshot. A height of 1.83 is put back to 1.8, which is inside the range, so
// the other command can move it away again. As the snap also writes 0 to x and z, the lift must be
// placed at 0 on both, or it jumps sideways at each end.
void LifterController::on_update() {
  const PartRef lift{&lifterLift, "lifterLift"};
  const SliderRef lift_s{&LiftingSlider, "LiftingSlider"};
  // clang-format off
  // Both snaps write the whole local position.
  const Translation rows[] = {
      {.key = key_code(97), .slider = lift_s, .band = B::Upper, .part = lift, .axis = A::Y, .sign = +1,
       .range = Span::closed(0, 1.8f), .limit = Span::above(1.8f), .snap_position = {0, 1.8f, 0}},
      {.key = key_code(115), .slider = lift_s, .band = B::Lower, .part = lift, .axis = A::Y, .sign = -1,
       .range = Span::closed(0, 1.8f), .limit = Span::below(0), .snap_position = {0, 0, 0}},
  };
  // clang-format on
  run(rows);
}

// ---------------------------------------------------------------- DuperController

void DuperController::on_start() { prepare({{&LiftingSlider, "LiftingSlider"}}); }

// Going up, a quarter step from 44.75 reaches 45 and is set back to 44.9, from where lowering is
// in range. Going down, the stop at 1 keeps the steps clear of 0, below which the angle would read
// close to 360 and fall outside the range.
void DuperController::on_update() {
  const PartRef body{&DumperRotateable, "DumperRotateable"};
  const SliderRef lift_s{&LiftingSlider, "LiftingSlider"};
  // clang-format off
  // Both snaps lie inside the range: 44.9, not 45, and 1, not 0.
  const Rotation rows[] = {
      {.key = key_code(97), .slider = lift_s, .band = B::Upper, .part = body, .axis = A::X, .sign = +1, .step = 0.25f,
       .range = Span::closed(0, 45), .limit = Span::at_least(45), .snap = Snap::only(A::X, 44.9f)},
      {.key = key_code(115), .slider = lift_s, .band = B::Lower, .part = body, .axis = A::X, .sign = -1, .step = 0.25f,
       .range = Span::closed(0, 45), .limit = Span::at_most(1), .snap = Snap::only(A::X, 1)},
  };
  // clang-format on
  run(rows);
}

// ---------------------------------------------------------------- CarrierControls

void CarrierControls::on_start() {
  prepare({{&UpperInclinedSlider, "UpperInclinedSlider"}, {&LowerInclinedSlider, "LowerInclinedSlider"}});
}

void CarrierControls::on_update() {
  // One pair of commands moves five parts: the upper boom as the row's own part and four levers as
  // its followers. The lower boom moves alone.
  const PartRef upper{&UpperInclined, "UpperInclined"}, lower{&LowerInclined, "LowerInclined"};
  const PartRef lb{&LeftLeverBig, "LeftLeverBig"}, rb{&RightLeverBig, "RightLeverBig"},
      ls{&LeftLeverSmall, "LeftLeverSmall"}, rs{&RightLeverSmall, "RightLeverSmall"};
  const SliderRef upper_s{&UpperInclinedSlider, "UpperInclinedSlider"},
      lower_s{&LowerInclinedSlider, "LowerInclinedSlider"};
  // The levers turn exactly when the upper boom does, and take their end's
  // clang-format off
  // pose when it snaps. Every snap here sets all three components.
  const Follower to_a_end[] = {
      {lb, +1, 0.4f, Snap::whole({120, 0, 0})},
      {rb, +1, 0.4f, Snap::whole({120, 0, 0})},
      {ls, -1, 0.6f, Snap::whole({25, 0, 0})},
      {rs, -1, 0.6f, Snap::whole({25, 0, 0})},
  };
  // The way back: the same four levers with opposite signs and the poses of the other end. The
  // boom's 19 degrees from 70 to 89 take 76 quarter steps, which turn the big levers 76 x 0.4 =
  // 30.4, from 120 to 89.6; the snap to 90 removes the difference, so errors don't build up over
  // repeated strokes.
  const Follower to_s_end[] = {
      {lb, -1, 0.4f, Snap::whole({90, 0, 0})},
      {rb, -1, 0.4f, Snap::whole({90, 0, 0})},
      {ls, +1, 0.6f, Snap::whole({90, 0, 0})},
      {rs, +1, 0.6f, Snap::whole({90, 0, 0})},
  };
  // The range reaches 90 but the stop is at 89, so a boom that starts at 90 can still be lowered,
  // while one on its way up is held at 89.
  const Rotation rows[] = {
      {.key = key_code(97), .slider = upper_s, .band = B::Upper, .part = upper, .axis = A::X, .sign = -1,
       .step = 0.25f, .range = Span::closed(70, 90), .limit = Span::at_most(70), .snap = Snap::whole({70, 0, 0}),
       .followers = to_a_end},
      {.key = key_code(115), .slider = upper_s, .band = B::Lower, .part = upper, .axis = A::X, .sign = +1,
       .step = 0.25f, .range = Span::closed(70, 90), .limit = Span::at_least(89), .snap = Snap::whole({89, 0, 0}),
       .followers = to_s_end},
      // the lower boom has a slider and no keys
      {.slider = lower_s, .band = B::Upper, .part = lower, .axis = A::X, .sign = -1, .step = 0.25f,
       .range = Span::closed(70, 90), .limit = Span::at_most(70), .snap = Snap::whole({70, 0, 0})},
      {.slider = lower_s, .band = B::Lower, .part = lower, .axis = A::X, .sign = +1, .step = 0.25f,
       .range = Span::closed(70, 90), .limit = Span::at_least(89), .snap = Snap::whole({89, 0, 0})},
  };
  // clang-format on
  run(rows);
}

}  // namespace machines
