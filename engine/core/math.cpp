#include "engine/core/math.h"

#include <cmath>

namespace eng {

quat quat_from_euler_deg(const vec3& e) {
  const vec3 r = glm::radians(e);
  const quat qx = glm::angleAxis(r.x, vec3(1, 0, 0));
  const quat qy = glm::angleAxis(r.y, vec3(0, 1, 0));
  const quat qz = glm::angleAxis(r.z, vec3(0, 0, 1));
  return glm::normalize(qy * qx * qz);
}

float wrap_degrees_360(float a) {
  float w = std::fmod(a, 360.0f);
  if (w < 0) w += 360.0f;
  // fmod of a tiny negative number plus 360 can round to exactly 360.
  if (w >= 360.0f) w -= 360.0f;
  return w;
}

vec3 euler_deg_from_quat(const quat& q) {
  // For R = Ry Rx Rz: m[1][2] (row 1, column 2) = -sin x,
  // m[0][2] = sin y cos x, m[2][2] = cos y cos x, m[1][0] = sin z cos x, m[1][1] = cos z cos x.
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  auto at = [&](int row, int col) { return m[col][row]; };  // GLM is column-major
  const float sx = glm::clamp(-at(1, 2), -1.0f, 1.0f);
  float x = std::asin(sx);
  float y = 0, z = 0;
  if (std::abs(sx) < 0.99999f) {
    y = std::atan2(at(0, 2), at(2, 2));
    z = std::atan2(at(1, 0), at(1, 1));
  } else {
    // Looking straight up or down: Y and Z turn about the same axis; report it all as Y.
    z = 0;
    y = std::atan2(-at(2, 0), at(0, 0));
  }
  const vec3 d = glm::degrees(vec3(x, y, z));
  return {wrap_degrees_360(d.x), wrap_degrees_360(d.y), wrap_degrees_360(d.z)};
}

}  // namespace eng
