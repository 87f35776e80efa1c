#pragma once
// Vector maths on GLM, plus the one Euler-angle convention of the engine.
//
// Euler angles are in degrees. A rotation with angles (x, y, z) is composed as
// a turn about Z, then about X, then about Y: R = Ry(y) * Rx(x) * Rz(z).
// Reading angles back gives x in [-90, 90] and reports every component in
// 0 <= a < 360 (so x = -10 reads as 350). Past 90 about X the reading flips:
// (100, 0, 0) reads back as (80, 180, 180), the same orientation.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

using glm::quat;
using glm::vec2;
using glm::vec3;
using glm::vec4;
using glm::mat4;

quat quat_from_euler_deg(const vec3& euler_deg);
vec3 euler_deg_from_quat(const quat& q);
float wrap_degrees_360(float a);  // into [0, 360)

inline vec4 lerp_color(const vec4& a, const vec4& b, float t) {
  t = glm::clamp(t, 0.0f, 1.0f);
  return a + (b - a) * t;
}

}  // namespace eng
