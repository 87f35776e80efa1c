// The machine yard's scenes: the selector "Main" and one scene per machine,
// each with its machine on a ground with something to work, lever sliders
// drawn as levers, a key card, a way back to the selector and an orbiting
// camera. Start poses, tuning and framing come from content/machines.json.
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/model.h"
#include "engine/render/primitives.h"
#include "engine/ui/widgets.h"
#include "machines/controllers.h"
#include "machines/yard_parts.h"
#include "scenes/common/ui_build.h"
#include "scenes/yard/yard.h"
#include "scenes/yard/yard_content.h"
#include "state/scenes.h"

namespace scenes::yard {

namespace sc = state::scenes;
using eng::vec2;
using eng::vec3;
using eng::vec4;
using machines::LeverPad;

// ---------------------------------------------------------------- shared pieces

eng::Node& block(eng::Node& parent, const std::string& name, vec3 size, vec3 at, vec4 color) {
  // Adds a mesh and no collider, so a block is drawn but not solid unless the caller gives it a
  // box. `at` is in the parent's space and marks the block's centre.
  eng::Node& n = parent.add_child(name);
  n.set_local_position(at);
  eng::add_mesh_renderer(n, eng::prim::box(size), eng::make_material(name, color));
  return n;
}

eng::Node& cylinder(
    eng::Node& parent, const std::string& name, float radius, float length, vec3 at, vec3 euler, vec4 color) {
  eng::Node& n = parent.add_child(name);
  n.set_local_position(at);
  // The rotation is set on the new node itself, so it turns the cylinder about `at` and not about
  // the parent's origin.
  n.set_local_euler(euler);
  eng::add_mesh_renderer(n, eng::prim::cylinder(radius, length, 16), eng::make_material(name, color));
  return n;
}

eng::Node* part(eng::Node& root, const std::string& name) {
  // Tests the root first, then each child's whole subtree before the next sibling. The first match
  // wins, so a repeated name hides later parts, and the comparison is exact, including case.
  if (root.name() == name) return &root;
  for (auto& c : root.children())
    if (eng::Node* n = part(*c, name)) return n;
  return nullptr;
}

void ground_and_sun(eng::Scene& s) {
  auto& sun = s.create("Sun");
  auto& env = sun.add<eng::Environment>();
  // The look's sun direction and the directional light's rotation are two separate settings, and
  // neither is derived from the other here. A change to one leaves the other as it was.
  env.sun_direction = {-0.45f, -1.0f, -0.35f};
  sun.set_local_euler({50, -30, 0});
  auto& light = sun.add<eng::Light>();
  light.kind = eng::Light::Kind::Directional;
  light.shadows = true;

  auto& ground = s.create("Ground");
  // The collider is 1 high and centred at -0.5, so its top lies at y = 0. The surface child is
  // raised by 0.5 to bring the drawn plane to that same height. Scene positions in the builders
  // below count on y = 0 as the ground.
  ground.set_local_position({0, -0.5f, 0});
  eng::add_box_collider(ground, {200.0f, 1.0f, 200.0f});
  auto& surface = ground.add_child("Surface");
  surface.set_local_position({0, 0.5f, 0});
  eng::add_mesh_renderer(
      surface,
      eng::prim::plane({200.0f, 200.0f}, 1, 40.0f),
      eng::make_material(
          "yard", vec4(1), eng::prim::noise({0.55f, 0.50f, 0.42f, 1}, {0.66f, 0.60f, 0.50f, 1}, 128, 10.0f, 5)));
}

namespace {

const vec4 kUpperBand{0.22f, 0.58f, 0.30f, 0.95f};
const vec4 kNeutralBand{0.30f, 0.32f, 0.36f, 0.95f};
const vec4 kLowerBand{0.78f, 0.40f, 0.14f, 0.95f};

// Applies the content's start poses to the parts below `root`.
void apply_poses(eng::Node& root, const MachineScene& m) {
  // A pose replaces the part's local rotation or position outright, it is not added to what the
  // model set. A name that matches no part is skipped silently, so a misspelt key in the content
  // just leaves the model's own pose.
  for (auto& [name, e] : m.euler)
    if (eng::Node* n = part(root, name)) n->set_local_euler(e);
  for (auto& [name, p] : m.position)
    if (eng::Node* n = part(root, name)) n->set_local_position(p);
}

// A missing key is no error: the caller's fallback applies. Without a "RotationSpeed" entry, for
// example, the excavator gets 0.5.
float tuning(const MachineScene& m, const std::string& key, float fallback) {
  auto it = m.tuning.find(key);
  return it == m.tuning.end() ? fallback : it->second;
}

// What frame_scene hands on to the levers. The pointers refer to objects in the scene and own
// nothing. `levers` counts those placed so far and so decides where the next one stands.
struct SceneParts {
  eng::Node* canvas = nullptr;
  machines::OrbitCamera* camera = nullptr;
  LeverPad* pad = nullptr;
  int levers = 0;
};

// Camera, canvas, title, key card, the scene's return (Escape, and a Back
// button unless the controller's MainMenu is given), and the gamepad levers.
SceneParts frame_scene(eng::Scene& s, const std::string& scene, eng::Component* main_menu_owner) {
  // Runs between two other steps of a builder: the controller must already exist if its MainMenu
  // is to be bound, and lever() needs the canvas and pad returned here.
  const MachineScene& m = machine_scene(scene);
  SceneParts out;
  auto& cam = s.create("Main Camera");
  auto& camera = cam.add<eng::Camera>();
  camera.far_clip = 500;
  auto& orbit = cam.add<machines::OrbitCamera>();
  orbit.target = m.camera_target;
  orbit.distance = m.camera_distance;
  orbit.yaw = m.camera_yaw;
  orbit.pitch = m.camera_pitch;
  // The shift grows with the distance to keep the framing in proportion: a camera 20 away is
  // shifted by 3.2. place() follows once the fields above hold their values.
  orbit.shift = m.camera_distance * 0.16f;
  orbit.place();
  out.camera = &orbit;

  // Created even when the button goes to the controller, because Escape is served from here in
  // either case.
  auto& ret = s.create("YardReturn").add<machines::YardReturn>();
  out.pad = &s.create("LeverPad").add<LeverPad>();

  auto& canvas = s.create("Canvas");
  out.canvas = &canvas;
  auto& title = ui::text(canvas, "Title", m.title.empty() ? scene : m.title, 34, {0.5f, 0}, {700, 50}, {0, 40});
  title.bold = true;
  title.color = {1, 1, 1, 1};

  // The button reaches its operation by name, so a component passed in must answer to "MainMenu".
  // The loader, dumper and carrier scenes pass null and get Back on YardReturn instead.
  if (main_menu_owner) {
    ui::bound_button(canvas, *main_menu_owner, "MainMenu", "< Machines", {0, 0}, {190, 56}, {115, 42});
  } else {
    ui::bound_button(canvas, ret, "Back", "< Machines", {0, 0}, {190, 56}, {115, 42});
  }

  // The key card: what each key and lever does.
  if (!m.keys.empty()) {
    auto& card = canvas.add_child("KeyCard");
    auto& p = card.add<eng::Panel>();
    // Each key line adds 30 to a base of 40, so five lines make a card 190 high. Adding half the
    // height to 90 puts the centre at 185 and keeps the top edge at 90 however many lines there
    // are.
    const float h = 40.0f + 30.0f * static_cast<float>(m.keys.size());
    ui::place(p, {0, 0}, {330, h}, {185, 90 + h * 0.5f});
    p.color = {0.08f, 0.11f, 0.18f, 0.78f};
    for (std::size_t i = 0; i < m.keys.size(); ++i) {
      auto& t = ui::text(
          card, "Key" + std::to_string(i), m.keys[i], 19, {0, 0}, {300, 28}, {165, 34 + 30.0f * static_cast<float>(i)});
      t.align = eng::Text::Align::Left;
    }
  }
  return out;
}

// A lever slider drawn as a lever: a housing with the three bands marked
// (upper, neutral, lower, from the top), the slider's knob over them, the
// lever's name below and what each band does beside it. Levers stand in a
// row from the right edge of the screen.
eng::Slider& lever(SceneParts& sp,
                   const std::string& field,
                   const std::string& caption,
                   const std::string& upper,
                   const std::string& lower,
                   LeverPad::Source source,
                   bool scene_range) {
  // The index is taken before the count goes up, so the first lever stands at -90 from the right
  // edge, the next at -230, then -370. With housings 120 wide that leaves gaps of 20. The order of
  // the calls is therefore the order on screen, right to left.
  const int i = sp.levers++;
  auto& housing = sp.canvas->add_child(field + "Lever");
  auto& box = housing.add<eng::Panel>();
  const vec2 size{120, 330};
  ui::place(box, {1, 0.5f}, size, {-90.0f - 140.0f * static_cast<float>(i), 40});
  box.color = {0.06f, 0.07f, 0.10f, 0.85f};
  box.corner_radius = 14;
  // The track spans 5..15 of the slider: 15..12 upper, 12..8 neutral, 8..5 lower.
  const float top = 20, track = 250;
  // Turns a range of slider values into a strip of the track. Offsets grow downwards while values
  // grow upwards, so `to` gives the upper edge. Band 12 to 15 runs from 20 to 95, band 8 to 12
  // from 95 to 195, and band 5 to 8 from 195 to 270.
  auto band_rect = [&](eng::Widget& w, float from, float to, float half_width) {
    w.rect.anchor_min = w.rect.anchor_max = {0.5f, 0};
    w.rect.offset_min = {-half_width, top + (15.0f - to) / 10.0f * track};
    w.rect.offset_max = {half_width, top + (15.0f - from) / 10.0f * track};
  };
  auto band = [&](const std::string& name, float from, float to, vec4 color) {
    auto& panel = housing.add_child(name).add<eng::Panel>();
    band_rect(panel, from, to, 22);
    panel.color = color;
    panel.corner_radius = 4;
  };
  // These limits just colour the track. They are not passed to the slider or the controller, so
  // moving one here shifts the picture and not the value at which a machine reacts.
  band("UpperBand", 12, 15, kUpperBand);
  band("NeutralBand", 8, 12, kNeutralBand);
  band("LowerBand", 5, 8, kLowerBand);

  auto& sn = housing.add_child(field);
  auto& slider = sn.add<eng::Slider>();
  slider.vertical = true;
  // The slider covers the same 20 to 270 as the bands. If the two differ, the knob no longer
  // stands over the band that its value belongs to.
  slider.rect.anchor_min = slider.rect.anchor_max = {0.5f, 0};
  slider.rect.offset_min = {-30, top};
  slider.rect.offset_max = {30, top + track};
  slider.color = {0.95f, 0.95f, 0.95f, 0.0f};  // the bands show through; the knob is the handle
  // True keeps the machine range set here, false leaves a plain 0 to 1 for the controller to
  // replace. Both start the knob at the middle of the track, which lies in the neutral band, so a
  // machine does not begin with a lever thrown.
  if (scene_range) {
    slider.set_range(machines::kSliderMin, machines::kSliderMax);
    slider.set_value(machines::kSliderStart);
  } else {
    // The controller prepares it before its first frame.
    slider.set_range(0, 1);
    slider.set_value(0.5f);
  }
  // What each band does, over the track (texts never take the pointer).
  auto label = [&](const std::string& name, const std::string& what, float from, float to) {
    // Reuses the band's strip with a half width of 60, which spans the full 120 of the housing, so
    // the text may be wider than the coloured band behind it.
    auto& t = housing.add_child(name).add<eng::Text>();
    band_rect(t, from, to, 60);
    t.text = what;
    t.size = 16;
    t.bold = true;
    t.color = {1, 1, 1, 1};
  };
  label("UpperLabel", upper, 12, 15);
  label("LowerLabel", lower, 5, 8);
  auto& name = ui::text(housing, "Caption", caption, 18, {0.5f, 1}, {120, 26}, {0, -26});
  name.bold = true;
  // The pad and the controller work on one and the same slider: the pad gets its address here, and
  // the builder stores the returned reference in the controller's field.
  sp.pad->levers.push_back({&slider, source});
  return slider;
}

// Something to work: a heap of earth in front of a machine.
void heap(eng::Scene& s, vec3 at, float size) {
  auto& h = s.create("Heap");
  h.set_local_position(at);
  const vec4 earth{0.47f, 0.34f, 0.20f, 1};
  eng::add_mesh_renderer(h, eng::prim::sphere(size, 10, 18), eng::make_material("earth", earth));
  // The scale flattens the heap and also applies to its children. For size 2.2 a lump at local
  // height 1.21 ends up about 0.54 above the heap's origin.
  h.set_local_scale({1.4f, 0.45f, 1.1f});
  eng::add_box_collider(h, {size * 1.6f, size * 0.8f, size * 1.6f});
  // Three lumps in a row across the heap, at -0.55, 0 and 0.55 of the size, with the middle one
  // moved along z. They are for looks and carry no colliders.
  for (int i = 0; i < 3; ++i) {
    auto& lump = h.add_child("Lump" + std::to_string(i));
    lump.set_local_position({static_cast<float>(i - 1) * size * 0.55f, size * 0.55f, static_cast<float>(i % 2) * 0.4f});
    eng::add_mesh_renderer(lump, eng::prim::sphere(size * 0.35f, 8, 12), eng::make_material("earth", earth * 0.9f));
  }
}

}  // namespace

// ---------------------------------------------------------------- the scenes

void build_excavator(eng::Scene& s) {
  // The machine builders share this order: ground, model, start poses, controller with its parts,
  // frame, then controls. Poses come before the controller is created, so it is given parts that
  // already stand in their starting position.
  const std::string name(sc::kExcavator);
  const MachineScene& m = machine_scene(name);
  ground_and_sun(s);
  auto& site = s.create("Site");
  eng::Node& root = excavator_model(site, "Excavator");
  apply_poses(root, m);
  heap(s, {0.5f, 0, -9.0f}, 2.2f);

  auto& c = s.create("ExcavatorControl").add<machines::ExcavatorControl>();
  c.RotationSpeed = tuning(m, "RotationSpeed", 0.5f);
  // A name the model lacks leaves the field null. The spelling, such as LoaderBase beside
  // loaderFront, has to match the model's node names exactly.
  c.LoaderBase = part(root, "LoaderBase");
  c.loaderFront = part(root, "loaderFront");
  c.fox = part(root, "fox");
  SceneParts sp = frame_scene(s, name, &c);
  // Its sliders keep what the scene gives them: 5..15 at 10.
  c.FoxRotation = &lever(sp, "FoxRotation", "Stick", "A: in", "S: out", LeverPad::Source::Triggers, true);
  c.FrontRotation = &lever(sp, "FrontRotation", "Boom", "up", "down", LeverPad::Source::LeftStickY, true);
  c.BaseRotation = &lever(sp, "BaseRotation", "Swing", "right", "left", LeverPad::Source::LeftStickX, true);
}

void build_loader(eng::Scene& s) {
  const std::string name(sc::kLoader);
  const MachineScene& m = machine_scene(name);
  ground_and_sun(s);
  auto& site = s.create("Site");
  eng::Node& root = loader_model(site, "Loader");
  apply_poses(root, m);
  heap(s, {-0.5f, 0, -7.5f}, 1.8f);

  // This controller gets no sliders. It is worked through the pad's `arm` pointer and the two hold
  // buttons below, and the pad's lever list stays empty in this scene.
  auto& c = s.create("testing").add<machines::testing>();
  c.LoaderBase = part(root, "LoaderBase");
  c.loaderFront = part(root, "loaderFront");
  c.RotationSpeed = tuning(m, "RotationSpeed", 0.5f);
  c.LocalEulerXUpward = tuning(m, "LocalEulerXUpward", 90);
  SceneParts sp = frame_scene(s, name, nullptr);
  sp.pad->arm = &c;
  // Two on-screen controls hold the base turning while pressed.
  auto hold = [&](const std::string& op, const std::string& label, float x) {
    // `op` serves twice, as the button's node name and as the operation called on the controller,
    // so it must be spelt like that operation.
    auto& b = ui::button(*sp.canvas, op, label, {1, 1}, {170, 76}, {x, -80});
    (void)b;
    auto& h = b.node().add<machines::HoldControl>();
    // Press sends 1 and release sends 0 to the same operation. Both entries are needed: without
    // the release the base would be told to start turning and not to stop.
    h.on_press.push_back({&c, op, std::int32_t{1}});
    h.on_release.push_back({&c, op, std::int32_t{0}});
  };
  hold("left", "< Swing", -290);
  hold("right", "Swing >", -105);
}

void build_crane(eng::Scene& s) {
  const std::string name(sc::kCrane);
  const MachineScene& m = machine_scene(name);
  ground_and_sun(s);
  auto& site = s.create("Site");
  eng::Node& root = crane_model(site, "Crane");
  apply_poses(root, m);

  // The hook is a body: frozen while the crane holds it, hung from the boom
  // tip on a joint once released.
  eng::Node& hook = *part(root, "Hooks");
  auto& body = hook.add<eng::Rigidbody>();
  body.set_mass(400);
  body.set_angular_drag(0.3f);
  body.set_drag(0.05f);
  // A sleeping body drops out of the simulation until something wakes it. With sleep off the hook
  // keeps being simulated while it hangs still.
  body.set_can_sleep(false);
  body.set_constraints(eng::Rigidbody::kFreezeAll);
  eng::add_box_collider(hook, {0.6f, 0.5f, 0.4f});
  eng::add_box_collider(*part(hook, "Load"), {1.2f, 1.4f, 1.2f});
  auto& joint = hook.add<eng::PointJoint>();
  // The joint starts disabled to match the frozen body: together they are the held state. An
  // enabled joint would pull on a body that cannot move.
  joint.set_enabled(false);
  // The cable is a root object of its own, so it does not inherit the crane's or the hook's
  // movement. Its mesh is 1 long, which makes a scale along its axis equal to a length.
  auto& cable = s.create("Cable");
  eng::add_mesh_renderer(
      cable, eng::prim::cylinder(0.035f, 1.0f, 8), eng::make_material("cable", {0.1f, 0.1f, 0.1f, 1}));
  auto& tackle = part(root, "HookFrame")->add<machines::HookTackle>();
  tackle.tip = part(root, "BoomTip");
  tackle.hook = &hook;
  tackle.cable = &cable;
  tackle.ground_clearance = 2.75f;

  // Loads waiting on the ground beside the crane.
  for (int i = 0; i < 2; ++i) {
    auto& crate = s.create("Crate" + std::to_string(i));
    // Half of the 1.2 box is 0.6, so the crates rest on the ground at y = 0. They stand at x =
    // -4.5 and -6.1, which leaves 0.4 between them.
    crate.set_local_position({-4.5f - 1.6f * static_cast<float>(i), 0.6f, 6.0f});
    eng::add_box_collider(crate, {1.2f, 1.2f, 1.2f});
    eng::add_mesh_renderer(
        crate, eng::prim::box({1.2f, 1.2f, 1.2f}), eng::make_material("crate", {0.62f, 0.45f, 0.25f, 1}));
  }

  auto& c = s.create("CrawlerCraneController").add<machines::CrawlerCraneController>();
  c.CrawlerBase = part(root, "CrawlerBase");
  c.FrontArm = part(root, "FrontArm");
  c.Hooks = &hook;
  SceneParts sp = frame_scene(s, name, &c);
  c.HookSlider = &lever(sp, "HookSlider", "Hook", "W: let go", "E: wind", LeverPad::Source::Triggers, false);
  // The first text belongs to the top band, the second to the bottom one. This boom is labelled
  // down at the top, the reverse of the excavator's, so check the controller's bands before
  // swapping captions.
  c.FrontArmSlider = &lever(sp, "FrontArmSlider", "Boom", "S: down", "A: up", LeverPad::Source::LeftStickY, false);
  c.BaseSlider = &lever(sp, "BaseSlider", "Swing", "right", "left", LeverPad::Source::LeftStickX, false);
}

void build_bulldozer(eng::Scene& s) {
  const std::string name(sc::kBulldozer);
  const MachineScene& m = machine_scene(name);
  ground_and_sun(s);
  auto& site = s.create("Site");
  eng::Node& root = bulldozer_model(site, "Bulldozer");
  apply_poses(root, m);
  // The heap lies on the +Z side here and for the dumper, but on the -Z side for the excavator and
  // the loader. Its place has to follow the way each model faces.
  heap(s, {0, 0, 7.5f}, 1.8f);

  auto& c = s.create("BulldozerController").add<machines::BulldozerController>();
  c.FrontArm = part(root, "FrontArm");
  c.Jaws = part(root, "Jaws");
  SceneParts sp = frame_scene(s, name, &c);
  c.JawSlider = &lever(sp, "JawSlider", "Jaws", "A: curl", "S: open", LeverPad::Source::Triggers, false);
  c.ArmSlider = &lever(sp, "ArmSlider", "Arm", "up", "down", LeverPad::Source::LeftStickY, false);
}

void build_lifter(eng::Scene& s) {
  const std::string name(sc::kLifter);
  const MachineScene& m = machine_scene(name);
  ground_and_sun(s);
  auto& site = s.create("Site");
  eng::Node& root = lifter_model(site, "Lifter");
  apply_poses(root, m);
  // Pallets to pick up: one on the ground ahead, one on a rack shelf.
  auto pallet = [&](const std::string& id, vec3 at) {
    // The pallet's origin is its underside: the deck is 0.14 high and centred at 0.07, and the
    // goods start at 0.15, just above it. Built from blocks, a pallet has neither collider nor
    // body.
    auto& p = s.create(id);
    p.set_local_position(at);
    block(p, "Deck", {1.2f, 0.14f, 1.0f}, {0, 0.07f, 0}, {0.62f, 0.45f, 0.25f, 1});
    block(p, "Goods", {1.0f, 0.7f, 0.9f}, {0, 0.5f, 0}, {0.80f, 0.70f, 0.50f, 1});
  };
  pallet("Pallet0", {0, 0.05f, 3.2f});
  auto& rack = s.create("Rack");
  rack.set_local_position({-2.4f, 0, 3.4f});
  // Each post is 2.6 high and centred at 1.3, so it stands on the ground. Both are named "Post",
  // so a search by name would find the first.
  for (float x : {-0.8f, 0.8f}) block(rack, "Post", {0.1f, 2.6f, 0.1f}, {x, 1.3f, 0}, {0.2f, 0.3f, 0.7f, 1});
  block(rack, "Shelf", {1.8f, 0.08f, 1.1f}, {0, 1.8f, 0}, {0.85f, 0.45f, 0.10f, 1});
  // The shelf is centred at 1.8 and 0.08 thick, so its top is at 1.84, the height given to this
  // pallet. Moving the rack or the shelf means moving the pallet too, as it is not their child.
  pallet("Pallet1", {-2.4f, 1.84f, 3.4f});

  auto& c = s.create("LifterController").add<machines::LifterController>();
  c.lifterLift = part(root, "lifterLift");
  SceneParts sp = frame_scene(s, name, &c);
  c.LiftingSlider = &lever(sp, "LiftingSlider", "Lift", "A: raise", "S: lower", LeverPad::Source::LeftStickY, false);
}

void build_dumper(eng::Scene& s) {
  const std::string name(sc::kDumper);
  const MachineScene& m = machine_scene(name);
  ground_and_sun(s);
  auto& site = s.create("Site");
  eng::Node& root = dumper_model(site, "Dumper");
  apply_poses(root, m);
  heap(s, {0, 0, 6.5f}, 1.5f);

  auto& c = s.create("DuperController").add<machines::DuperController>();
  c.DumperRotateable = part(root, "DumperRotateable");
  SceneParts sp = frame_scene(s, name, nullptr);
  // The texts sit beside the bands, not the direction of travel: tipping the body belongs to the
  // top band and lowering it to the bottom one.
  c.LiftingSlider = &lever(sp, "LiftingSlider", "Body", "A: tip", "S: lower", LeverPad::Source::LeftStickY, false);
}

void build_carrier(eng::Scene& s) {
  const std::string name(sc::kCarrier);
  const MachineScene& m = machine_scene(name);
  ground_and_sun(s);
  auto& site = s.create("Site");
  eng::Node& root = carrier_model(site, "Carrier");
  apply_poses(root, m);

  auto& c = s.create("CarrierControls").add<machines::CarrierControls>();
  // The four lever parts are passed as nodes and get no slider of their own. Just the two masts
  // have sliders, the lower one created first and so nearest the right edge.
  c.LeftLeverBig = part(root, "LeftLeverBig");
  c.RightLeverBig = part(root, "RightLeverBig");
  c.LeftLeverSmall = part(root, "LeftLeverSmall");
  c.RightLeverSmall = part(root, "RightLeverSmall");
  c.UpperInclined = part(root, "UpperInclined");
  c.LowerInclined = part(root, "LowerInclined");
  SceneParts sp = frame_scene(s, name, nullptr);
  c.LowerInclinedSlider =
      &lever(sp, "LowerInclinedSlider", "Lower mast", "forward", "upright", LeverPad::Source::Triggers, false);
  c.UpperInclinedSlider =
      &lever(sp, "UpperInclinedSlider", "Upper mast", "A: forward", "S: upright", LeverPad::Source::LeftStickY, false);
}

// ---------------------------------------------------------------- the selector

void build_selector(eng::Scene& s) {
  // The selector sets up its own camera and canvas instead of calling frame_scene, so it has no
  // key card, no lever pad and no YardReturn.
  ground_and_sun(s);
  auto& cam = s.create("Main Camera");
  auto& camera = cam.add<eng::Camera>();
  camera.far_clip = 500;
  auto& orbit = cam.add<machines::OrbitCamera>();
  orbit.target = {0, 1.6f, 0};
  orbit.distance = 21;
  orbit.yaw = 0;
  orbit.pitch = 14;
  orbit.place();

  auto& main = s.create("MainController").add<machines::MainController>();
  auto& more = s.create("MoreMachines").add<machines::MoreMachines>();

  // One row per machine: the button's caption, the component and operation it calls, the function
  // that builds the model, and the scale and turn for showing it. The operation names are matched
  // as text, so their spelling must follow the target component.
  struct Entry {
    const char* label;
    eng::Component* target;
    const char* op;
    eng::Node& (*model)(eng::Node&, const std::string&);
    const char* model_name;
    float scale, yaw;
  };
  const Entry entries[] = {
      {"Excavator", &main, "Excavator", excavator_model, "Excavator", 0.45f, 120},
      {"Crane", &main, "CraneControll", crane_model, "Crane", 0.38f, -60},
      {"Bulldozer", &main, "BullDozerControls", bulldozer_model, "Bulldozer", 0.62f, 25},
      {"Fork lifter", &main, "LifterControlls", lifter_model, "Lifter", 1.0f, 30},
      {"Dump truck", &more, "DumperControls", dumper_model, "Dumper", 0.55f, 125},
      {"Carrier", &more, "CarrierControls", carrier_model, "Carrier", 0.6f, 150},
      {"Loader arm", &more, "LoaderControls", loader_model, "Loader", 0.62f, 215},
  };
  auto& yard = s.create("Machines");
  auto& canvas = s.create("Canvas");
  auto& title = ui::text(canvas, "Title", "Machine yard", 46, {0.5f, 0}, {800, 60}, {0, 58});
  title.bold = true;
  ui::text(canvas, "Hint", "Pick a machine to work it. Esc quits.", 22, {0.5f, 0}, {800, 30}, {0, 104});
  const int n = static_cast<int>(std::size(entries));
  for (int i = 0; i < n; ++i) {
    const Entry& e = entries[static_cast<std::size_t>(i)];
    // Centres the row on x = 0 with 5.6 between machines: for seven entries x runs from -16.8 to
    // 16.8. An eighth would widen the row to 19.6 on either side, while the camera distance stays
    // fixed.
    const float x = (static_cast<float>(i) - static_cast<float>(n - 1) * 0.5f) * 5.6f;
    eng::Node& model = e.model(yard, e.model_name);
    model.set_local_position({-x, 0, 0});  // the camera looks towards -Z: +X is on the left
    model.set_local_scale(vec3(e.scale));
    model.set_local_euler({0, e.yaw, 0});
    // Spreads the buttons over 92 percent of the width by index: with seven, the first sits at
    // about 0.106 and the last at 0.894. This is not projected from the models, so a change to the
    // camera or the spacing above can move a machine away from its button.
    const float fx = 0.5f + (static_cast<float>(i) - static_cast<float>(n - 1) * 0.5f) / static_cast<float>(n) * 0.92f;
    ui::bound_button(canvas, *e.target, e.op, e.label, {fx, 1}, {160, 52}, {0, -70});
  }
}

}  // namespace scenes::yard
