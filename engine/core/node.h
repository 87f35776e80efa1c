#pragma once
// Node: a scene object. It has an exact, case-sensitive name, a tag, its own
// active state, a parent, ordered children, a transform and components.
//
// Transform: local position, rotation (quaternion) and scale relative to the
// parent; world values are derived through the parent chain. Euler angles use
// the engine's convention (math.h).
//
// Lifetime: nodes are owned by their scene (or by their parent). Do not keep
// a Node* across a scene load; find it again by name or tag.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {

class Scene;

class Node {
 public:
  Node(Scene* scene, std::string name);
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // --- identity
  const std::string& name() const { return name_; }
  void set_name(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string t) { tag_ = std::move(t); }
  Scene* scene() const { return scene_; }
  Runtime* runtime() const;

  // --- activation
  bool active_self() const { return active_self_; }
  bool active_in_hierarchy() const { return active_in_hierarchy_; }
  void set_active(bool on);

  // --- hierarchy
  Node* parent() const { return parent_; }
  const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
  Node* child(std::size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
  Node& add_child(std::string name);  // new child at the end
  Node* find_child(std::string_view path) const;  // "a/b/c" below this node, active or not
  bool is_ancestor_of(const Node& other) const;
  std::string path() const;  // "Root/Child/Leaf"

  // --- components
  template <typename T, typename... A>
  T& add(A&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *c;
    attach(std::move(c));
    return ref;
  }
  template <typename T>
  T* get() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  // This node, then its children depth-first; only nodes active in the hierarchy.
  template <typename T>
  T* get_in_children() const {
    if (!active_in_hierarchy_) return nullptr;
    if (auto* t = get<T>()) return t;
    for (auto& ch : children_)
      if (auto* t = ch->get_in_children<T>()) return t;
    return nullptr;
  }
  // This node, then its parent, grandparent, ...
  template <typename T>
  T* get_in_parents() const {
    for (const Node* n = this; n; n = n->parent_)
      if (auto* t = n->get<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // --- transform
  const vec3& local_position() const { return local_pos_; }
  const quat& local_rotation() const { return local_rot_; }
  const vec3& local_scale() const { return local_scale_; }
  void set_local_position(const vec3& p);
  void set_local_rotation(const quat& q);
  void set_local_scale(const vec3& s);
  vec3 local_euler() const { return euler_deg_from_quat(local_rot_); }
  void set_local_euler(const vec3& deg) { set_local_rotation(quat_from_euler_deg(deg)); }

  vec3 position() const;  // world
  quat rotation() const;  // world
  vec3 lossy_scale() const;
  mat4 world_matrix() const;
  void set_position(const vec3& world);
  void set_rotation(const quat& world);

  // Turn about the node's own axis by degrees (local space).
  void rotate_local(const vec3& axis, float degrees);
  // Move along the node's own axes (local offsets rotated by the local rotation).
  void translate_local(const vec3& offset);

  vec3 forward() const;  // world +Z of the node
  vec3 right() const;  // world +X
  vec3 up() const;  // world +Y

  // Incremented on every change of this node's local transform; the physics
  // backend compares it to know when code moved a node.
  unsigned transform_version() const { return transform_version_; }

 private:
  friend class Scene;
  friend class Runtime;
  void attach(std::unique_ptr<Component> c);
  void refresh_active(bool parent_active);
  void bump_transform();

  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool active_self_ = true;
  bool active_in_hierarchy_ = false;  // true only once the scene is live
  Node* parent_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  vec3 local_pos_{0.0f};
  quat local_rot_{1, 0, 0, 0};
  vec3 local_scale_{1.0f};
  unsigned transform_version_ = 0;
};

}  // namespace eng
