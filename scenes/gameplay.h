#pragma once
// The driving scene "GamePlay", built from the content in content/. The
// builder is split by concern; each part returns what the game manager and
// the panels need to be wired to it.
//
// Layout of the scene (roots):
//   Main Camera        follow camera with its vehicle list, camera manager
//   Sun                scene look (sun, sky, fog)
//   GameManager        gameManager
//   Environment1/2     the city block and the market yard (inactive)
//   AutoMode/JeepMode/BusMode   (inactive) each: the vehicle (tag "Traffic",
//                      one collider tagged "Player"; its lamps follow it, its
//                      looks under "Model": "Body panels" or the jeep's
//                      "JeepMesh", "Glass", "Lamps", the jeep's "Spare wheel";
//                      "DriverEye" where the seat view sits), LevelContainer (tag
//                      "Levels": the 15 level roots, inactive, each with its
//                      bay "Parking" and props tagged "Props") and
//                      PlayerPositionsContainer (tag "Position": 15 start points)
//   BgSounds           the drive's background music (musicController)
//   Canvas             soundController with the street ambience; below it
//                      UIManager (UIController and its click) with every panel
//   Admob              kit::Adverts
#include <array>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/scene.h"
#include "engine/render/model.h"
#include "engine/ui/widgets.h"
#include "scenes/gameplay_content.h"

namespace kit {
class Vehicle;
class VehicleLights;
}  // namespace kit
namespace driving {
class DriveHud;
}

namespace scenes {
// Builds the whole driving scene (registered as "GamePlay").
void build_gameplay(eng::Scene& s);
}  // namespace scenes

namespace scenes::gameplay {

// The scene from the given content; without content (it failed to load,
// `error` says why) the scene still has its interface, camera and game
// manager, so the drive starts, logs what is missing and shows the panels.
void build_scene(eng::Scene& s, const content::GameContent* content_or_null, const std::string& error);

// --- environments (gameplay_environments.cpp)
// Builds an environment root (inactive) from its layout.
eng::Node& build_environment(eng::Scene& s, const content::EnvironmentLayout& env);

// --- vehicles (gameplay_vehicles.cpp)
struct VehicleParts {
  eng::Node* mode_root = nullptr;  // AutoMode / JeepMode / BusMode
  eng::Node* vehicle = nullptr;  // tagged "Traffic"
  kit::Vehicle* physics = nullptr;
  kit::VehicleLights* lights = nullptr;  // its head, tail, brake and reversing lamps
  eng::MaterialRef body_material;  // the shared body material (auto-rickshaw, bus)
  eng::MeshRenderer* body_renderer = nullptr;  // the jeep's body: slot 3 is the paint
  std::vector<eng::TextureRef> paint_textures;  // auto-rickshaw and bus
  std::vector<eng::vec4> paint_colors;  // jeep
};
// Names of the three vehicle roots and vehicles, by type index.
inline constexpr std::array<const char*, content::kVehicleTypes> kModeRoots = {"AutoMode", "JeepMode", "BusMode"};
inline constexpr std::array<const char*, content::kVehicleTypes> kVehicleNames = {"AutoRickshaw", "Jeep", "Bus"};
// Height of a vehicle's origin above the ground at a start point.
float spawn_height(const kit::VehicleSettings& tuning);
VehicleParts build_vehicle(eng::Scene& s, int type, const content::VehicleSpec& vspec);
// The looks of a vehicle type: the child "Model" of `car` with the body in
// its first paint (the auto-rickshaw's and the bus's body share one material
// painted through its main texture; the jeep's body renderer is painted
// through the colour of its fourth slot), its glass, its lamps, and every
// paint to switch to; and the child "DriverEye" of `car`, where the seat
// view's camera sits. The meshes are shared by every vehicle of the type.
struct ModelParts {
  eng::MaterialRef body_material;  // auto-rickshaw, bus
  eng::MeshRenderer* body_renderer = nullptr;  // jeep
  eng::MeshRenderer* lamps = nullptr;  // slots: head, tail, brake, reversing lamps
  std::vector<eng::TextureRef> paint_textures;  // auto-rickshaw, bus
  std::vector<eng::vec4> paint_colors;  // jeep
};
ModelParts build_vehicle_model(eng::Node& car, int type, const content::VehicleSpec& vspec);
// A tyre and hub on a wheel node.
void add_wheel_mesh(eng::Node& wheel, float radius, float width);
// A vehicle of that type standing on its wheels, painted in paint `paint`,
// without physics: for showrooms. Its origin is the suspension mount, so it
// stands on the ground when placed at spawn_height of its tuning.
eng::Node& build_showroom_vehicle(
    eng::Node& parent, const std::string& name, int type, const content::VehicleSpec& vspec, std::size_t paint);
// The paint texture of one paint scheme, made by code.
eng::TextureRef paint_texture(const content::Paint& paint, int type, int index);

// A new child at a ground position (x, z), height y and heading (degrees about Y).
eng::Node& placed(eng::Node& parent, std::string name, eng::vec2 pos, float y, float heading);

// --- the interface (gameplay_panels.cpp)
struct Panels {
  eng::Node* canvas = nullptr;
  eng::Node* ui_manager = nullptr;
  eng::Node* game_play_ui = nullptr;
  driving::DriveHud* hud = nullptr;  // the guidance, meters, panel lines and control layout
  eng::Node* car_controls = nullptr;  // carries kit::DrivingControls
  eng::Node* pause = nullptr;
  eng::Node* level_failed = nullptr;
  eng::Node* level_complete = nullptr;
  eng::Node* game_completed = nullptr;
  eng::Node* exit = nullptr;
  eng::Node* crash = nullptr;
  eng::Node* settings = nullptr;
  eng::Node* loading = nullptr;
  eng::Node* damage = nullptr;
  eng::Node* timer_img = nullptr;
  eng::Text* timer = nullptr;
  eng::Text* score = nullptr;
  eng::Node* slider_root = nullptr;
  eng::Slider* slider = nullptr;
  eng::Text* count_down = nullptr;
  eng::Text* parked = nullptr;
};
// The loading panel "Loading" (inactive) under `parent`, with the loading
// screen set up to load "GamePlay" with its tips, pictures and sounds.
eng::Node& build_loading_panel(eng::Node& parent);
// `camera_views`: the camera manager whose NextView the settings panel offers (may be null).
Panels build_panels(eng::Scene& s, eng::Component* camera_views);

// --- levels (gameplay_levels.cpp)
// Fills a vehicle root with its level container and start-point container.
void build_levels(eng::Node& mode_root,
                  const content::VehicleSpec& vspec,
                  const std::vector<content::Level>& levels,
                  const Panels& ui);

// --- audio (gameplay_audio.cpp)
eng::ClipRef street_ambience();  // a loop of distant traffic for the effects switch
eng::Node& build_background_music(eng::Scene& s);  // "BgSounds" with musicController

}  // namespace scenes::gameplay
