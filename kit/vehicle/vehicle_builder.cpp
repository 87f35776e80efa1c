/*
 * Assembles a player vehicle as a small node tree: a root with the Rigidbody and the Vehicle
 * component, a child with the collision box, and one child per wheel. The two build_vehicle
 * overloads differ only in where the root comes from, the scene or a parent node, and both hand it
 * to assemble. One settings object supplies the mass, the box, the wheel layout and the driving
 * model.
 */
#include "kit/vehicle/vehicle_builder.h"

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/model.h"
#include "engine/render/primitives.h"
#include "kit/vehicle/vehicle_clips.h"

namespace kit {

namespace {

Vehicle& assemble(
    eng::Node& root, const VehicleSettings& settings, const eng::vec3& position, float yaw, const VehicleLook& look) {
  root.set_tag("Traffic");
  root.set_local_position(position);
  root.set_local_euler({0, yaw, 0});
  auto& rb = root.add<eng::Rigidbody>();
  rb.set_mass(settings.mass);
  rb.set_angular_drag(0.1f);

  eng::Node& shell = root.add_child("Body");
  shell.set_tag("Player");
  // With the default settings the box spans heights 0.25 to 1.45, so its floor stays above the
  // suspension mounts at the origin.
  shell.set_local_position(settings.body_center);
  eng::add_box_collider(shell, settings.body_size);
  if (look.meshes) {
    auto& mr = shell.add<eng::MeshRenderer>();
    mr.mesh = eng::prim::box(settings.body_size);
    mr.set_shared_materials({eng::make_material(settings.name + " paint", look.body_color)});
  }

  auto& v = root.add<Vehicle>(settings);
  v.engine_clip = clips::engine_note();
  v.skid_clip = clips::skid_noise();
  v.engine_start_clip = clips::engine_start();
  v.gear_change_clip = clips::gear_change();
  for (int i = 0; i < look.crash_variants; ++i) v.crash_sounds.push_back(clips::crash(i));

  const auto tyre = eng::make_material("tyre", look.wheel_color);
  for (std::size_t i = 0; i < settings.wheels.size(); ++i) {
    const WheelSettings& w = settings.wheels[i];
    eng::Node& wn = root.add_child("Wheel " + std::to_string(i));
    // The visual starts a full rest length below its mount: a mount at height 0 with the default
    // 0.30 gives -0.30.
    wn.set_local_position(w.position - eng::vec3(0, settings.suspension_rest_length, 0));
    if (look.meshes) {
      auto& mr = wn.add<eng::MeshRenderer>();
      mr.mesh = eng::prim::wheel(w.radius, w.width);
      mr.set_shared_materials({tyre, tyre});
    }
    // A node is added for each wheel even without meshes, so the index here matches
    // settings.wheels, as the Vehicle expects when it poses them.
    v.wheel_nodes.push_back(&wn);
  }
  return v;
}

}  // namespace

Vehicle& build_vehicle(eng::Scene& s,
                       const std::string& name,
                       const VehicleSettings& settings,
                       const eng::vec3& position,
                       float yaw,
                       const VehicleLook& look) {
  return assemble(s.create(name), settings, position, yaw, look);
}

Vehicle& build_vehicle(eng::Node& parent,
                       const std::string& name,
                       const VehicleSettings& settings,
                       const eng::vec3& position,
                       float yaw,
                       const VehicleLook& look) {
  return assemble(parent.add_child(name), settings, position, yaw, look);
}

}  // namespace kit
