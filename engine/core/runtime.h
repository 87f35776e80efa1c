#pragma once
// Runtime: owns the loaded scene, the clock, the frame loop, the sequences and
// the services the components use (store, input, audio, physics, device).
//
// Time. A frame advances real time by its dt. Game time advances by
// dt * time_scale, where one frame's scaled dt is capped at kMaxScaledFrameDt
// (a long stall must not fire a burst of physics steps or skip waits past
// their frame). Physics runs in fixed steps of kFixedStep seconds of game
// time, as many as the accumulated scaled time allows; a time scale of 0 runs
// none and freezes every wait of a timed sequence.
//
// Scene loads. A direct load is held as pending and applied at the next flush
// point: the end of the frame, the end of deliver_input(), or
// apply_pending_load() (the start of a game, before its first frame). A
// handler that asks for a load therefore always returns before its scene
// goes. An asynchronous load builds the new scene beside the running one and
// prepares its nodes over the next frames (its progress is readable); the old
// scene keeps running until the new one is ready and replaces it. Loading
// destroys the old scene's nodes, components and sequences; the process-wide
// state (flags, time scale, settings) survives.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/message.h"
#include "engine/core/scene.h"
#include "engine/core/sequence.h"
#include "engine/physics/physics_events.h"

namespace eng {

class SettingsStore;
class InputState;
class AudioSystem;
class DeviceServices;
class PhysicsWorld;
class PointerRouter;
class Rigidbody;

struct Services {
  SettingsStore* store = nullptr;
  InputState* input = nullptr;
  AudioSystem* audio = nullptr;
  DeviceServices* device = nullptr;
  PhysicsWorld* physics = nullptr;  // may be null: no physics steps reach a backend
};

class Runtime {
 public:
  static constexpr double kFixedStep = 0.02;  // seconds of game time per physics step
  static constexpr double kMaxScaledFrameDt = 0.25;  // cap on one frame's scaled dt
  static constexpr std::size_t kPrepareNodesPerFrame = 256;  // async load pacing

  explicit Runtime(Services services);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // --- services
  SettingsStore& store() const;
  InputState& input() const;
  AudioSystem& audio() const;
  DeviceServices& device() const;
  PhysicsWorld* physics() const { return services_.physics; }
  void set_physics(PhysicsWorld* p) { services_.physics = p; }

  // --- scenes
  void register_scene(std::string name, SceneBuilder builder);
  bool has_scene(std::string_view name) const;
  std::vector<std::string> scene_names() const;
  // Asks for a direct load, applied at the next flush point (see above).
  // Returns false and logs when no scene of that name is registered.
  bool load_scene(std::string_view name);
  // Applies a pending direct load now. Only for callers outside every
  // handler: starting a game, a script's load between frames, tests.
  void apply_pending_load();
  bool load_scene_async(std::string_view name);
  Scene* scene() const { return scene_.get(); }
  std::string scene_name() const { return scene_ ? scene_->name() : std::string(); }
  // The scene an asynchronous load is bringing in, and its progress 0..1.
  std::optional<std::string> loading_scene() const;
  float loading_progress() const;
  // True while the frame's handlers run when the asynchronous load will swap
  // its scene in at the end of this frame (its last slice of nodes is due):
  // the last moment the old scene can act on a finished load.
  bool loading_completes_this_frame() const;
  // Called for each node an asynchronous load prepares (renderers upload meshes here).
  void set_prepare_hook(std::function<void(Node&)> hook) { prepare_hook_ = std::move(hook); }
  // Called after every scene change (the store checkpoints here, outside any frame).
  void set_scene_changed_hook(std::function<void(const std::string&)> hook) { scene_changed_hook_ = std::move(hook); }

  // --- the frame
  void frame(double real_dt);
  // The input point between frames: runs `act` (a script's click, a focus
  // loss), then routes the queued pointer events as a frame's input step
  // does, then applies a load asked for meanwhile and frees destroyed nodes.
  void deliver_input(const std::function<void()>& act = {});
  // The router of the interface's pointer and touch captures (the window
  // draws the pressed widget from it).
  PointerRouter& pointer_router() { return *router_; }
  std::uint64_t frame_count() const { return frame_count_; }

