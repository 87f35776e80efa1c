#pragma once
// The machine yard: the selector "Main" and the machine scenes, built from
// content/machines.json (see yard_content.h) and the models in yard_models.cpp.
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/runtime.h"

namespace eng {
class Node;
class Scene;
class Slider;
class Component;
}  // namespace eng

namespace scenes::yard {

void build_selector(eng::Scene& s);
void build_excavator(eng::Scene& s);
void build_crane(eng::Scene& s);
void build_bulldozer(eng::Scene& s);
void build_lifter(eng::Scene& s);
void build_dumper(eng::Scene& s);
void build_carrier(eng::Scene& s);
void build_loader(eng::Scene& s);

// ---- models (yard_models.cpp): each returns the machine's root; the parts a
// controller moves are named after its fields and found below the root.
eng::Node& excavator_model(eng::Node& parent, const std::string& name);
eng::Node& loader_model(eng::Node& parent, const std::string& name);
eng::Node& crane_model(eng::Node& parent, const std::string& name);
eng::Node& bulldozer_model(eng::Node& parent, const std::string& name);
eng::Node& lifter_model(eng::Node& parent, const std::string& name);
eng::Node& dumper_model(eng::Node& parent, const std::string& name);
eng::Node& carrier_model(eng::Node& parent, const std::string& name);

// ---- shared pieces (yard_build.cpp)
// The ground with its collider, the sun and the sky.
void ground_and_sun(eng::Scene& s);
// A child with a box mesh of `size` centred `at`, in `color`.
eng::Node& block(eng::Node& parent, const std::string& name, eng::vec3 size, eng::vec3 at, eng::vec4 color);
eng::Node& cylinder(eng::Node& parent,
                    const std::string& name,
                    float radius,
                    float length,
                    eng::vec3 at,
                    eng::vec3 euler,
                    eng::vec4 color);
// Finds a part by name below `root` (depth first); null when there is none.
eng::Node* part(eng::Node& root, const std::string& name);

}  // namespace scenes::yard
