// The driving scene "GamePlay": assembles the environments, the vehicles
// with their levels, the camera, the interface, the sounds and the game
// manager from the content, and wires every field.
#include <string>

#include "driving/game_manager.h"
#include "driving/parking.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/model.h"
#include "kit/adverts/adverts.h"
#include "kit/camera/camera_manager.h"
#include "kit/camera/follow_camera.h"
#include "kit/vehicle/vehicle.h"
#include "scenes/gameplay.h"
#include "state/adverts.h"
#include "state/switches.h"

namespace scenes {

void build_gameplay(eng::Scene& s) {
  const std::string& error = content::game_content_error();
  gameplay::build_scene(s, error.empty() ? &content::game_content() : nullptr, error);
}

void gameplay::build_scene(eng::Scene& s, const content::GameContent* content_or_null, const std::string& error) {
  namespace gp = gameplay;
  static const content::GameContent kNone{};
  const content::GameContent& data = content_or_null ? *content_or_null : kNone;
  const bool have_content = content_or_null != nullptr;

  auto& sun = s.create("Sun");
  sun.add<eng::Environment>();
  sun.set_local_euler({50, -30, 0});
  auto& sunlight = sun.add<eng::Light>();
  sunlight.kind = eng::Light::Kind::Directional;
  sunlight.shadows = true;

  // The game manager first, so that its creation step (vehicle, paint,
  // environment) runs before anything else in the scene is created.
  auto& gm_node = s.create("GameManager");
  auto& gm = gm_node.add<driving::gameManager>();

  std::array<eng::Node*, 2> envs{};
  std::array<gp::VehicleParts, content::kVehicleTypes> vehicles{};
  if (have_content) {
    for (std::size_t i = 0; i < 2; ++i) envs[i] = &gp::build_environment(s, data.environments[i]);
    for (int t = 0; t < content::kVehicleTypes; ++t)
      vehicles[static_cast<std::size_t>(t)] = gp::build_vehicle(s, t, data.vehicles[static_cast<std::size_t>(t)]);
  }

  // The follow camera with the vehicles by type index, and the view switcher.
  auto& cam = s.create("Main Camera");
  cam.set_local_position({0, 8, -20});
  auto& camera = cam.add<eng::Camera>();
  camera.far_clip = 600;
  auto& follow = cam.add<kit::FollowCamera>();
  follow.choose = state::stored_vehicle;
  if (have_content)
    for (std::size_t t = 0; t < vehicles.size(); ++t) {
      const content::VehicleSpec& v = data.vehicles[t];
      follow.vehicles.push_back({vehicles[t].vehicle,
                                 v.camera_distance,
                                 v.camera_height,
                                 v.camera_pivot,
                                 v.camera_look_ahead,
                                 v.camera_look_height});
    }
  auto& views = cam.add<kit::CameraManager>();
  // The top view looks down on the bay of the level being driven: the one
  // active parking zone.
  views.find_bay = [](eng::Runtime& rt) -> eng::Node* {
    const auto bays = rt.find_all<driving::Parking>();
    return bays.empty() ? nullptr : &bays.front()->node();
  };

  gp::Panels ui = gp::build_panels(s, &views);
  if (have_content)
    for (int t = 0; t < content::kVehicleTypes; ++t) {
      auto ti = static_cast<std::size_t>(t);
      gp::build_levels(*vehicles[ti].mode_root, data.vehicles[ti], data.levels[ti], ui);
    }

  auto& music = gp::build_background_music(s);
  s.create("Admob").add<kit::Adverts>().showUnasked = state::unasked_adverts_on;

  // ---------------------------------------------------------------- the game manager's fields
  gm.MissionCompletePanel = ui.level_complete;
  gm.MissionFailedPanel = ui.level_failed;
  gm.GameCompletedPanel = ui.game_completed;
  gm.Environment1 = envs[0];
  gm.Environment2 = envs[1];
  gm.AutoMode = vehicles[0].mode_root;
  gm.JeepMode = vehicles[1].mode_root;
  gm.BusMode = vehicles[2].mode_root;
  gm.Player = vehicles[1].vehicle;  // replaced at set-up by the active "Traffic" vehicle
  gm.gameScorer = ui.score;
  gm.Timer = ui.timer;
  gm.TimerImg = ui.timer_img;
  gm.BgSounds = music.get<eng::AudioSource>();
  gm.rikshawMaterial = vehicles[0].body_material.get();
  gm.bussMaterials = vehicles[2].body_material.get();
  gm.JeepMesh = vehicles[1].body_renderer;
  gm.RikshawTexture = vehicles[0].paint_textures;
  gm.BusTexture = vehicles[2].paint_textures;
  gm.JeepColor = vehicles[1].paint_colors;
  if (have_content) {
    auto times = [&](int t) {
      std::vector<float> out;
      for (const auto& lv : data.levels[static_cast<std::size_t>(t)]) out.push_back(lv.time_limit);
      return out;
    };
    gm.AutoTimeMode = times(0);
    gm.JeepTimeMode = times(1);
    gm.BusTimeMode = times(2);
  } else {
    eng::log("GamePlay: built without levels, vehicles or environments: " + error);
  }
}

}  // namespace scenes
