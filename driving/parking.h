#pragma once
// `Parking`: the parking bay of a level. The bay is a trigger volume; a
// collider tagged "Player" staying inside for 6 s in total (over any number
// of visits) completes the level: the on-screen controls hide at once, and
// one second later (sequence `PositionSet`) the parked message shows, the
// clock pauses, the reward of 100 goes to "GameManager" and `isComplete` is
// raised for the game manager's completion watch.
//
// The bay's outline (optional) shows the way in: dim from afar, brighter the
// nearer the vehicle ("Traffic") comes, green once the hold has run out.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/widgets.h"

namespace eng {
class Node;
class Collider;
struct Material;
}  // namespace eng

namespace driving {

class Parking : public eng::Component {
 public:
  static constexpr float kHoldSeconds = 6.0f;
  static constexpr float kSliderLimit = 5.0f;
  static constexpr double kCompleteDelay = 1.0;
  static constexpr int kReward = 100;

 private:
  float sec = kHoldSeconds;  // hold time still required

 public:
  eng::Text* ParkingText = nullptr;
  eng::Text* CountDownText = nullptr;
  bool isUp = false;  // the hold has run out; stays are ignored from then on
  eng::Node* CarControls = nullptr;
  eng::Node* Slider = nullptr;
  eng::Slider* ParkingTimeSlider = nullptr;
  eng::Material* Outline = nullptr;  // the outline's own material (unlit), coloured every frame

  // Outline colours and the distances (metres, vehicle to bay centre) between which it brightens.
  static constexpr eng::vec4 kOutlineDim{0.42f, 0.38f, 0.16f, 1.0f};
  static constexpr eng::vec4 kOutlineBright{1.0f, 0.88f, 0.2f, 1.0f};
  static constexpr eng::vec4 kOutlineParked{0.3f, 1.0f, 0.42f, 1.0f};
  static constexpr float kOutlineFar = 45.0f;
  static constexpr float kOutlineNear = 4.0f;

  void on_start() override;
  void on_update() override;
  void on_trigger_stay(eng::Collider& other) override;

  float remaining_hold() const { return sec; }
  // 0 (vehicle far or absent) .. 1 (vehicle at the bay): how bright the outline is.
  float outline_glow() const { return glow_; }

 private:
  eng::Sequence PositionSet();
  eng::Node* vehicle_ = nullptr;
  float glow_ = 0.0f;
};

}  // namespace driving