  // --- time
  double real_time() const { return real_time_; }
  double game_time() const { return game_time_; }
  float delta_time() const { return static_cast<float>(delta_); }  // scaled, this frame
  float unscaled_delta() const { return static_cast<float>(real_dt_); }
  float fixed_delta() const { return static_cast<float>(kFixedStep); }  // inside a physics step
  bool in_physics_step() const { return in_physics_step_; }
  float time_scale() const { return time_scale_; }
  void set_time_scale(float s) { time_scale_ = s < 0 ? 0 : s; }

  // --- drawing between physics steps (rigidbody.h)
  // Off by default, so headless runs, scripts and tests see and draw exactly
  // what the last step left; the game's window turns it on.
  void set_interpolation(bool on);
  bool interpolation() const { return interpolate_; }
  // How far game time has run past the last physics step, in steps (0..1);
  // 1 while interpolation is off.
  float step_fraction() const;
  // The body `n` rides on (the nearest one at or above it) when the last step
  // moved it; null when that body stood still, when `n` rides on none, or
  // while interpolation is off.
  const Rigidbody* moving_body_of(const Node& n) const;
  // A body that goes (disabled or destroyed) leaves the last step's list.
  void forget_step_body(const Rigidbody& body);

  // --- finding (active nodes of the loaded scene only)
  Node* find(std::string_view name) const;
  Node* find_with_tag(std::string_view tag) const;
  std::vector<Node*> find_all_with_tag(std::string_view tag) const;
  // Every component of type T on an active node, in creation order. The first
  // call for a type builds an index of it; from then on the index follows
  // creation, activation and destruction, so the call costs the number of
  // such components, not the number of all components.
  template <typename T>
  std::vector<T*> find_all() const {
    std::vector<T*> out;
    const std::vector<Component*>* list = type_index(std::type_index(typeid(T)), &is_a<T>);
    if (!list) {  // more indexed types than the masks hold: scan
      for (Component* c : components_)
        if (c && c->node().active_in_hierarchy())
          if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
      return out;
    }
    out.reserve(list->size());
    for (Component* c : *list) {
      if constexpr (std::is_base_of_v<Component, T>) out.push_back(static_cast<T*>(c));
      else out.push_back(dynamic_cast<T*>(c));
    }
    return out;
  }
  // Components that are started and enabled with a handler of each phase now
  // (for diagnostics and the frame-cost benchmark).
  std::size_t listed_for_update() const { return handlers_[kUpdatePhase].size(); }
  std::size_t component_count() const { return components_.size() - detached_slots_; }

  // --- named messages
  // Calls `operation` on every component of `target` that has it. Returns the
  // number of receivers; with Receiver::Required, none writes a log line.
  int send(Node& target, std::string_view operation, const Arg& arg = {}, Receiver need = Receiver::Required);
  // The same on `from` and each of its ancestors.
  int send_upwards(Node& from, std::string_view operation, const Arg& arg = {}, Receiver need = Receiver::Required);
  // Calls one component's operation by name; false (and a log line) when it has none
  // or the argument cannot reach it.
  bool invoke(Component& target, std::string_view operation, const Arg& arg = {});

  // --- lifetime
  void destroy(Node& node);  // at the end of the frame
  SequenceScheduler& sequences() { return sequences_; }

  // Runs the start phase now (used before the first frame and by tests).
  void run_start_phase();
  // True from the moment a scene comes in until its first start phase has
  // run: nothing in it is set up yet (cameras, toggles, start points), so a
  // window does not draw it.
  bool awaiting_set_up() const { return awaiting_set_up_; }

  // --- state of this running game
  // One object of each type T, made on first use and kept until the runtime
  // goes: what the game shares across scene loads (its flags, the advert call
  // log). Two runtimes in one process never see each other's.
  template <typename T>
  T& game_state() {
    auto& slot = game_state_[std::type_index(typeid(T))];
    if (!slot) slot = std::shared_ptr<void>(std::make_shared<T>());
    return *static_cast<T*>(slot.get());
  }

