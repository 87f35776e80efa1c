#pragma once
// CameraManager: switches the camera between views. Its target is the
// vehicle the follow camera beside it follows (set by the follow camera).
//
//   Follow  the follow camera moves the camera (this manager stays out)
//   Top     high above the parking bay, looking down, so the bay lines and
//           the vehicle are seen together: at least top_height up, higher
//           while the vehicle is far from the bay, so it stays in the picture
//           (up to max_top_height); above the target without a bay
//   Driver  at the driver's seat of the target, looking ahead
//
// The cycle key ('c') or the NextView operation steps through the views.
#include <span>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "kit/hooks.h"

namespace kit {

class CameraManager : public eng::Component {
 public:
  enum class View { Follow, Top, Driver };

  eng::Node* target = nullptr;
  eng::Node* bay = nullptr;  // the top view looks down on it
  // Asked for the bay when the top view has none, or its bay went inactive
  // (another level's bay); unset keeps `bay` as it is.
  NodeLookup find_bay;
  float top_height = 22.0f;
  float max_top_height = 110.0f;
  float top_margin = 12.0f;  // metres kept in view beyond the vehicle's centre (a bus, the HUD at the edge)
  float smoothing = 6.0f;  // per second
  static constexpr int kDefaultCycleKey = 'c';
  int cycle_key = kDefaultCycleKey;

  View view() const { return view_; }
  void set_view(View v);
  void NextView();
  std::span<const eng::Operation> operations() const override;

  // The driver's eye in the target's space: its child "DriverEye" when it
  // has one, else from its vehicle's size.
  eng::vec3 driver_eye() const;
  // How high the top view stands over `below` for the target at `at`.
  float top_view_height(const eng::vec3& below, const eng::vec3& at) const;

  void on_update() override;
  void on_late_update() override;

 private:
  View view_ = View::Follow;
  bool placed_ = false;
};

}  // namespace kit
