#pragma once
// The machine controllers: the selector's MainController and one controller
// per machine, each a short table of lever channels (machines/lever.h).
#include <span>

#include "engine/core/math.h"
#include "engine/core/message.h"
#include "machines/lever.h"

namespace eng {
class Node;
class Slider;
}  // namespace eng

namespace machines {

// The selector's four buttons: each loads its machine scene directly.
class MainController : public eng::Component {
 public:
  void Excavator();
  void CraneControll();
  void BullDozerControls();
  void LifterControlls();
  std::span<const eng::Operation> operations() const override;
};

// Excavator: the turning base, the front arm and the third part `fox`, all
// turned by RotationSpeed degrees a frame. Its sliders keep the range and
// value the scene gives them.
class ExcavatorControl : public LeverController {
 public:
  bool IsRight = false;
  bool IsLeft = false;
  bool IsUp = false;
  bool IsDown = false;
  bool IsFoxUperLimmit = false;  // fox reached its upper end; cleared by the lower command
  bool IsfoxLowerLimmit = false;  // fox reached its lower end; cleared by the upper command
  float RotationSpeed = 0;
  eng::Node* LoaderBase = nullptr;
  eng::Node* loaderFront = nullptr;
  eng::Node* fox = nullptr;
  eng::Slider* BaseRotation = nullptr;
  eng::Slider* FrontRotation = nullptr;
  eng::Slider* FoxRotation = nullptr;

  void MainMenu();
  void on_update() override;
  std::span<const eng::Operation> operations() const override;

 private:
  float localUpwardPlus1 = 0;
  float localDownWardPlus1 = 0;
  float localDownWardMinus1 = 0;
  float LocalUpWardMinus1 = 0;
  eng::vec3 UperLimmitReset{89, 0, 0};  // front arm pose at its upper end (lower-band command)
  eng::vec3 LowerLimmitReset{1, 0, 0};  // front arm pose at its lower end (upper-band command)
};

// A loader arm worked by the arrow keys and two on-screen controls that hold
// the base turning (right(true) on press, right(false) on release). Writes
// the front arm's x reading to the diagnostic log every frame.
class testing : public LeverController {
 public:
  bool IsRight = false;
  bool IsLeft = false;
  bool IsUp = false;
  bool IsDown = false;
  eng::Node* LoaderBase = nullptr;
  eng::Node* loaderFront = nullptr;
  float RotationSpeed = 0;
  float LocalEulerXUpward = 0;
  float LocalEulerXDownWard = 0;
  eng::vec3 ReasetMaxVector{89, 0, 0};
  eng::vec3 ReasetMinVector{1, 0, 0};

  void right(bool on);
  void left(bool on);
  void on_start() override;
  void on_update() override;
  std::span<const eng::Operation> operations() const override;

  // Bound from the scene: the operations take a whole number (1 pressed, 0 let go).
  void right_int(std::int32_t on) { right(on != 0); }
  void left_int(std::int32_t on) { left(on != 0); }

 private:
  float localUpwardPlus1 = 0;
  float localDownWardPlus1 = 0;
  float localDownWardMinus1 = 0;
  float LocalUpWardMinus1 = 0;
};

// Crawler crane: the base turning about its own X, the boom luffing about its
// own Y between 30 and 70, and the hook frozen and wound along its own X or
// released to the physics simulation.
class CrawlerCraneController : public LeverController {
 public:
  eng::Node* CrawlerBase = nullptr;
  eng::Node* FrontArm = nullptr;
  eng::Node* Hooks = nullptr;
  eng::Slider* HookSlider = nullptr;
  eng::Slider* FrontArmSlider = nullptr;
  eng::Slider* BaseSlider = nullptr;

  void MainMenu();
  void on_start() override;
  void on_update() override;
  std::span<const eng::Operation> operations() const override;
};

// Bulldozer: the front arm (275..359) and the jaws (320..359, snapping to 321).
class BulldozerController : public LeverController {
 public:
  eng::Node* FrontArm = nullptr;
  eng::Node* Jaws = nullptr;
  eng::Slider* ArmSlider = nullptr;
  eng::Slider* JawSlider = nullptr;

  void MainMenu();
  void on_start() override;
  void on_update() override;
  std::span<const eng::Operation> operations() const override;
};

// Fork lifter: the lift travels 0..1.8 units along its own Y at one unit per
// second of game time.
class LifterController : public LeverController {
 public:
  eng::Node* lifterLift = nullptr;
  eng::Slider* LiftingSlider = nullptr;

  void MainMenu();
  void on_start() override;
  void on_update() override;
  std::span<const eng::Operation> operations() const override;
};

// Dump truck: the tipping body between 1 and 44.9 degrees about its own X.
class DuperController : public LeverController {
 public:
  eng::Node* DumperRotateable = nullptr;
  eng::Slider* LiftingSlider = nullptr;

  void on_start() override;
  void on_update() override;
};

// Carrier: two inclined booms (70..89); the upper one works the four
// operator levers with it.
class CarrierControls : public LeverController {
 public:
  eng::Node* LeftLeverBig = nullptr;
  eng::Node* RightLeverBig = nullptr;
  eng::Node* LeftLeverSmall = nullptr;
  eng::Node* RightLeverSmall = nullptr;
  eng::Node* UpperInclined = nullptr;
  eng::Node* LowerInclined = nullptr;
  eng::Slider* UpperInclinedSlider = nullptr;
  eng::Slider* LowerInclinedSlider = nullptr;

  void on_start() override;
  void on_update() override;
};

}  // namespace machines
