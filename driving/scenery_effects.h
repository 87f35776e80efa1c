#pragma once
// Scenery effects: `flasher` pulses the colour of the renderers and light on
// its object (and the opacity of a widget group) back and forth with game
// time; `rotation` spins its object about its own Z axis.
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace driving {

class flasher : public eng::Component {
 public:
  float speed = 1.0f;  // one end to the other in 1/speed seconds
  eng::vec4 color1{1.0f};  // light colour at blend 0
  eng::vec4 color2{0, 0, 0, 1.0f};  // light colour at blend 1

  static inline const eng::vec4 kGrey{0.5f, 0.5f, 0.5f, 1.0f};
  static inline const eng::vec4 kYellow{1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f};
  static inline const eng::vec4 kRed{1.0f, 0.0f, 0.0f, 1.0f};

  void on_update() override;

  // Ping-pong of x over length 1: rises 0 -> 1 and falls back every 2 units.
  static float PingPong(float x);
};

class rotation : public eng::Component {
 public:
  float Speed = 0.0f;  // degrees per second about the local Z axis

  void on_update() override;
};

}  // namespace driving
