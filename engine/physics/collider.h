#pragma once
// Collider: a shape on a node. Without a Rigidbody on the node or above it,
// the collider is static (ground, roads, walls). With one, it is part of that
// body's compound shape. A trigger collider (is_trigger) has no contact
// response; every physics step the components on its node get
// on_trigger_stay once for each body collider overlapping it.
//
// Sizes are in the node's local units and scaled by the node's world scale
// when the shape is built (at enable). Change a shape by disabling and
// enabling the collider.
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {

class Rigidbody;

class Collider : public Component {
 public:
  enum class Shape {
    Box,  // size: full extents
    Sphere,  // radius
    Capsule,  // radius and height (end to end), along local Y
    ConvexHull,  // points
    Mesh,  // points + indices (triangles); static only
  };

  Shape shape = Shape::Box;
  vec3 size{1.0f};
  float radius = 0.5f;
  float height = 2.0f;
  std::vector<vec3> points;
  std::vector<unsigned> indices;
  vec3 center{0.0f};  // offset of the shape from the node's origin, local units
  bool is_trigger = false;
  float friction = 0.6f;
  float restitution = 0.0f;

  // The body this collider is part of: the nearest enabled Rigidbody on this
  // node or above it; null for a static collider.
  Rigidbody* attached_body() const;

  void on_enable() override;
  void on_disable() override;

  // --- backend side (the world's bookkeeping; not for game code)
  void* backend_handle = nullptr;
};

// Convenience builders for scene code.
Collider& add_box_collider(Node& n, const vec3& size, const vec3& center = vec3(0.0f));
Collider& add_trigger_box(Node& n, const vec3& size, const vec3& center = vec3(0.0f));

}  // namespace eng
