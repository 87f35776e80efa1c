/*
 * Drives simple looping effects from game time: a blend value that swings between 0 and 1 tints or
 * fades whatever the object carries, and a steady spin.
 */
#include "driving/scenery_effects.h"

#include <cmath>

#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/render/model.h"
#include "engine/ui/widgets.h"

namespace driving {

float flasher::PingPong(float x) {
  // `r` is x wrapped into 0 to 2, also for negative x: 1.5 and -0.5 both give r = 1.5 and a result
  // of 0.5.
  const float r = x - 2.0f * std::floor(x / 2.0f);
  return 1.0f - std::fabs(r - 1.0f);
}

void flasher::on_update() {
  const float x = static_cast<float>(runtime().game_time()) * speed;
  const float b = PingPong(x);
  eng::Node& n = node();
  if (auto* sprite = n.get<eng::SpriteRenderer>())
    if (eng::Material* m = sprite->material(0)) m->color = eng::lerp_color(kGrey, kYellow, b);
  if (auto* mesh = n.get<eng::MeshRenderer>())
    if (eng::Material* m = mesh->material(0)) m->color = eng::lerp_color(kRed, kYellow, b);
  if (auto* light = n.get<eng::Light>()) light->color = eng::lerp_color(color1, color2, b);
  // Opacity swings between 0.4 and 1, so the group never vanishes.
  if (auto* group = n.get<eng::WidgetGroup>()) group->alpha = 0.4f + 0.6f * b;
}

void rotation::on_update() { node().rotate_local(eng::vec3(0, 0, 1), Speed * runtime().delta_time()); }

}  // namespace driving
