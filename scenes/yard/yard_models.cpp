// The machines of the yard, built from boxes and cylinders. Each model's
// moving parts are named after the controller fields that move them, and
// each part's rest orientation puts its turn axis where the real machine's
// is: the excavator and loader bases turn about their own Z, so that axis
// stands vertical; the crane's base turns about its own X, which stands
// vertical too; booms, arms, bodies and levers hinge about horizontal axes.
#include "engine/core/node.h"
#include "scenes/yard/yard.h"

namespace scenes::yard {

namespace {
using eng::vec3;
using eng::vec4;

const vec4 kYellow{0.95f, 0.70f, 0.10f, 1};
const vec4 kOrange{0.92f, 0.45f, 0.10f, 1};
const vec4 kRed{0.78f, 0.16f, 0.12f, 1};
const vec4 kGreen{0.28f, 0.55f, 0.25f, 1};
const vec4 kSteel{0.45f, 0.47f, 0.50f, 1};
const vec4 kDark{0.16f, 0.16f, 0.17f, 1};
const vec4 kGlass{0.45f, 0.65f, 0.80f, 1};
const vec4 kWood{0.62f, 0.45f, 0.25f, 1};
const vec4 kEarth{0.45f, 0.32f, 0.18f, 1};

void tracks(eng::Node& root, float gauge, vec3 size) {
  block(root, "TrackLeft", size, {-gauge, size.y * 0.5f, 0}, kDark);
  block(root, "TrackRight", size, {gauge, size.y * 0.5f, 0}, kDark);
}

void wheels(eng::Node& root, float gauge, float radius, float width, std::initializer_list<float> zs) {
  int i = 0;
  for (float z : zs)
    for (float side : {-1.0f, 1.0f})
      cylinder(root, "Wheel" + std::to_string(i++), radius, width, {side * gauge, radius, z}, {0, 0, 90}, kDark);
}

// A cab with a window on its front (-Z side when `front` is -1).
void cab(eng::Node& parent, vec3 size, vec3 at, vec4 color, float front) {
  block(parent, "Cab", size, at, color);
  block(parent,
        "Window",
        {size.x * 0.8f, size.y * 0.5f, 0.04f},
        at + vec3(0, size.y * 0.15f, front * size.z * 0.5f),
        kGlass);
}

// A turning base with a boom on it, for the excavator and the loader. The
// base's own Z stands vertical, pointing down, so that turning it about its
// own +Z (the right arrow) swings the machine to the right, clockwise seen
// from above. The machine faces -Z, the base's own -Y; the boom reaches along
// its own -Y and rises from the horizontal (x 0) towards the vertical (x 90)
// about its own +X. The stick hangs from the boom tip along its own +Z and
// swings out towards the boom's line as its x grows.
eng::Node& arm_machine(eng::Node& parent, const std::string& name, vec4 color, float boom_length, bool with_fox) {
  eng::Node& root = parent.add_child(name);
  tracks(root, 1.3f, {0.7f, 0.9f, 4.2f});
  block(root, "Undercarriage", {1.9f, 0.5f, 3.2f}, {0, 0.7f, 0}, kSteel);

  eng::Node& base = root.add_child("LoaderBase");
  base.set_local_position({0, 1.0f, 0});
  base.set_local_euler({90, 0, 0});
  eng::Node& body = base.add_child("Body");  // back to Y up for the shapes
  body.set_local_euler({-90, 0, 0});
  block(body, "Turntable", {2.8f, 0.9f, 3.2f}, {0, 0.45f, 0.3f}, color);
  cab(body, {1.1f, 1.3f, 1.2f}, {-0.75f, 1.55f, -0.8f}, color, -1);
  block(body, "Counterweight", {2.6f, 0.8f, 0.7f}, {0, 0.6f, 1.6f}, kSteel);

  // In the base's frame: x across, -y forward, -z up.
  eng::Node& front = base.add_child("loaderFront");
  front.set_local_position({0.45f, -1.3f, -1.0f});
  front.set_local_euler({30, 0, 0});
  block(front, "Boom", {0.45f, boom_length + 0.2f, 0.5f}, {0, -boom_length * 0.5f, 0}, color);
  cylinder(front, "Ram", 0.09f, boom_length * 0.55f, {0, -boom_length * 0.3f, 0.35f}, {0, 0, 0}, kSteel);

  eng::Node& tool_at = front.add_child("BoomTip");
  tool_at.set_local_position({0, -boom_length, 0});
  if (with_fox) {
    eng::Node& fox = tool_at.add_child("fox");
    fox.set_local_euler({30, 0, 0});
    block(fox, "Stick", {0.35f, 0.4f, 3.0f}, {0, 0, 1.5f}, color);
    block(fox, "Bucket", {0.9f, 0.6f, 0.7f}, {0, -0.15f, 3.1f}, kDark);
    block(fox, "Teeth", {0.9f, 0.12f, 0.25f}, {0, 0.2f, 3.45f}, kSteel);
  } else {
    block(tool_at, "Bucket", {1.3f, 0.6f, 0.7f}, {0, -0.1f, -0.3f}, kDark);
  }
  return root;
}

}  // namespace

eng::Node& excavator_model(eng::Node& parent, const std::string& name) {
  return arm_machine(parent, name, kYellow, 4.5f, true);
}

eng::Node& loader_model(eng::Node& parent, const std::string& name) {
  return arm_machine(parent, name, kGreen, 3.6f, false);
}

// Faces +Z. The base's own X stands vertical (its own Y points to -X and its
// own Z forward); the boom luffs about the base's Y, its y reading the angle
// above the horizontal; the hook hangs from a frame kept at the boom tip whose
// own X points down, and the hook's own X points up, so winding it along +X
// raises it until it reaches the tip (its local x then goes below 0).
eng::Node& crane_model(eng::Node& parent, const std::string& name) {
  eng::Node& root = parent.add_child(name);
  tracks(root, 1.8f, {0.9f, 1.0f, 6.0f});
  block(root, "Carbody", {3.0f, 0.6f, 4.0f}, {0, 1.1f, 0}, kSteel);

  eng::Node& base = root.add_child("CrawlerBase");
  base.set_local_position({0, 1.4f, 0});
  base.set_local_euler({0, 0, 90});
  eng::Node& body = base.add_child("Body");
  body.set_local_euler({0, 0, -90});
  block(body, "House", {3.2f, 2.0f, 5.0f}, {0, 1.0f, -0.8f}, kRed);
  cab(body, {1.2f, 1.6f, 1.6f}, {-1.3f, 0.9f, 1.9f}, kRed, 1);
  block(body, "Counterweight", {3.0f, 1.2f, 1.2f}, {0, 0.9f, -3.6f}, kSteel);
  block(body, "Gantry", {0.4f, 1.8f, 0.4f}, {0, 2.6f, -1.6f}, kSteel);

  constexpr float kBoom = 12.0f;
  eng::Node& boom = base.add_child("FrontArm");
  boom.set_local_position({0.8f, 0, 1.5f});
  boom.set_local_euler({0, 50, 0});
  for (float a : {-1.0f, 1.0f})
    for (float b : {-1.0f, 1.0f})
      block(boom, "Chord", {0.12f, 0.12f, kBoom}, {a * 0.35f, b * 0.35f, kBoom * 0.5f}, kYellow);
  for (int i = 1; i < 8; ++i) {
    const float z = kBoom * static_cast<float>(i) / 8.0f;
    block(boom, "Lacing", {0.7f, 0.08f, 0.08f}, {0, 0.35f, z}, kYellow);
    block(boom, "Lacing", {0.7f, 0.08f, 0.08f}, {0, -0.35f, z}, kYellow);
    block(boom, "Lacing", {0.08f, 0.7f, 0.08f}, {0.35f, 0, z}, kYellow);
    block(boom, "Lacing", {0.08f, 0.7f, 0.08f}, {-0.35f, 0, z}, kYellow);
  }
  eng::Node& tip = boom.add_child("BoomTip");
  tip.set_local_position({0, 0, kBoom});
  cylinder(tip, "Sheave", 0.35f, 0.3f, {0, 0, 0}, {0, 0, 0}, kSteel);

  eng::Node& frame = base.add_child("HookFrame");
  frame.set_local_euler({0, 0, 180});
  eng::Node& hook = frame.add_child("Hooks");
  hook.set_local_position({4.0f, 0, 0});
  hook.set_local_euler({0, 0, 180});
  // Shapes in the hook's own frame: X up.
  block(hook, "Block", {0.6f, 0.5f, 0.4f}, {0, 0, 0}, kYellow);
  block(hook, "Sling", {1.1f, 0.05f, 0.05f}, {-0.65f, 0, 0}, kDark);
  eng::Node& load = hook.add_child("Load");
  load.set_local_position({-1.8f, 0, 0});
  block(load, "Crate", {1.2f, 1.4f, 1.2f}, {0, 0, 0}, kWood);
  frame.set_position(tip.position());  // the crane scene's tackle keeps it there
  return root;
}

// Faces +Z. The arm hangs from its hinge along its own +Z; its x reading
// runs from 359 (just below level) up to 275 (nearly upright), below the
// 0/360 seam; the jaws curl about their own X the same way.
eng::Node& bulldozer_model(eng::Node& parent, const std::string& name) {
  eng::Node& root = parent.add_child(name);
  tracks(root, 1.3f, {0.7f, 0.9f, 3.6f});
  block(root, "Hood", {2.0f, 1.2f, 2.2f}, {0, 1.3f, -0.2f}, kYellow);
  cab(root, {1.6f, 1.4f, 1.4f}, {0, 2.6f, -0.8f}, kYellow, 1);
  block(root, "Exhaust", {0.12f, 0.8f, 0.12f}, {0.6f, 2.2f, 0.5f}, kDark);

  eng::Node& arm = root.add_child("FrontArm");
  arm.set_local_position({0, 1.2f, 0.9f});
  arm.set_local_euler({350, 0, 0});
  for (float side : {-1.0f, 1.0f}) block(arm, "Arm", {0.22f, 0.35f, 2.8f}, {side * 0.95f, 0, 1.4f}, kYellow);
  block(arm, "Crossbar", {2.1f, 0.25f, 0.25f}, {0, 0, 1.6f}, kYellow);
  eng::Node& jaws = arm.add_child("Jaws");
  jaws.set_local_position({0, 0, 2.8f});
  jaws.set_local_euler({340, 0, 0});
  block(jaws, "Back", {2.4f, 1.0f, 0.12f}, {0, -0.45f, 0.05f}, kDark);
  block(jaws, "Floor", {2.4f, 0.12f, 0.9f}, {0, -0.95f, 0.45f}, kDark);
  block(jaws, "Edge", {2.4f, 0.08f, 0.12f}, {0, -0.95f, 0.95f}, kSteel);
  for (float side : {-1.0f, 1.0f}) block(jaws, "Side", {0.08f, 1.0f, 0.9f}, {side * 1.2f, -0.45f, 0.45f}, kDark);
  return root;
}

// Faces +Z. The lift rides up the mast along its own Y, which stays parallel
// to the mast's, so its local y is its height on the mast.
eng::Node& lifter_model(eng::Node& parent, const std::string& name) {
  eng::Node& root = parent.add_child(name);
  wheels(root, 0.62f, 0.33f, 0.25f, {-1.0f, 0.6f});
  block(root, "Chassis", {1.2f, 0.8f, 2.4f}, {0, 0.75f, -0.2f}, kOrange);
  block(root, "Counterweight", {1.25f, 0.7f, 0.5f}, {0, 0.9f, -1.45f}, kSteel);
  block(root, "Seat", {0.5f, 0.5f, 0.5f}, {0, 1.4f, -0.6f}, kDark);
  for (float x : {-0.55f, 0.55f})
    for (float z : {-1.1f, 0.3f}) block(root, "Guard", {0.07f, 1.3f, 0.07f}, {x, 1.8f, z}, kDark);
  block(root, "Roof", {1.2f, 0.06f, 1.5f}, {0, 2.45f, -0.4f}, kDark);

  eng::Node& mast = root.add_child("Mast");
  mast.set_local_position({0, 0, 1.05f});
  for (float side : {-1.0f, 1.0f}) block(mast, "Upright", {0.1f, 2.8f, 0.14f}, {side * 0.38f, 1.45f, 0}, kSteel);
  block(mast, "Header", {0.86f, 0.1f, 0.14f}, {0, 2.85f, 0}, kSteel);

  eng::Node& lift = mast.add_child("lifterLift");
  lift.set_local_position({0, 0.3f, 0});
  block(lift, "Carriage", {0.9f, 0.5f, 0.08f}, {0, 0.3f, 0.1f}, kDark);
  for (float side : {-1.0f, 1.0f}) block(lift, "Fork", {0.12f, 0.05f, 1.1f}, {side * 0.25f, 0.05f, 0.65f}, kSteel);
  return root;
}

// Faces -Z (the cab at the front). The body hinges at the rear of the
// chassis and reaches forward along its own -Z, so turning it about its own
// +X raises its front end.
eng::Node& dumper_model(eng::Node& parent, const std::string& name) {
  eng::Node& root = parent.add_child(name);
  wheels(root, 1.05f, 0.55f, 0.45f, {-2.2f, 1.2f, 2.4f});
  block(root, "Chassis", {1.6f, 0.45f, 6.2f}, {0, 0.95f, 0}, kDark);
  cab(root, {2.3f, 1.8f, 1.6f}, {0, 2.1f, -2.4f}, kOrange, -1);

  eng::Node& body = root.add_child("DumperRotateable");
  body.set_local_position({0, 1.25f, 2.9f});
  body.set_local_euler({1, 0, 0});
  block(body, "Floor", {2.4f, 0.15f, 4.3f}, {0, 0.1f, -2.15f}, kOrange);
  for (float side : {-1.0f, 1.0f}) block(body, "Side", {0.1f, 1.1f, 4.3f}, {side * 1.2f, 0.65f, -2.15f}, kOrange);
  block(body, "Headboard", {2.4f, 1.4f, 0.1f}, {0, 0.8f, -4.3f}, kOrange);
  block(body, "Gravel", {2.2f, 0.7f, 3.9f}, {0, 0.5f, -2.15f}, kEarth);
  return root;
}

// Faces -Z. Two masts lean up from the deck about their own X (their x
// reading is the angle above the horizontal, 70 to 89), and the operator's
// four levers stand on a console at the rear, leaning about their own X.
eng::Node& carrier_model(eng::Node& parent, const std::string& name) {
  eng::Node& root = parent.add_child(name);
  tracks(root, 1.2f, {0.7f, 0.8f, 5.0f});
  block(root, "Deck", {2.6f, 0.5f, 5.0f}, {0, 1.05f, 0}, kGreen);
  cab(root, {1.0f, 1.3f, 1.2f}, {-0.7f, 1.95f, -1.9f}, kGreen, -1);

  auto mast = [&](const std::string& field, vec3 at, float length, vec4 color) -> eng::Node& {
    eng::Node& m = root.add_child(field);
    m.set_local_position(at);
    m.set_local_euler({80, 0, 0});
    block(m, "Mast", {0.3f, 0.3f, length}, {0, 0, -length * 0.5f}, color);
    block(m, "Head", {0.5f, 0.5f, 0.5f}, {0, 0, -length}, kSteel);
    return m;
  };
  mast("LowerInclined", {0.6f, 1.3f, -1.2f}, 4.5f, kSteel);
  mast("UpperInclined", {-0.2f, 1.3f, 0.8f}, 6.0f, kYellow);

  eng::Node& console = root.add_child("Console");
  console.set_local_position({0.7f, 1.3f, 2.1f});
  block(console, "Stand", {1.0f, 0.9f, 0.5f}, {0, 0.45f, 0}, kDark);
  // Each lever is a stick along its own -Z: at 90 it stands upright.
  auto lever = [&](const std::string& field, float x, float length, float pose) {
    eng::Node& l = console.add_child(field);
    l.set_local_position({x, 0.9f, 0});
    l.set_local_euler({pose, 0, 0});
    block(l, "Stick", {0.07f, 0.07f, length}, {0, 0, -length * 0.5f}, kSteel);
    block(l, "Knob", {0.17f, 0.17f, 0.17f}, {0, 0, -length}, kRed);
  };
  lever("LeftLeverBig", -0.35f, 0.9f, 104);
  lever("LeftLeverSmall", -0.15f, 0.6f, 68);
  lever("RightLeverSmall", 0.15f, 0.6f, 68);
  lever("RightLeverBig", 0.35f, 0.9f, 104);
  return root;
}

}  // namespace scenes::yard
