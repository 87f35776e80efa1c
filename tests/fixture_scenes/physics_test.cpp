/*
 * Builds a yard in code, with solid ground and wall, a loose crate, a trigger bay and three
 * vehicles, and supplies two components that tally what happens there. The bay's counter sorts
 * trigger stays by the other collider's tag, while the crash receiver sums the amounts sent to it
 * by operation name. The stored vehicle type is read during the build and decides which vehicle is
 * active. Vehicles are made before the camera, because the follow camera is given pointers to
 * their nodes.
 */
#include "fixture_scenes/physics_test.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/model.h"
#include "engine/render/primitives.h"
#include "engine/store/settings_store.h"
#include "kit/camera/camera_manager.h"
#include "kit/camera/follow_camera.h"
#include "kit/vehicle/driving_controls.h"
#include "kit/vehicle/vehicle_builder.h"
#include "scenes/art/textures.h"
#include "scenes/gameplay_content.h"
#include "state/keys.h"
#include "state/switches.h"

namespace fixture_scenes {

// Counts reports, not visits: a collider that remains inside raises its number with every further
// report, and nothing here resets the totals.
void BayStayCounter::on_trigger_stay(eng::Collider& other) {
  if (other.node().tag() == "Player") ++stays;
  else ++other_stays;
}

// The log line shows the running total, cut to a whole number, not the single amount. Two crashes
// of 10.6 log "Crashed 10" and then "Crashed 21".
void CrashReceiver::Crashed(float amount) {
  ++reports;
  damage += amount;
  eng::log("Crashed " + std::to_string(static_cast<int>(damage)));
}

std::span<const eng::Operation> CrashReceiver::operations() const {
  // Static, because the returned span refers to this table after the call has ended.
  static const eng::Operation ops[] = {eng::op<&CrashReceiver::Crashed>("Crashed")};
  return ops;
}

namespace {

void mesh(
    eng::Node& n, eng::MeshRef m, const std::string& name, const eng::vec4& color, eng::TextureRef tex = nullptr) {
  eng::add_mesh_renderer(n, std::move(m), eng::make_material(name, color, std::move(tex)));
}

}  // namespace

void build_physics_test(eng::Scene& s) {
  auto& sun = s.create("Sun");
  sun.add<eng::Environment>();

  auto& ground = s.create("Ground");
  // The box is 1 thick and centred at -0.5, so its top lies at y = 0. The visible surface is
  // raised by 0.5 to lie on that same height.
  ground.set_local_position({0, -0.5f, 0});
  eng::add_box_collider(ground, {300.0f, 1.0f, 300.0f});
  auto& surface = ground.add_child("Surface");
  surface.set_local_position({0, 0.5f, 0});
  mesh(surface, eng::prim::plane({300.0f, 300.0f}, 1, 60.0f), "asphalt", eng::vec4(1), eng::prim::asphalt());

  auto& wall = s.create("Wall");
  // Half of the wall's height of 3, so it stands on the ground; the crate below is placed by the
  // same rule.
  wall.set_local_position({0, 1.5f, 40.0f});
  eng::add_box_collider(wall, {30.0f, 3.0f, 1.0f});
  mesh(wall,
       eng::prim::box({30.0f, 3.0f, 1.0f}),
       "brick",
       eng::vec4(1),
       art::brick_on_first_use({0.62f, 0.25f, 0.18f, 1.0f}, {0.8f, 0.8f, 0.75f, 1.0f}));

  auto& prop = s.create("Prop");
  prop.set_tag("Props");
  prop.set_local_position({0, 0.5f, 20.0f});
  prop.add<eng::Rigidbody>().set_mass(60.0f);
  eng::add_box_collider(prop, eng::vec3(1.0f));
  mesh(prop, eng::prim::box(eng::vec3(1.0f)), "crate", {0.75f, 0.5f, 0.25f, 1.0f});

  auto& bay = s.create("Bay");
  bay.set_local_position({-12.0f, 1.0f, 20.0f});
  eng::add_trigger_box(bay, {4.0f, 2.0f, 7.0f});
  bay.add<BayStayCounter>();
  auto& paint = bay.add_child("Lines");
  // The bay's centre is at y = 1, so the lines end up at 0.01, just above the asphalt, and do not
  // flicker against it.
  paint.set_local_position({0, -0.99f, 0});
  mesh(paint,
       eng::prim::plane({4.0f, 7.0f}),
       "bay",
       eng::vec4(1),
       art::bay_on_first_use({0.3f, 0.3f, 0.32f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}));

  s.create("UIManager").add<CrashReceiver>();

  auto& controls = s.create("CarControls");
  controls.add<kit::DrivingControls>();

  // The three vehicles side by side, facing +Z; only the stored type drives.
  const std::int32_t stored = s.runtime() ? s.runtime()->store().read(state::keys::kVehicle) : 1;
  // Without a runtime, or with a stored value outside 0 to 2, the choice falls back to 1, the
  // jeep: both -1 and 7 give 1.
  const int active = stored >= 0 && stored <= 2 ? stored : 1;
  auto& vehicles = s.create("Vehicles");
  const char* names[] = {"Rikshaw", "Jeep", "Bus"};
  const eng::vec4 colors[] = {{0.1f, 0.6f, 0.2f, 1}, {0.2f, 0.35f, 0.15f, 1}, {0.85f, 0.2f, 0.1f, 1}};
  // Kept in type order 0, 1, 2, since the camera setup below pairs entries with framing by index.
  std::vector<eng::Node*> list;
  // All three are built at x = -6, 0 and 6, and the unchosen ones are then set inactive. The
  // lookup with at() throws if the game content has fewer than three vehicles.
  for (int i = 0; i < 3; ++i) {
    kit::VehicleLook look;
    look.body_color = colors[i];
    const kit::VehicleSettings tuning = scenes::content::game_content().vehicles.at(static_cast<std::size_t>(i)).tuning;
    // A rest length of 0.3 and a radius of 0.4, for example, would put the vehicle at a height of
    // 0.7.
    const float ride = tuning.suspension_rest_length + tuning.wheels.front().radius;  // wheels just touching
    auto& v =
        kit::build_vehicle(vehicles, names[i], tuning, {-6.0f + 6.0f * static_cast<float>(i), ride, 0}, 0.0f, look);
    v.music_on = state::music_on;
    v.node().set_active(i == active);
    list.push_back(&v.node());
  }

  auto& cam = s.create("Main Camera");
  cam.add<eng::Camera>();
  auto& follow = cam.add<kit::FollowCamera>();
  // This yard's own framing of each type; the stored type picks one.
  const float framing[][2] = {{7.5f, 5.0f}, {7.0f, 4.0f}, {9.0f, 3.5f}};
  // A further vehicle type needs a row in framing too, or this loop reads past its end.
  for (std::size_t i = 0; i < list.size(); ++i) follow.vehicles.push_back({list[i], framing[i][0], framing[i][1]});
  follow.choose = state::stored_vehicle;
  follow.target = list[1];  // the scene's own choice, kept for an unknown "Vehicle"
  follow.distance = 6.5f;
  follow.height = 3.0f;
  auto& manager = cam.add<kit::CameraManager>();
  manager.bay = &bay;
}

}  // namespace fixture_scenes
