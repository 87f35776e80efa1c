// The follow camera picks the vehicle of the stored type with its framing,
// follows it from behind, moves the listener, and the camera manager's views.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/model.h"
#include "kit/camera/camera_manager.h"
#include "kit/camera/follow_camera.h"
#include "state/switches.h"
#include "vehicle_fixture.h"

using eng::vec3;

namespace {

struct CameraYard : physics_fixture::PhysicsWorld {
  std::vector<eng::Node*> cars;
  eng::Node* scene_target = nullptr;
  eng::Node* camera_node = nullptr;
  kit::FollowCamera* follow = nullptr;
  kit::CameraManager* manager = nullptr;

  // `listed` vehicles in the follow camera's list; the scene's own framing is 6 / 3 on "Scene car".
  void build(std::int32_t vehicle, std::size_t listed = 3, bool with_manager = true, bool framed_bus = false) {
    store.write(state::keys::kVehicle, vehicle);
    load("Cameras", [&, listed, with_manager, framed_bus](eng::Scene& s) {
      physics_fixture::ground(s);
      const char* names[] = {"Rikshaw", "Jeep", "Bus"};
      for (int i = 0; i < 3; ++i)
        cars.push_back(&physics_fixture::box_body(s, names[i], {-10.0f + 10.0f * static_cast<float>(i), 0.5f, 0}));
      scene_target = &physics_fixture::box_body(s, "Scene car", {0, 0.5f, 20.0f});
      camera_node = &s.create("Main Camera");
      camera_node->add<eng::Camera>();
      follow = &camera_node->add<kit::FollowCamera>();
      // The driving scene's framing of each type (content/vehicles.json).
      const float framing[][2] = {{7.5f, 5.0f}, {7.0f, 4.0f}, {9.0f, 3.5f}};
      for (std::size_t i = 0; i < listed; ++i) follow->vehicles.push_back({cars[i], framing[i][0], framing[i][1]});
      if (framed_bus && listed == 3) {  // the bus framed from the top of its back, looking ahead
        follow->vehicles[2].pivot = {0, 3.0f, -5.0f};
        follow->vehicles[2].look_ahead = 8.0f;
        follow->vehicles[2].look_height = 1.0f;
      }
      follow->choose = state::stored_vehicle;
      follow->target = scene_target;
      follow->distance = 6.0f;
      follow->height = 3.0f;
      if (with_manager) manager = &camera_node->add<kit::CameraManager>();
    });
    rt->frame(1.0 / 60.0);
  }
};

TEST(FollowCamera, StoredVehicleChoosesTargetDistanceAndHeight) {
  struct Row {
    std::int32_t vehicle;
    std::size_t listed;
    const char* target;
    float distance, height;
  };
  const Row rows[] = {
      {0, 3, "Rikshaw", 7.5f, 5.0f},
      {1, 3, "Jeep", 7.0f, 4.0f},
      {2, 3, "Bus", 9.0f, 3.5f},
      {3, 3, "Scene car", 6.0f, 3.0f},  // unknown type: the scene's values
      {-1, 3, "Scene car", 6.0f, 3.0f},  // negative: the same
      {2, 2, "Scene car", 6.0f, 3.0f},  // a list without that entry keeps the scene's values
      {1, 2, "Jeep", 7.0f, 4.0f},  // a short list still serves the types it has
  };
  for (const Row& r : rows) {
    CameraYard y;
    y.build(r.vehicle, r.listed);
    ASSERT_NE(y.follow->target, nullptr);
    EXPECT_EQ(y.follow->target->name(), r.target) << r.vehicle;
    EXPECT_EQ(y.follow->distance, r.distance) << r.vehicle;
    EXPECT_EQ(y.follow->height, r.height) << r.vehicle;
    EXPECT_EQ(y.follow->pivot, vec3(0)) << r.vehicle;
    EXPECT_EQ(y.follow->look_ahead, 0.0f) << r.vehicle;
    EXPECT_EQ(y.follow->target_body, y.follow->target->get<eng::Rigidbody>()) << r.vehicle;
    EXPECT_EQ(y.follow->camera, y.camera_node->get<eng::Camera>()) << r.vehicle;
    EXPECT_EQ(y.manager->target, y.follow->target) << r.vehicle;
  }
}

TEST(FollowCamera, FollowsBehindAndAboveAndMovesTheListener) {
  CameraYard y;
  y.build(2, 3, false);
  eng::Node& bus = *y.cars[2];
  // Placed at once, then eased after the target as it turns and moves away.
  EXPECT_NEAR(y.camera_node->position().y, bus.position().y + 3.5f, 0.05f);
  EXPECT_NEAR(y.camera_node->position().z, bus.position().z - 9.0f, 0.05f);
  bus.set_position({40.0f, 0.5f, 40.0f});
  bus.set_rotation(eng::quat_from_euler_deg({0, 90.0f, 0}));  // now facing +X
  y.rt->frame(1.0 / 60.0);
  EXPECT_GT(glm::length(y.camera_node->position() - (bus.position() - vec3(9.0f, -3.5f, 0))), 5.0f);  // smoothing
  for (int i = 0; i < 240; ++i) y.rt->frame(1.0 / 60.0);
  const vec3 want = bus.position() + vec3(-9.0f, 3.5f, 0);
  EXPECT_LT(glm::length(y.camera_node->position() - want), 0.2f);
  // It looks at the target: the target lies ahead of the camera.
  const vec3 to_target = glm::normalize(bus.position() - y.camera_node->position());
  EXPECT_GT(glm::dot(y.camera_node->forward(), to_target), 0.95f);
  EXPECT_LT(glm::length(y.audio.listener_position() - y.camera_node->position()), 1e-4f);
}

// A long, tall vehicle's framing: distance and height measured from its
// pivot (the top of its back, in its own frame as it heads), and a look point
// ahead of it, so the camera clears its roof and looks down the road.
TEST(FollowCamera, PivotAndLookPointFrameTheRoadAhead) {
  CameraYard y;
  y.build(2, 3, false, true);
  EXPECT_EQ(y.follow->pivot, vec3(0, 3.0f, -5.0f));  // the chosen vehicle's framing
  EXPECT_EQ(y.follow->look_ahead, 8.0f);
  EXPECT_EQ(y.follow->look_height, 1.0f);
  eng::Node& bus = *y.cars[2];
  bus.set_rotation(eng::quat_from_euler_deg({0, 90.0f, 0}));  // heading +X
  y.follow->pivot = {0.5f, 3.0f, -5.0f};
  y.follow->snap();
  const vec3 at = bus.position();
  // 5 m back along -X, 0.5 m to its right (-Z when heading +X), 3 m up; then 9 behind and 3.5 above.
  const vec3 want = at + vec3(-5.0f - 9.0f, 3.0f + 3.5f, -0.5f);
  EXPECT_LT(glm::length(y.camera_node->position() - want), 1e-3f);
  EXPECT_LT(glm::length(y.follow->look_point() - (at + vec3(8.0f, 1.0f, 0))), 1e-3f);
  EXPECT_GT(glm::dot(y.camera_node->forward(), glm::normalize(at + vec3(8.0f, 1.0f, 0) - want)), 0.9999f);
  // A vehicle that pitches (nose up a ramp) does not tip the framing.
  bus.set_rotation(eng::quat_from_euler_deg({-20.0f, 90.0f, 0}));
  EXPECT_LT(glm::length(y.follow->desired_position() - want), 1e-3f);
}

TEST(CameraManager, CycleKeySwitchesViewsAndFollowResumes) {
  CameraYard y;
  y.build(1);
  eng::Node& jeep = *y.cars[1];
  eng::Node& bay = y.rt->scene()->create("Bay");
  bay.set_position({0, 0, 30.0f});
  y.manager->bay = &bay;
  using View = kit::CameraManager::View;
  ASSERT_EQ(y.manager->view(), View::Follow);

  y.input.key_down('c');
  y.rt->frame(1.0 / 60.0);
  y.input.key_up('c');
  EXPECT_EQ(y.manager->view(), View::Top);
  for (int i = 0; i < 120; ++i) y.rt->frame(1.0 / 60.0);
  EXPECT_NEAR(y.camera_node->position().x, 0.0f, 0.05f);
  EXPECT_NEAR(y.camera_node->position().z, 30.0f, 0.05f);
  EXPECT_GT(y.camera_node->position().y, 15.0f);
  EXPECT_LT(y.camera_node->forward().y, -0.99f);  // straight down

  y.manager->NextView();
  y.rt->frame(1.0 / 60.0);
  EXPECT_EQ(y.manager->view(), View::Driver);
  EXPECT_LT(glm::length(y.camera_node->position() - jeep.position()), 2.0f);  // inside the vehicle
  EXPECT_GT(glm::dot(y.camera_node->forward(), jeep.forward()), 0.99f);

  y.manager->NextView();
  y.rt->frame(1.0 / 60.0);
  EXPECT_EQ(y.manager->view(), View::Follow);
  EXPECT_NEAR(y.camera_node->position().z, jeep.position().z - 7.0f, 0.1f);  // back behind at once
}

// The top view finds the bay through its hook, stands over it, and rises
// while the vehicle is far, so the vehicle stays inside the picture.
TEST(CameraManager, TopViewFindsTheBayAndKeepsTheVehicleInView) {
  struct Case {
    const char* name;
    float bay_z;  // the vehicle stands near z = 0
  };
  for (const Case c : {Case{"bay close by", 6.0f}, Case{"bay 45 m ahead", 45.0f}, Case{"bay 400 m off", 400.0f}}) {
    SCOPED_TRACE(c.name);
    CameraYard y;
    y.build(1);
    eng::Node& jeep = *y.cars[1];
    eng::Node& bay = y.rt->scene()->create("Bay");
    bay.set_position({jeep.position().x, 0, c.bay_z});
    int asked = 0;
    y.manager->find_bay = [&](eng::Runtime&) {
      ++asked;
      return &bay;
    };
    y.manager->set_view(kit::CameraManager::View::Top);
    for (int i = 0; i < 240; ++i) y.rt->frame(1.0 / 60.0);
    EXPECT_EQ(y.manager->bay, &bay);
    EXPECT_EQ(asked, 1);  // asked once, then kept while it stays active
    const vec3 cam = y.camera_node->position();
    EXPECT_NEAR(cam.x, bay.position().x, 0.05f);
    EXPECT_NEAR(cam.z, bay.position().z, 0.05f);
    EXPECT_GE(cam.y, y.manager->top_height - 0.05f);
    EXPECT_LE(cam.y, y.manager->max_top_height + 0.05f);
    // The vehicle's angle off the straight-down view, against half the field of view.
    const float fov = y.camera_node->get<eng::Camera>()->fov_degrees;
    const float off = glm::degrees(std::atan2(std::abs(jeep.position().z - cam.z), cam.y - jeep.position().y));
    if (c.bay_z < 100.0f)
      EXPECT_LT(off, 0.5f * fov) << "the vehicle is out of the picture, camera at " << cam.y << " m";
    else EXPECT_NEAR(cam.y, y.manager->max_top_height, 0.05f);  // no higher than the cap
  }
}

}  // namespace
