#pragma once
// The three player vehicles as low-poly models made by code: the
// auto-rickshaw (three wheels, a canopy on posts, a handlebar), the jeep (an
// open tub with a bonnet, a folding windscreen, a roll bar and a spare wheel)
// and the bus (a band of windows, two doors, seats inside). The drive and the
// menu's showrooms draw the same models.
//
// A model is made once per shape and shared by every vehicle and showroom
// that asks for it (meshes are never changed once made). Each model is in
// the vehicle's own space: origin at the wheels' suspension mounts, +Z
// forward, +X right, +Y up.
#include <vector>

#include "engine/render/model.h"

namespace art {

// What a model is made from: its type, outer size and the wheels it stands on.
struct VehicleShape {
  struct Wheel {
    eng::vec3 hub{0};  // where the wheel's centre sits when the vehicle stands
    float radius = 0.35f;
    float width = 0.25f;
  };
  int type = 0;  // 0 auto-rickshaw, 1 jeep, 2 bus
  int paint_texture_size = 64;  // of its paint textures
  float width = 1.5f, height = 1.8f, length = 2.9f;
  float center_z = 0;  // the middle of its length
  std::vector<Wheel> wheels;
  float ground() const;  // the ground below the origin: the lowest wheel's bottom
};

// The material slots of a body mesh. `solid` is drawn with the paint's
// material too, but every point of it samples the paint texture's swatch
// (kPaintSwatchUv): panels in the paint's plain base colour, whatever its
// pattern (the auto-rickshaw's canopy).
struct BodySlots {
  int paint, trim, dark, interior, solid, count;
};
// A paint texture keeps its base colour in its 2 x 2 corner texels at the
// origin; this point samples only them.
inline constexpr float kPaintSwatchTexels = 2.0f;
eng::vec2 paint_swatch_uv(int texture_size);
BodySlots body_slots(int type);  // the jeep keeps its paint in slot 3, the others in slot 0

// Slots of the lamps mesh.
enum LampSlot { kHeadLamps = 0, kTailLamps, kBrakeLamps, kReverseLamps, kLampSlots };

struct VehicleModel {
  eng::MeshRef body;  // opaque panels, interior and trim, drawn at body_at
  eng::vec3 body_at{0};  // the middle of the painted body
  eng::MeshRef glass;  // windscreen and windows, at the origin
  eng::MeshRef lamps;  // head, tail, brake and reversing lamps, at the origin
  eng::vec3 driver_eye{0};  // where the driver's eyes are
  bool spare = false;  // the jeep's spare wheel at the back
  eng::vec3 spare_at{0}, spare_euler{0};
  float spare_radius = 0, spare_width = 0;
};

const VehicleModel& vehicle_model(const VehicleShape& shape);
// A wheel: the tyre in slot 0, the rim in slot 1, with marks on the rim that
// show it turning. Made once per size.
eng::MeshRef wheel_mesh(float radius, float width);

}  // namespace art
