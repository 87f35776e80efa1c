#pragma once
// `Parking`: the parking bay of a level. The bay is a trigger volume; a
// collider tagged "Player" staying inside for 6 s in total (over any number
// of visits) completes the level: the on-screen controls hide at once, and
// one second later (sequence `PositionSet`) the parked message shows, the
// clock pauses, the reward of 100 goes to "GameManager" and `isComplete` is
// raised for the game manager's completion watch.
#include "engine/core/component.h"
#include "engine/ui/widgets.h"

namespace eng {
class Node;
class Collider;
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

  void on_start() override;
  void on_trigger_stay(eng::Collider& other) override;

  float remaining_hold() const { return sec; }

 private:
  eng::Sequence PositionSet();
};

}  // namespace driving
