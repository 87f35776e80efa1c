/*
 * Maintains the scene tree: activation, ownership and transforms. A change of active state runs
 * from set_active through refresh_active down the children, and the runtime is told at each node
 * whose state flips. World values are computed on demand through the parent chain, and the world
 * setters convert to local values and end in the local setters, which bump the version.
 */
#include "engine/core/node.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/runtime.h"
#include "engine/core/scene.h"

namespace eng {

Node::Node(Scene* scene, std::string name) : scene_(scene), name_(std::move(name)) {}

// Children go first, last to first, then this node's components in reverse order. A component gets
// apply_disable only if its enable was sent, and on_destroy only if it was created. Components are
// freed after this loop, so handlers still find their siblings allocated.
Node::~Node() {
  while (!children_.empty()) children_.pop_back();
  Runtime* rt = runtime();
  for (auto it = components_.rbegin(); it != components_.rend(); ++it) {
    Component& c = **it;
    if (rt) {
      if (c.enable_sent_) rt->apply_disable(c);
      if (c.created_) c.on_destroy();
      rt->component_detached(c);
    }
  }
  while (!components_.empty()) components_.pop_back();
  // Physics dispatch compares these counters to notice that a handler freed nodes.
  if (rt) {
    ++rt->nodes_freed_;
    ++rt->teardowns_;
  }
}

Runtime* Node::runtime() const { return scene_ ? scene_->runtime() : nullptr; }

void Node::set_active(bool on) {
  if (active_self_ == on) return;
  active_self_ = on;
  refresh_active(parent_ ? parent_->active_in_hierarchy_ : true);
}

void Node::refresh_active(bool parent_active) {
  const bool now = parent_active && active_self_ && scene_ && scene_->live();
  // Children depend only on this result, so an unchanged state ends the walk.
  if (now == active_in_hierarchy_) return;
  active_in_hierarchy_ = now;
  if (Runtime* rt = runtime()) {
    if (now) rt->node_became_active(*this);
    else rt->node_became_inactive(*this);
  }
  // A handler above may have changed this node's state again; children follow
  // whatever holds now.
  for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->refresh_active(active_in_hierarchy_);
}

Node& Node::add_child(std::string name) {
  children_.push_back(std::make_unique<Node>(scene_, std::move(name)));
  Node& c = *children_.back();
  c.parent_ = this;
  // A new node starts inactive, so under an active parent it is activated here, once parent_ is
  // set.
  if (active_in_hierarchy_) c.refresh_active(true);
  return c;
}

Node* Node::find_child(std::string_view path) const {
  const Node* cur = this;
  // For "a/b" the first pass matches "a" and leaves "b". An empty path returns this node.
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Node* next = nullptr;
    for (auto& ch : cur->children_)
      if (ch->name_ == part) {
        next = ch.get();
        break;
      }
    if (!next) return nullptr;
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Node*>(cur);
}

bool Node::is_ancestor_of(const Node& other) const {
  for (const Node* p = other.parent_; p; p = p->parent_)
    if (p == this) return true;
  return false;
}

std::string Node::path() const { return parent_ ? parent_->path() + "/" + name_ : name_; }

void Node::attach(std::unique_ptr<Component> c) {
  c->node_ = this;
  Component& ref = *c;
  components_.push_back(std::move(c));
  if (Runtime* rt = runtime()) rt->component_attached(ref);
}

void Node::bump_transform() { ++transform_version_; }

void Node::set_local_position(const vec3& p) {
  local_pos_ = p;
  bump_transform();
}
void Node::set_local_rotation(const quat& q) {
  local_rot_ = glm::normalize(q);
  bump_transform();
}
void Node::set_local_scale(const vec3& s) {
  local_scale_ = s;
  bump_transform();
}

mat4 Node::world_matrix() const {
  mat4 m = glm::translate(mat4(1.0f), local_pos_) * glm::mat4_cast(local_rot_) * glm::scale(mat4(1.0f), local_scale_);
  return parent_ ? parent_->world_matrix() * m : m;
}

vec3 Node::position() const { return parent_ ? vec3(parent_->world_matrix() * vec4(local_pos_, 1.0f)) : local_pos_; }

quat Node::rotation() const { return parent_ ? parent_->rotation() * local_rot_ : local_rot_; }

// A per-axis product that ignores rotation, so it is only approximate when a rotated node sits
// under a non-uniform scale.
vec3 Node::lossy_scale() const { return parent_ ? parent_->lossy_scale() * local_scale_ : local_scale_; }

void Node::set_position(const vec3& world) {
  // Needs an invertible parent matrix, so no ancestor scale may be zero on an axis.
  set_local_position(parent_ ? vec3(glm::inverse(parent_->world_matrix()) * vec4(world, 1.0f)) : world);
}

void Node::set_rotation(const quat& world) {
  set_local_rotation(parent_ ? glm::inverse(parent_->rotation()) * world : world);
}

void Node::rotate_local(const vec3& axis, float degrees) {
  // Multiplying on the right turns about the node's own axis, which must not be zero length.
  set_local_rotation(local_rot_ * glm::angleAxis(glm::radians(degrees), glm::normalize(axis)));
}

// The offset is rotated but not scaled: (0, 0, 2) moves two world units along forward().
void Node::translate_local(const vec3& offset) { set_position(position() + rotation() * offset); }

vec3 Node::forward() const { return rotation() * vec3(0, 0, 1); }
vec3 Node::right() const { return rotation() * vec3(1, 0, 0); }
vec3 Node::up() const { return rotation() * vec3(0, 1, 0); }

}  // namespace eng
