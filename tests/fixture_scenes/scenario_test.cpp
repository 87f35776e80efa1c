/*
 * Builds a scene whose parts give a scripted run something to drive or observe: physics bodies, a
 * walker moved by input, widgets, and names and tags that are ambiguous or hidden. Button clicks
 * reach the probe as named operations, and it answers through its score text, the store, the
 * device or the log. Of the two input-driven components, one moves its node once per frame and the
 * other pushes a body in each physics step. The probe is made before the widgets, because their
 * bindings take its address; its own pointers are filled in as the widgets appear.
 */
#include "fixture_scenes/scenario_test.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/model.h"
#include "engine/store/settings_store.h"
#include "scenario/script.h"
#include "state/keys.h"

namespace fixture_scenes {

// The callback is hooked up only if sound is set by the time this runs, and build_scenario_test
// sets it well after adding the probe. It captures this, so it must not be called once the probe
// is gone.
void ScenarioProbe::on_create() {
  if (sound) sound->on_change_callback = [this](bool on) { runtime().store().write(state::keys::kSound, on ? 1 : 0); };
}

void ScenarioProbe::on_start() { eng::log("probe started"); }

// The bar follows the slider by being copied each frame, so a change shows after the next update.
// With the range 0 to 10, a volume of 5 fills half the bar.
void ScenarioProbe::on_update() {
  if (bar && volume) bar->set_fill(volume->normalized());
}

// Score and beep are optional and skipped when null; the count and the vibration happen
// regardless.
void ScenarioProbe::Increment() {
  ++count;
  if (score) score->text = std::to_string(count);
  if (beep) beep->play();
  runtime().device().vibrate();
}

void ScenarioProbe::Say(const std::string& text) { eng::log(text); }
void ScenarioProbe::SetLevel(std::int32_t level) { runtime().store().write(state::keys::kLevelNumber, level); }
void ScenarioProbe::Slow(float scale) { runtime().set_time_scale(scale); }
void ScenarioProbe::Rate() { runtime().device().open_store_page(eng::StorePage::Rate); }
void ScenarioProbe::Quit() { runtime().device().quit(); }
void ScenarioProbe::LoadMenu() { runtime().load_scene_async("MainMenu"); }
// Returns at once; the log line is written when the wait is over, provided the probe still exists
// then.
void ScenarioProbe::Later(float seconds) { start_sequence(LaterSequence(seconds)); }

eng::Sequence ScenarioProbe::LaterSequence(float seconds) {
  co_await eng::wait_seconds(seconds);
  eng::log("later done");
}

std::span<const eng::Operation> ScenarioProbe::operations() const {
  // The strings are the names that bindings and senders use, so renaming one here breaks those
  // that still use the old one.
  static const eng::Operation ops[] = {
      eng::op<&ScenarioProbe::Increment>("Increment"),
      eng::op<&ScenarioProbe::Say>("Say"),
      eng::op<&ScenarioProbe::SetLevel>("SetLevel"),
      eng::op<&ScenarioProbe::Slow>("Slow"),
      eng::op<&ScenarioProbe::Rate>("Rate"),
      eng::op<&ScenarioProbe::Quit>("Quit"),
      eng::op<&ScenarioProbe::LoadMenu>("LoadMenu"),
      eng::op<&ScenarioProbe::Later>("Later"),
  };
  return ops;
}

void KeyMover::on_update() {
  const eng::InputState& in = runtime().input();
  // Keys, tilt and stick add up without a limit: right key plus a stick at 0.5 gives 1.5, while
  // left and right together cancel out.
  eng::vec3 dir(0);
  if (in.held(eng::key::kRight) || in.held('d')) dir.x += 1;
  if (in.held(eng::key::kLeft) || in.held('a')) dir.x -= 1;
  if (in.held(eng::key::kUp) || in.held('w')) dir.z += 1;
  if (in.held(eng::key::kDown) || in.held('s')) dir.z -= 1;
  dir.x += in.tilt().x + in.gamepad().left_stick.x;
  dir.z -= in.gamepad().left_stick.y;  // the stick reports +y down
  // Scaling by the frame time keeps the speed the same at any frame rate. At time scale 0 the
  // walker stands still.
  node().set_position(node().position() + dir * (speed * runtime().delta_time()));
  if (in.pointer_pressed())
    eng::log("pointer pressed at " + scenario::exact(in.pointer().x) + " " + scenario::exact(in.pointer().y));
  for (const eng::Touch& t : in.touches())
    if (t.began) eng::log("touch began " + std::to_string(t.id));
  // Reacts to the press, not to the key being held, so one press gives one line.
  if (in.pressed(eng::key::kSpace)) eng::log("jump");
}

// Applies its force anew in every physics step while a key is held; opposite keys cancel out.
// Without a rigid body on the node it does nothing.
void ForcePusher::on_physics_step() {
  const eng::InputState& in = runtime().input();
  auto* body = node().get<eng::Rigidbody>();
  if (!body) return;
  eng::vec3 f(0);
  if (in.held('l')) f.x += force;
  if (in.held('j')) f.x -= force;
  if (in.held('i')) f.z += force;
  if (in.held('k')) f.z -= force;
  body->add_force(f);
}

namespace {
eng::ClipRef beep_clip() {
  auto clip = std::make_shared<eng::AudioClip>();
  clip->name = "beep";
  clip->rate = 22050;
  // 22050 / 5 gives 4410 samples.
  clip->samples.resize(static_cast<std::size_t>(clip->rate / 5));  // 0.2 s
  // A sine of 880 Hz with a peak of 0.3. In 0.2 s it makes 176 whole cycles, so the clip ends
  // close to zero and does not stop with a click.
  for (std::size_t i = 0; i < clip->samples.size(); ++i)
    clip->samples[i] =
        0.3f * static_cast<float>(std::sin(static_cast<double>(i) * 2.0 * 3.14159265358979 * 880.0 / clip->rate));
  return clip;
}

// Adds a child carrying a widget 200 wide and 40 high, centred on y: 50 gives offsets from 30 to
// 70. Steps of 50 between neighbours therefore leave a gap of 10.
template <typename W>
W& widget(eng::Node& parent, const std::string& name, float y) {
  auto& w = parent.add_child(name).add<W>();
  w.rect.offset_min = {-100.0f, y - 20.0f};
  w.rect.offset_max = {100.0f, y + 20.0f};
  return w;
}
}  // namespace

void build_scenario_test(eng::Scene& s) {
  s.create("Main Camera").add<eng::Camera>();

  auto& ground = s.create("Ground");
  // The node stays at the origin and the box is shifted down by half its thickness, so the
  // ground's top is y = 0.
  eng::add_box_collider(ground, {40, 1, 40}, {0, -0.5f, 0});

  auto& crate = s.create("Crate");
  crate.set_tag("Props");
  // The crate's underside starts 1.5 above the ground, so it has a drop to make; with its rotation
  // frozen it cannot tip over on landing.
  crate.set_local_position({0, 2, 3});
  crate.add<eng::Rigidbody>().set_constraints(eng::Rigidbody::kFreezeRotation);
  eng::add_box_collider(crate, {1, 1, 1});

  auto& cart = s.create("Cart");
  cart.set_tag("Traffic");
  cart.set_local_position({-3, 0.5f, 0});
  cart.add<eng::Rigidbody>().set_mass(2.0f);
  eng::add_box_collider(cart, {1, 1, 2});
  cart.add<ForcePusher>();

  auto& walker = s.create("Walker");
  walker.set_tag("Player");
  walker.add<KeyMover>();

  auto& spawn = s.create("Spawn");
  spawn.set_local_position({5, 0.5f, 5});
  // Turned 90 degrees about Y, so its forward direction is +X.
  spawn.set_local_euler({0, 90, 0});

  // Two active objects of one name, and two of one tag: both ambiguous.
  s.create("Twin").set_local_position({1, 0, 0});
  s.create("Twin").set_local_position({2, 0, 0});
  s.create("Cone A").set_tag("Cone");
  s.create("Cone B").set_tag("Cone");

  auto& probe_node = s.create("Probe");
  auto& probe = probe_node.add<ScenarioProbe>();
  auto& beeper = probe_node.add_child("Beeper").add<eng::AudioSource>();
  beeper.clip = beep_clip();
  probe.beep = &beeper;

  auto& canvas = s.create("Canvas");
  auto& panel = canvas.add_child("Panel");
  panel.add<eng::Panel>();
  auto& go = widget<eng::Button>(panel, "Go", 0);
  go.label = "Go";
  go.on_click.push_back({&probe, "Increment", {}});
  // Locked, Off, Shut and Stuck each cover a different reason for a button not to respond: its own
  // flag, a disabled component, an inactive parent and a blocking group.
  auto& locked = widget<eng::Button>(panel, "Locked", 50);
  locked.interactable = false;
  locked.on_click.push_back({&probe, "Increment", {}});
  auto& off = widget<eng::Button>(panel, "Off", 100);
  off.on_click.push_back({&probe, "Increment", {}});
  off.set_enabled(false);
  auto& rate = widget<eng::Button>(panel, "Rate", 150);
  rate.on_click.push_back({&probe, "Rate", {}});
  auto& score = widget<eng::Text>(panel, "Score", -50);
  score.text = "0";
  probe.score = &score;
  auto& sound = widget<eng::Toggle>(panel, "Sound", -100);
  sound.label = "Sound";
  probe.sound = &sound;
  auto& volume = widget<eng::Slider>(panel, "Volume", -150);
  volume.set_range(0, 10);
  probe.volume = &volume;
  probe.bar = &widget<eng::FillImage>(panel, "Bar", -200);

  // A second "Go", hidden: the name means the active one.
  auto& hidden = canvas.add_child("Hidden");
  hidden.set_active(false);
  auto& hidden_go = widget<eng::Button>(hidden, "Go", 0);
  // Bound to a different operation than the visible "Go", so a click on the wrong one shows up in
  // the log as "hidden go" and leaves the count alone.
  hidden_go.on_click.push_back({&probe, "Say", std::string("hidden go")});
  auto& shut = widget<eng::Button>(hidden, "Shut", 50);
  shut.node().set_tag("Hidden");  // a tag only an inactive object carries
  shut.on_click.push_back({&probe, "Increment", {}});

  // A group that blocks its controls.
  auto& frozen = canvas.add_child("Frozen");
  frozen.add<eng::WidgetGroup>().interactable = false;
  // The button's own interactable flag is left untouched; the block comes from the group on its
  // parent.
  widget<eng::Button>(frozen, "Stuck", 250).on_click.push_back({&probe, "Increment", {}});
}

}  // namespace fixture_scenes
