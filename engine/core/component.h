#pragma once
// Component: behaviour attached to a scene node. The runtime calls its
// handlers; subclasses override the ones they need.
//
//   on_create         once, when its node is first active in the hierarchy
//   on_enable         each time it becomes enabled and active in the hierarchy
//   on_disable        each time it stops being so
//   on_start          once, before its first on_update (in the frame's start phase)
//   on_update         every frame, while enabled and active
//   on_physics_step   every fixed physics step of game time, before the world steps
//   on_late_update    every frame after sequences resume (cameras follow here)
//   on_trigger_stay   every physics step, once per collider staying inside a
//                     trigger volume on this node (given that collider)
//   on_collision_begin when a collision with this node's body begins
//   on_destroy        just before the component is freed
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/message.h"
#include "engine/core/sequence.h"

namespace eng {

class Node;
class Runtime;
class Collider;
struct Collision;

class Component {
 public:
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  Node& node() const { return *node_; }
  Runtime& runtime() const;

  bool enabled() const { return enabled_; }
  void set_enabled(bool on);
  // Enabled and its node active in the hierarchy.
  bool active_and_enabled() const;

  // The component's class name without namespaces, for the scene dump and logs.
  std::string type_name() const;

  // Operations callable by name (buttons, toggles, named messages).
  virtual std::span<const Operation> operations() const { return {}; }
  const Operation* find_operation(std::string_view name) const;

  // Starts a timed sequence owned by this component (see sequence.h).
  void start_sequence(Sequence seq);

  virtual void on_create() {}
  virtual void on_enable() {}
  virtual void on_disable() {}
  virtual void on_start() {}
  // The base versions of the three repeating handlers only note that this
  // component has none, so the runtime stops calling it in that phase.
  virtual void on_update() { lacks_handler_ |= kLacksUpdate; }
  virtual void on_physics_step() { lacks_handler_ |= kLacksPhysicsStep; }
  virtual void on_late_update() { lacks_handler_ |= kLacksLateUpdate; }
  virtual void on_trigger_stay(Collider& /*other*/) {}
  virtual void on_collision_begin(const Collision& /*collision*/) {}
  virtual void on_destroy() {}

 protected:
  Component() = default;

 private:
  friend class Node;
  friend class Runtime;
  Node* node_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;  // on_create has run
  bool started_ = false;  // on_start has run
  bool start_queued_ = false;
  bool enable_sent_ = false;  // on_enable delivered without a matching on_disable

  // Runtime bookkeeping: creation order, place in the runtime's list of all
  // components, the type indexes it belongs to and is in now, and the handler
  // phases it is listed in (see Runtime).
  static constexpr unsigned kLacksUpdate = 1, kLacksPhysicsStep = 2, kLacksLateUpdate = 4;
  std::uint64_t serial_ = 0;
  std::size_t slot_ = 0;
  std::uint64_t type_mask_ = 0;
  std::uint64_t indexed_ = 0;
  unsigned lacks_handler_ = 0;  // kLacks* bits: the base handler ran, so it has none
  unsigned listed_ = 0;  // phases it is listed in (bit per Runtime::Phase)
  bool type_mask_known_ = false;
};

}  // namespace eng
