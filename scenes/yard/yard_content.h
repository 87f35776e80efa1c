#pragma once
// content/machines.json: for each machine scene its title, the key card, the
// camera's framing, the controller's tuning and the start pose of the parts.
#include <map>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace scenes::yard {

struct MachineScene {
  std::string title;
  std::vector<std::string> keys;  // lines of the on-screen key card
  eng::vec3 camera_target{0, 1.5f, 0};
  float camera_distance = 12, camera_yaw = 35, camera_pitch = 22;
  std::map<std::string, float> tuning;  // controller values the scene sets (RotationSpeed, ...)
  std::map<std::string, eng::vec3> euler;  // local Euler angles of parts by name
  std::map<std::string, eng::vec3> position;  // local positions of parts by name
};

struct YardContent {
  std::map<std::string, MachineScene> scenes;  // by scene name
};

// Parses the text of machines.json; on a fault, `error` names the item
// ("machines.json: CraneControll: camera.distance: expected a positive number").
bool parse_yard_content(const std::string& text, YardContent& out, std::string& error);

// The file of the content folder, read once; an unreadable or malformed file
// leaves the scenes with their built-in values and one log line.
const YardContent& yard_content();
// The entry of one scene (the built-in values when the file has none).
const MachineScene& machine_scene(const std::string& name);

}  // namespace scenes::yard
