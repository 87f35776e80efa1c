#pragma once
// The driving scene's content, read from content/: the two environments
// (environments.json), the three vehicle types with their paints
// (vehicles.json) and fifteen levels per vehicle type (levels/<type>.json).
//
// Plan coordinates: positions are [x, z] on the ground (y = 0), headings are
// degrees of yaw about +Y, 0 facing +Z and 90 facing +X (the engine's Euler
// convention), so the forward of heading h is (sin h, 0, cos h).
//
// Loading validates everything the scene builder relies on; a malformed file
// throws ContentError whose message names the file and the item that is
// wrong ("levels/bus.json: level 3: bay.size: expected two positive numbers").
#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "kit/vehicle/vehicle_settings.h"
#include "state/keys.h"

namespace scenes::content {

class ContentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr int kLevelsPerVehicle = state::keys::kLevelsPerType;
inline constexpr int kVehicleTypes = state::keys::kVehicleTypes;
inline constexpr int kMinPaints = 6;

// --- environments
struct Block {  // a box standing on the ground
  std::string kind;  // road, pavement, building, wall, stall, shed, crates, yard
  eng::vec2 pos{0};  // centre
  eng::vec2 size{1};  // x and z extents before the heading turns it
  float height = 1;
  float heading = 0;
  eng::vec4 color{1};
  bool solid = true;  // collides, and routes must keep clear of it
};
struct Decor {  // lamps, trees, signs, fans, signals, dock lights
  std::string kind;
  eng::vec2 pos{0};
  float heading = 0;
  float spin = 0;  // degrees per second for spinning kinds
  float lift = 0;  // height above the ground
};
struct EnvironmentLayout {
  std::string name;  // "Environment1" / "Environment2"
  std::string title;
  eng::vec2 ground{100};
  eng::vec4 ground_color{1};
  eng::vec4 bounds{0};  // drivable area: min x, min z, max x, max z
  std::vector<Block> blocks;
  std::vector<Decor> decor;
};

// --- vehicles
struct Paint {  // a body texture made by code
  std::string name;
  std::string pattern;  // band, stripes, checks, dots, chevron, diagonal
  eng::vec4 base{1}, accent{1};
};
// How the store offers one paint: its price in cash and its four ratings
// (engine, speed, stability, brakes; 0..100, the first three shown as bars).
struct Offer {
  std::int32_t price = 0;
  std::array<float, 4> ratings{0, 0, 0, 0};
};
// The handling a vehicle's tuning is meant to give, as ranges written beside
// it ("expect" in vehicle_tunings.json). The game does not use them; the
// kit's tests drive the vehicle in the physics world and hold its measured
// figures to them.
struct FigureRange {
  float low = 0, high = 0;
  bool holds(float v) const { return v >= low && v <= high; }
};
struct HandlingExpect {
  bool given = false;  // the tuning carries an "expect" block
  FigureRange to_30_kmh_s;  // seconds from rest to 30 km/h, full throttle
  FigureRange top_speed_kmh;  // full throttle on a long straight
  FigureRange stop_from_30_kmh_m;  // metres to a standstill under full brake
  FigureRange coast_loss_3s_kmh;  // speed lost in 3 s with the accelerator let go at 30 km/h
  FigureRange turn_radius_m;  // circle of the vehicle's centre at full lock, walking pace
};
struct VehicleSpec {
  std::string key;  // autorickshaw, jeep, bus (also the level file's name)
  std::string name;
  float width = 1, length = 1, height = 1;
  eng::vec4 body{1}, trim{1};
  // The follow camera's framing: distance behind and height above the pivot
  // (a point in the vehicle's frame: x right, y up, z ahead), and the look
  // point ahead of and above the vehicle.
  float camera_distance = 7, camera_height = 4;
  eng::vec3 camera_pivot{0};
  float camera_look_ahead = 0, camera_look_height = 1.2f;
  kit::VehicleSettings tuning;  // how it drives (vehicle_tunings.json)
  HandlingExpect handling;  // what the tuning should give (vehicle_tunings.json)
  std::vector<Paint> paints;  // auto-rickshaw and bus
  std::vector<eng::vec4> colors;  // jeep
  std::vector<std::string> color_names;  // jeep, one per colour
  // The store's offer of each paint, in paint order: one per entry of
  // `paints` (auto-rickshaw, bus) or `colors` (jeep).
  std::vector<Offer> offers;
  std::size_t paint_count() const { return paints.empty() ? colors.size() : paints.size(); }
  // The display name of paint i.
  std::string paint_name(std::size_t i) const;
};

// --- levels
struct Pose {
  eng::vec2 pos{0};
  float heading = 0;
};
struct Bay {
  eng::vec2 pos{0};
  float heading = 0;  // the heading of a vehicle parked in it
  eng::vec2 size{1};  // width across, length along the heading
};
struct Prop {
  std::string kind;  // cone, barrier, crate, barrel, parked_car
  eng::vec2 pos{0};
  float heading = 0;
};
struct Level {
  std::string name;
  float time_limit = 60;  // seconds, for the timed mode
  Pose start;
  // Waypoints driven forwards after the start; then the bay is entered,
  // forwards, or backwards when `reverse` is set.
  std::vector<eng::vec2> route;
  bool reverse = false;
  Bay bay;
  std::vector<Prop> props;
};

struct GameContent {
  std::array<EnvironmentLayout, 2> environments;
  std::array<VehicleSpec, kVehicleTypes> vehicles;
  std::array<std::vector<Level>, kVehicleTypes> levels;  // by vehicle type index
};

// Footprint of a prop kind: width (x), length (z) and height.
eng::vec3 prop_extent(const std::string& kind);
bool known_prop_kind(const std::string& kind);

// The environment (0 or 1) that the game manager activates for a level
// index: levels 1, 4, 6 and 8 are in the yard, the others in the city.
int environment_for_level(int level);

// Reads and validates everything below `dir`; throws ContentError.
GameContent load_content(const std::filesystem::path& dir);
// One level file (used by load_content and by tests on broken files).
std::vector<Level> load_levels(const std::filesystem::path& file);
// The same checks on a file's text; `label` names it in errors
// ("levels/bus.json"). Throw ContentError, whatever the text.
std::vector<Level> parse_levels(const std::string& body, const std::string& label);
std::array<EnvironmentLayout, 2> parse_environments(const std::string& body);
std::array<VehicleSpec, kVehicleTypes> parse_vehicles(const std::string& body);
// vehicle_tunings.json: sets the tuning of each of `vehicles` (by key).
void parse_tunings(const std::string& body, std::array<VehicleSpec, kVehicleTypes>& vehicles);

// The game's content from the build's content folder, loaded once. On a
// load error, logs the message and returns empty content (no levels).
const GameContent& game_content();
// The error of that load, empty when it succeeded.
const std::string& game_content_error();

}  // namespace scenes::content
