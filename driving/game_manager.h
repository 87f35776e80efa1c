#pragma once
// `gameManager`: the controller of one drive, on the object "GameManager".
//
// On creation it activates the stored vehicle type's root and paints it, then
// the level's environment. Before its first frame it finds the level and
// start-point containers and the vehicle, places the vehicle, activates the
// level root and, in timed mode, takes the level's time limit. Every frame it
// runs the clock (timed mode) and then the completion watch. It receives the
// named messages "CalculateScore" (reward) and "MissionFailed" (crash failure).
//
// Missing scene content never crashes a drive: the step that needs it stops
// (with a line in the diagnostic log) and the steps before it stay done.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/model.h"
#include "engine/ui/widgets.h"

namespace eng {
class Node;
}

namespace driving {

class gameManager : public eng::Component {
 public:
  // --- scene fields, in the order the scene lists them
  eng::Node* MissionCompletePanel = nullptr;
  eng::Node* MissionFailedPanel = nullptr;
  eng::Node* GameCompletedPanel = nullptr;  // wired; nothing uses it
  eng::Node* Environment1 = nullptr;
  eng::Node* Environment2 = nullptr;
  eng::Node* BusMode = nullptr;
  eng::Node* JeepMode = nullptr;
  eng::Node* AutoMode = nullptr;
  eng::Node* Player = nullptr;  // replaced by the active "Traffic" node
  eng::Node* PlayerPositionsContainer = nullptr;  // filled at set-up ("Position")
  std::vector<eng::Node*> PlayerPositions;  // filled at set-up
  eng::Node* LevelContainer = nullptr;  // filled at set-up ("Levels")
  std::vector<eng::Node*> Levels;  // filled at set-up
  std::int32_t gameScore = 0;
  float gameTime = 0.0f;  // seconds left in timed mode
  std::vector<float> BusTimeMode;
  std::vector<float> JeepTimeMode;
  std::vector<float> AutoTimeMode;
  float totaltime = 0.0f;  // nothing uses it
  float minutes = 0.0f;
  float seconds = 0.0f;
  float miliseconds = 0.0f;  // free-running hundredths counter of the clock
  bool isMissionCompleted = false;
  eng::Text* gameScorer = nullptr;  // may be absent
  eng::Text* Timer = nullptr;
  eng::Node* TimerImg = nullptr;
  eng::AudioSource* BgSounds = nullptr;
  eng::Material* bussMaterials = nullptr;  // shared body material of the bus
  eng::Material* rikshawMaterial = nullptr;  // shared body material of the auto-rickshaw
  eng::MeshRenderer* JeepMesh = nullptr;  // slot 3 carries the jeep's paint colour
  std::vector<eng::TextureRef> BusTexture;
  std::vector<eng::TextureRef> RikshawTexture;
  std::vector<eng::vec4> JeepColor;

  // --- handlers
  void on_create() override;
  void on_start() override;
  void on_update() override;

  // --- operations
  void EnivormnetSetting();
  void FreeGamePlay();
  void TimeBasedGamePlay();
  void SetPlayerPosition();
  void CalculateScore(std::int32_t counter);
  // The two timed sequences; starting them is the caller's step.
  eng::Sequence MissionCompleted();
  eng::Sequence MissionFailed();
  // Receiver of the named message "MissionFailed": starts the failure sequence.
  void StartMissionFailed();

  std::span<const eng::Operation> operations() const override;

  // --- for the interface: how the drive went
  // Why the level failed, the first time it did: the clock ran out, or the
  // player acknowledged the crash panel of a wrecked vehicle.
  enum class Failure { None, TimeRanOut, Wrecked };
  Failure failure() const { return failure_; }
  // Seconds of game time driven so far: it stops while paused and once the
  // drive has completed or failed.
  float drive_seconds() const { return drive_seconds_; }

  // The clock text for a remaining time split into its three display values:
  // each a whole number of at least two digits, colon-separated ("01:15:42").
  static std::string FormatClock(float minutes, float seconds, float hundredths);

 private:
  void VehicleAndPaint();
  void SetUp();
  void Clock();
  void CompletionWatch();

  Failure failure_ = Failure::None;
  float drive_seconds_ = 0.0f;
};

}  // namespace driving