 private:
  friend class Node;
  friend class Component;
  void component_attached(Component& c);
  void component_detached(Component& c);
  void node_became_active(Node& n);
  void node_became_inactive(Node& n);
  void apply_enable(Component& c);
  void apply_disable(Component& c);
  void queue_start(Component& c);
  void flush_scene_change();
  void flush_destroy();
  void route_pointer_events();
  void swap_in(std::unique_ptr<Scene> next);
  void unload_current();
  int deliver(Node& n, std::string_view operation, const Arg& arg);
  // Physics events (physics_dispatch.cpp): the last step's trigger stays and
  // collision begins delivered to the components, right after the step.
  void dispatch_physics_events(PhysicsWorld& world);
  void deliver_trigger_stay(PhysicsWorld& world, const TriggerStayEvent& e);
  bool deliver_collision_begin(PhysicsWorld& world,
                               const CollisionBeginEvent& e,
                               int side,
                               const std::vector<ContactPointEvent>& contacts);
  bool being_destroyed(const Node& n) const;  // it or an ancestor waits in the destroy queue
  // Notes every body's pose before (after = false) or after a physics step.
  void note_step_poses(bool after);

  // Handler lists: per phase, the started, enabled components that have that
  // handler, in creation order. Kept on enable, disable, start and destroy; a
  // component whose base (empty) handler runs once is dropped from that phase.
  enum Phase { kPhysicsPhase = 0, kUpdatePhase = 1, kLatePhase = 2, kPhaseCount = 3 };
  void sync_handlers(Component& c, bool leaving = false);
  void run_phase(Phase p);
  // Type indexes behind find_all: per indexed type, its components on active
  // nodes in creation order.
  template <typename T>
  static bool is_a(const Component* c) {
    return dynamic_cast<const T*>(c) != nullptr;
  }
  struct TypeIndex {
    std::type_index type;
    bool (*match)(const Component*);
    std::vector<Component*> items;
  };
  const std::vector<Component*>* type_index(std::type_index type, bool (*match)(const Component*)) const;
  std::uint64_t type_mask_of(Component& c) const;
  void sync_indexes(Component& c, bool present) const;
  void sync_node(Node& n);
  void compact_components();
  static void insert_ordered(std::vector<Component*>& v, Component* c);
  static void remove_ordered(std::vector<Component*>& v, Component* c);
  static unsigned lack_bit(int phase);

  Services services_;
  std::map<std::string, SceneBuilder, std::less<>> builders_;
  std::unique_ptr<Scene> scene_;
  std::optional<std::string> pending_direct_;
  struct AsyncLoad {
    std::string name;
    std::unique_ptr<Scene> staged;
    std::vector<Node*> to_prepare;
    std::size_t prepared = 0;
  };
  std::optional<AsyncLoad> async_;
  std::function<void(Node&)> prepare_hook_;
  std::function<void(const std::string&)> scene_changed_hook_;

  std::vector<Component*> components_;  // creation order; null once detached
  std::size_t detached_slots_ = 0;  // nulls in components_
  std::uint64_t next_serial_ = 0;
  std::vector<Component*> handlers_[kPhaseCount];
  std::vector<Component*> phase_scratch_;
  mutable std::vector<TypeIndex> type_indexes_;
  mutable std::unordered_map<std::type_index, std::uint64_t> type_masks_;  // by dynamic type
  std::vector<Component*> start_queue_;
  std::vector<Node*> destroy_queue_;
  std::uint64_t nodes_freed_ = 0;  // grows whenever a node of this runtime is freed
  // Grows whenever a component is disabled or a node queued for destruction
  // or freed: what may invalidate a physics event being delivered.
  std::uint64_t teardowns_ = 0;
  // The physics step's events, copied out of the world before delivery (a
  // handler may run a nested frame, which steps the world again).
  std::vector<TriggerStayEvent> physics_stays_;
  std::vector<CollisionBeginEvent> physics_begins_;
  std::vector<ContactPointEvent> physics_contacts_;
  // The bodies of the last physics step while interpolating, by node address.
  struct StepBody {
    const Node* node;
    const Rigidbody* body;
    bool moved;
  };
  std::vector<StepBody> step_bodies_;
  std::size_t step_bodies_moved_ = 0;
  bool interpolate_ = false;
  bool awaiting_set_up_ = false;

  double real_time_ = 0, game_time_ = 0, delta_ = 0, real_dt_ = 0, accumulator_ = 0;
  float time_scale_ = 1.0f;
  bool in_physics_step_ = false;
  bool in_frame_ = false;
  std::unique_ptr<PointerRouter> router_;
  std::uint64_t frame_count_ = 0;
  SequenceScheduler sequences_{&game_time_};
  std::unordered_map<std::type_index, std::shared_ptr<void>> game_state_;
};

}  // namespace eng
