#pragma once
// Builds a complete player vehicle under a node: the body (Rigidbody with
// the type's mass), the chassis collider on a child tagged "Player", the
// Vehicle component with its clips, and wheel visuals. Scene builders of the
// driving scene and of test scenes share it, so every vehicle is assembled
// the same way.
#include <string>

#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "kit/vehicle/vehicle.h"

namespace kit {

struct VehicleLook {
  eng::vec4 body_color{0.95f, 0.78f, 0.10f, 1.0f};
  eng::vec4 wheel_color{0.08f, 0.08f, 0.08f, 1.0f};
  bool meshes = true;  // renderers for the body and wheels
  int crash_variants = 3;  // crash clips in the crash sounds list (0: crash handling off)
};

// A new root node `name` at `position`, facing `yaw_degrees` about +Y.
Vehicle& build_vehicle(eng::Scene& s,
                       const std::string& name,
                       const VehicleSettings& settings,
                       const eng::vec3& position,
                       float yaw_degrees = 0.0f,
                       const VehicleLook& look = {});
// The same under an existing parent node.
Vehicle& build_vehicle(eng::Node& parent,
                       const std::string& name,
                       const VehicleSettings& settings,
                       const eng::vec3& position,
                       float yaw_degrees = 0.0f,
                       const VehicleLook& look = {});

}  // namespace kit
