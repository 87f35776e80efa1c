#pragma once
// "PhysicsTest": a small yard for the physics and the vehicles: ground, a
// prop tagged "Props", a wall, a bay-like trigger that counts stays, the
// three vehicle types (the one of the stored "Vehicle" type is active, the
// jeep for any other value), on-screen driving controls, a "UIManager" that
// receives "Crashed", and a camera with the follow camera.
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/scene.h"

namespace fixture_scenes {

inline constexpr std::string_view kPhysicsTest = "PhysicsTest";

void build_physics_test(eng::Scene& s);

// On the bay: counts trigger stays of colliders tagged "Player".
class BayStayCounter : public eng::Component {
 public:
  int stays = 0;  // every stay of a "Player" collider
  int other_stays = 0;  // stays of anything else
  void on_trigger_stay(eng::Collider& other) override;
};

// On "UIManager" in this scene only: takes the crash reports.
class CrashReceiver : public eng::Component {
 public:
  int reports = 0;
  float damage = 0;
  void Crashed(float amount);
  std::span<const eng::Operation> operations() const override;
};

}  // namespace fixture_scenes
