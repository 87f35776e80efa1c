#include "engine/core/runtime.h"

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/store/settings_store.h"
#include "engine/ui/ui_layout.h"

namespace eng {

namespace {
// Services a caller did not provide: an in-memory store, an idle input, a
// silent audio system and a recording device. Shared by such runtimes.
struct Fallbacks {
  MemoryStore store;
  InputState input;
  AudioSystem audio;
  DeviceServices device;
};
Fallbacks& fallbacks() {
  static Fallbacks f;
  return f;
}
}  // namespace

Runtime::Runtime(Services s) : services_(s), router_(std::make_unique<PointerRouter>()) {
  if (!services_.store) services_.store = &fallbacks().store;
  if (!services_.input) services_.input = &fallbacks().input;
  if (!services_.audio) services_.audio = &fallbacks().audio;
  if (!services_.device) services_.device = &fallbacks().device;
}

Runtime::~Runtime() {
  async_.reset();
  unload_current();
  sequences_.cancel_all();
}

SettingsStore& Runtime::store() const { return *services_.store; }
InputState& Runtime::input() const { return *services_.input; }
AudioSystem& Runtime::audio() const { return *services_.audio; }
DeviceServices& Runtime::device() const { return *services_.device; }

// ---------------------------------------------------------------- scenes

void Runtime::register_scene(std::string name, SceneBuilder builder) {
  builders_[std::move(name)] = std::move(builder);
}

bool Runtime::has_scene(std::string_view name) const { return builders_.find(name) != builders_.end(); }

std::vector<std::string> Runtime::scene_names() const {
  std::vector<std::string> out;
  for (auto& [n, b] : builders_) out.push_back(n);
  return out;
}

bool Runtime::load_scene(std::string_view name) {
  if (!has_scene(name)) {
    log_warning("load_scene: no scene named \"" + std::string(name) + "\"");
    return false;
  }
  pending_direct_ = std::string(name);
  return true;
}

void Runtime::apply_pending_load() {
  if (in_frame_) return;  // a frame applies it at its end
  if (pending_direct_) flush_scene_change();
  flush_destroy();
}

void Runtime::deliver_input(const std::function<void()>& act) {
  if (in_frame_) {  // already inside a frame: its own flush points apply
    if (act) act();
    route_pointer_events();
    return;
  }
  in_frame_ = true;  // loads and destroys asked for now are held until the end
  if (act) act();
  route_pointer_events();
  in_frame_ = false;
  if (pending_direct_) flush_scene_change();
  flush_destroy();
}

void Runtime::route_pointer_events() {
  for (const PointerEvent& e : input().take_pointer_events())
    if (scene_) router_->handle(*scene_, input().canvas(), e);
}

bool Runtime::load_scene_async(std::string_view name) {
  if (!has_scene(name)) {
    log_warning("load_scene_async: no scene named \"" + std::string(name) + "\"");
    return false;
  }
  if (async_ && async_->name == name) return true;  // already under way
  async_ = AsyncLoad{};  // not emplace(): clang 14 finds no default constructor for it here
  async_->name = std::string(name);
  return true;
}

std::optional<std::string> Runtime::loading_scene() const {
  if (async_) return async_->name;
  return std::nullopt;
}

float Runtime::loading_progress() const {
  if (!async_) return 0.0f;
  if (!async_->staged) return 0.0f;
  const std::size_t total = async_->to_prepare.size();
  // Building the tree is the first tenth; preparing nodes is the rest.
  return 0.1f + 0.9f * (total ? static_cast<float>(async_->prepared) / static_cast<float>(total) : 1.0f);
}

bool Runtime::loading_completes_this_frame() const {
  if (!async_ || !async_->staged || pending_direct_) return false;
  return async_->to_prepare.size() - async_->prepared <= kPrepareNodesPerFrame;
}

void Runtime::unload_current() {
  if (!scene_) return;
  // Sequences of the old scene die before anything else so none of their
  // later steps can run against half-destroyed objects.
  for (Component* c : components_)
    if (c && c->node().scene() == scene_.get()) sequences_.cancel(c);
  start_queue_.clear();
  destroy_queue_.clear();
  scene_.reset();
  compact_components();
}

void Runtime::swap_in(std::unique_ptr<Scene> next) {
  unload_current();
  router_->clear();  // captures of the old scene's widgets
  scene_ = std::move(next);
  scene_->live_ = true;
  awaiting_set_up_ = true;
  step_bodies_.clear();  // the old scene's bodies
  step_bodies_moved_ = 0;
  for (std::size_t i = 0; i < scene_->roots_.size(); ++i) scene_->roots_[i]->refresh_active(true);
  if (scene_changed_hook_) scene_changed_hook_(scene_->name());
}

void Runtime::flush_scene_change() {
  if (pending_direct_) {
    const std::string name = *pending_direct_;
    pending_direct_.reset();
    async_.reset();  // a direct load wins over one under way
    auto next = std::make_unique<Scene>(this, name);
    builders_.at(name)(*next);
    swap_in(std::move(next));
    return;
  }
  if (!async_) return;
  AsyncLoad& a = *async_;
  if (!a.staged) {
    a.staged = std::make_unique<Scene>(this, a.name);
    builders_.at(a.name)(*a.staged);
    a.staged->visit([&](Node& n) { a.to_prepare.push_back(&n); });
    return;  // ready at the earliest one frame later: the old scene keeps running
  }
  const std::size_t end = std::min(a.to_prepare.size(), a.prepared + kPrepareNodesPerFrame);
  for (; a.prepared < end; ++a.prepared)
    if (prepare_hook_) prepare_hook_(*a.to_prepare[a.prepared]);
  if (a.prepared < a.to_prepare.size()) return;
  std::unique_ptr<Scene> next = std::move(a.staged);
  async_.reset();
  swap_in(std::move(next));
}

// ---------------------------------------------------------------- components

void Runtime::component_attached(Component& c) {
  c.serial_ = next_serial_++;
  c.slot_ = components_.size();
  components_.push_back(&c);
  c.type_mask_ = type_mask_of(c);
  if (c.node().active_in_hierarchy()) {
    sync_indexes(c, true);
    c.created_ = true;
    c.on_create();
    if (c.enabled_ && c.node().active_in_hierarchy()) {
      apply_enable(c);
      queue_start(c);
    }
  }
}

void Runtime::component_detached(Component& c) {
  sequences_.cancel(&c);
  if (c.slot_ < components_.size() && components_[c.slot_] == &c) {
    components_[c.slot_] = nullptr;
    ++detached_slots_;
  }
  sync_indexes(c, false);
  sync_handlers(c, true);
  if (c.start_queued_) std::erase(start_queue_, &c);
}

// Compacts the list of all components once at least half of it is holes, so
// destroying a component costs O(1) amortised rather than a scan.
void Runtime::compact_components() {
  if (detached_slots_ == 0) return;
  std::erase(components_, nullptr);
  for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->slot_ = i;
  detached_slots_ = 0;
}

void Runtime::sync_node(Node& n) {
  for (std::size_t i = 0; i < n.components_.size(); ++i) sync_indexes(*n.components_[i], n.active_in_hierarchy_);
}

void Runtime::node_became_active(Node& n) {
  sync_node(n);
  // Index loop: a handler may add components to this node.
  for (std::size_t i = 0; i < n.components_.size(); ++i) {
    Component& c = *n.components_[i];
    if (!n.active_in_hierarchy_) return;
    if (!c.created_) {
      c.created_ = true;
      c.on_create();
    }
    if (c.enabled_ && n.active_in_hierarchy_) {
      apply_enable(c);
      queue_start(c);
    }
  }
}

void Runtime::node_became_inactive(Node& n) {
  sync_node(n);
  for (std::size_t i = 0; i < n.components_.size(); ++i) apply_disable(*n.components_[i]);
}

void Runtime::apply_enable(Component& c) {
  if (c.enable_sent_) return;
  c.enable_sent_ = true;
  c.on_enable();
  sync_handlers(c);
}

void Runtime::apply_disable(Component& c) {
  if (!c.enable_sent_) return;
  c.enable_sent_ = false;
  ++teardowns_;
  sync_handlers(c);
  c.on_disable();
}

void Runtime::queue_start(Component& c) {
  if (c.started_ || c.start_queued_) return;
  c.start_queued_ = true;
  start_queue_.push_back(&c);
}

void Runtime::run_start_phase() {
  // Components activated by a first-frame handler get theirs in the same
  // phase, before any per-frame handler: loop until nothing new is queued.
  while (!start_queue_.empty()) {
    std::vector<Component*> batch;
    batch.swap(start_queue_);
    for (Component* c : batch) {
      if (!c) continue;
      c->start_queued_ = false;
      if (c->started_) continue;
      if (!c->active_and_enabled()) continue;  // queued again when it is enabled
      c->started_ = true;
      sync_handlers(*c);
      c->on_start();
    }
  }
  awaiting_set_up_ = false;
}

// ---------------------------------------------------------------- bookkeeping

// Sorted insert and removal by creation order; new components go at the end,
// which is the common case.
void Runtime::insert_ordered(std::vector<Component*>& v, Component* c) {
  const auto by_serial = [](const Component* a, const Component* b) { return a->serial_ < b->serial_; };
  if (v.empty() || v.back()->serial_ < c->serial_) {
    v.push_back(c);
    return;
  }
  v.insert(std::upper_bound(v.begin(), v.end(), c, by_serial), c);
}

void Runtime::remove_ordered(std::vector<Component*>& v, Component* c) {
  const auto by_serial = [](const Component* a, const Component* b) { return a->serial_ < b->serial_; };
  auto it = std::lower_bound(v.begin(), v.end(), c, by_serial);
  if (it != v.end() && *it == c) v.erase(it);
}

unsigned Runtime::lack_bit(int phase) {
  return phase == kPhysicsPhase  ? Component::kLacksPhysicsStep
         : phase == kUpdatePhase ? Component::kLacksUpdate
                                 : Component::kLacksLateUpdate;
}

void Runtime::sync_handlers(Component& c, bool leaving) {
  const bool live = !leaving && c.started_ && c.enable_sent_ && c.node_;
  for (int p = 0; p < kPhaseCount; ++p) {
    const unsigned bit = 1u << p;
    const bool want = live && !(c.lacks_handler_ & lack_bit(p));
    if (want == ((c.listed_ & bit) != 0)) continue;
    if (want) {
      insert_ordered(handlers_[p], &c);
      c.listed_ |= bit;
    } else {
      remove_ordered(handlers_[p], &c);
      c.listed_ &= ~bit;
    }
  }
}

// Calls one phase's handler on the components listed when the phase began;
// one disabled meanwhile is skipped, one that turns out to have no such
// handler leaves the list.
void Runtime::run_phase(Phase p) {
  phase_scratch_.assign(handlers_[p].begin(), handlers_[p].end());
  for (std::size_t i = 0; i < phase_scratch_.size(); ++i) {
    Component* c = phase_scratch_[i];
    if (!c->enable_sent_ || !c->node_) continue;
    switch (p) {
      case kPhysicsPhase: c->on_physics_step(); break;
      case kUpdatePhase: c->on_update(); break;
      case kLatePhase: c->on_late_update(); break;
      case kPhaseCount: break;
    }
    if (c->lacks_handler_ & lack_bit(p)) sync_handlers(*c);
  }
}

const std::vector<Component*>* Runtime::type_index(std::type_index type, bool (*match)(const Component*)) const {
  for (TypeIndex& ti : type_indexes_)
    if (ti.type == type) return &ti.items;
  if (type_indexes_.size() >= 64) return nullptr;
  // A new index: one pass over every component, this once.
  const std::uint64_t bit = std::uint64_t{1} << type_indexes_.size();
  type_indexes_.push_back(TypeIndex{type, match, {}});
  TypeIndex& ti = type_indexes_.back();
  type_masks_.clear();
  for (Component* c : components_) {
    if (!c || !match(c)) continue;
    c->type_mask_ |= bit;
    if (c->node_ && c->node_->active_in_hierarchy()) {
      ti.items.push_back(c);  // components_ is in creation order already
      c->indexed_ |= bit;
    }
  }
  return &ti.items;
}

std::uint64_t Runtime::type_mask_of(Component& c) const {
  if (type_indexes_.empty()) return 0;
  const std::type_index dyn(typeid(c));
  auto it = type_masks_.find(dyn);
  if (it != type_masks_.end()) return it->second;
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < type_indexes_.size(); ++i)
    if (type_indexes_[i].match(&c)) mask |= std::uint64_t{1} << i;
  type_masks_.emplace(dyn, mask);
  return mask;
}

void Runtime::sync_indexes(Component& c, bool present) const {
  std::uint64_t todo = present ? (c.type_mask_ & ~c.indexed_) : c.indexed_;
  while (todo) {
    const int i = __builtin_ctzll(todo);
    const std::uint64_t bit = std::uint64_t{1} << i;
    todo &= ~bit;
    if (present) {
      insert_ordered(type_indexes_[static_cast<std::size_t>(i)].items, &c);
      c.indexed_ |= bit;
    } else {
      remove_ordered(type_indexes_[static_cast<std::size_t>(i)].items, &c);
      c.indexed_ &= ~bit;
    }
  }
}

// ---------------------------------------------------------------- the frame
//
// One frame, in order:
//   1. input: events fed since the last frame become this frame's presses;
//      then the queued pointer and touch events reach the widgets (presses,
//      clicks, toggles, slider drags: the interface's one input point)
//   2. clocks: real time += dt; game time += min(dt * time scale, cap)
//   3. start phase: first-frame handlers (repeated for components activated meanwhile)
//   4. physics: for each whole fixed step in the accumulator of scaled time,
//      on_physics_step handlers, then the backend's step (sync, simulate,
//      record the step's events), then the runtime delivers those events:
//      on_trigger_stay per staying collider, then on_collision_begin to both
//      sides (physics_dispatch.cpp); the backend never calls handlers itself
//   5. per-frame handlers (on_update)
//   6. timed sequences whose waits have ended resume
//   7. late handlers (cameras follow their targets)
//   8. audio advances and reaches the backend
//   9. scene change: a pending direct load, or the next slice of an async load
//  10. destroyed nodes are freed
// Drawing happens after frame() returns, on the state it left. Between
// frames, handlers run only inside deliver_input() (the input point outside a
// frame), which ends with the same flush of loads and destroyed nodes.
// Handlers are called on a snapshot; a component disabled or removed during a
// phase is skipped for the rest of it.
void Runtime::frame(double real_dt) {
  if (real_dt < 0) real_dt = 0;
  in_frame_ = true;
  ++frame_count_;
  input().begin_frame();
  route_pointer_events();

  real_dt_ = real_dt;
  real_time_ += real_dt;
  delta_ = std::min(real_dt * static_cast<double>(time_scale_), kMaxScaledFrameDt);
  game_time_ += delta_;
  accumulator_ += delta_;

  run_start_phase();

  while (accumulator_ + 1e-9 >= kFixedStep) {
    accumulator_ -= kFixedStep;
    in_physics_step_ = true;
    run_phase(kPhysicsPhase);
    if (services_.physics) {
      if (interpolate_) note_step_poses(false);
      services_.physics->step(static_cast<float>(kFixedStep));
      if (interpolate_) note_step_poses(true);
      dispatch_physics_events(*services_.physics);
    }
    in_physics_step_ = false;
    run_start_phase();
  }
  if (accumulator_ < 0) accumulator_ = 0;

  run_phase(kUpdatePhase);

  sequences_.resume_due();

  run_phase(kLatePhase);

  audio().update(*this, real_dt);

  flush_scene_change();
  flush_destroy();
  if (detached_slots_ * 2 > components_.size()) compact_components();
  input().end_frame();
  in_frame_ = false;
}

// ---------------------------------------------------------------- drawing between steps

void Runtime::set_interpolation(bool on) {
  interpolate_ = on;
  step_bodies_.clear();
  step_bodies_moved_ = 0;
}

float Runtime::step_fraction() const {
  if (!interpolate_) return 1.0f;
  return static_cast<float>(std::clamp(accumulator_ / kFixedStep, 0.0, 1.0));
}

void Runtime::note_step_poses(bool after) {
  const std::vector<Rigidbody*> bodies = find_all<Rigidbody>();
  if (!after) {
    for (Rigidbody* rb : bodies) rb->note_pose_before_step();
    return;
  }
  step_bodies_.clear();
  step_bodies_moved_ = 0;
  for (Rigidbody* rb : bodies) {
    if (!rb->active_and_enabled()) continue;  // listed only while it can tell the runtime it goes
    const bool moved = rb->note_pose_after_step();
    step_bodies_.push_back({&rb->node(), rb, moved});
    if (moved) ++step_bodies_moved_;
  }
  std::sort(step_bodies_.begin(), step_bodies_.end(), [](const StepBody& a, const StepBody& b) {
    return std::less<const Node*>()(a.node, b.node);
  });
}

const Rigidbody* Runtime::moving_body_of(const Node& n) const {
  if (!interpolate_ || step_bodies_moved_ == 0) return nullptr;
  const auto by_node = [](const StepBody& b, const Node* key) { return std::less<const Node*>()(b.node, key); };
  for (const Node* a = &n; a; a = a->parent()) {
    auto it = std::lower_bound(step_bodies_.begin(), step_bodies_.end(), a, by_node);
    if (it != step_bodies_.end() && it->node == a) return it->moved ? it->body : nullptr;
  }
  return nullptr;
}

void Runtime::forget_step_body(const Rigidbody& body) {
  auto it = std::find_if(step_bodies_.begin(), step_bodies_.end(), [&](const StepBody& b) { return b.body == &body; });
  if (it == step_bodies_.end()) return;
  if (it->moved) --step_bodies_moved_;
  step_bodies_.erase(it);
}

void Runtime::destroy(Node& node) {
  if (std::find(destroy_queue_.begin(), destroy_queue_.end(), &node) == destroy_queue_.end()) {
    destroy_queue_.push_back(&node);
    ++teardowns_;
  }
}

void Runtime::flush_destroy() {
  std::vector<Node*> q;
  q.swap(destroy_queue_);
  for (Node* n : q) {
    if (!scene_ || n->scene() != scene_.get()) continue;
    // Skip nodes whose ancestor was destroyed earlier in this batch.
    bool gone = true;
    std::vector<std::unique_ptr<Node>>* owner = nullptr;
    if (n->parent_) {
      owner = &n->parent_->children_;
    } else {
      owner = &scene_->roots_;
    }
    for (auto& up : *owner)
      if (up.get() == n) gone = false;
    if (gone) continue;
    std::erase_if(*owner, [n](const std::unique_ptr<Node>& p) { return p.get() == n; });
  }
}

// ---------------------------------------------------------------- finding

static Node* find_in(Node& n, const std::function<bool(Node&)>& pred) {
  if (!n.active_in_hierarchy()) return nullptr;
  if (pred(n)) return &n;
  for (std::size_t i = 0; i < n.children().size(); ++i)
    if (Node* f = find_in(*n.children()[i], pred)) return f;
  return nullptr;
}

Node* Runtime::find(std::string_view name) const {
  if (!scene_) return nullptr;
  for (auto& r : scene_->roots())
    if (Node* f = find_in(*r, [&](Node& n) { return n.name() == name; })) return f;
  return nullptr;
}

Node* Runtime::find_with_tag(std::string_view tag) const {
  if (!scene_) return nullptr;
  for (auto& r : scene_->roots())
    if (Node* f = find_in(*r, [&](Node& n) { return n.tag() == tag; })) return f;
  return nullptr;
}

std::vector<Node*> Runtime::find_all_with_tag(std::string_view tag) const {
  std::vector<Node*> out;
  if (!scene_) return out;
  scene_->visit([&](Node& n) {
    if (n.active_in_hierarchy() && n.tag() == tag) out.push_back(&n);
  });
  return out;
}

// ---------------------------------------------------------------- messages

bool Runtime::invoke(Component& target, std::string_view operation, const Arg& arg) {
  const Operation* op = target.find_operation(operation);
  if (!op) {
    log_warning(target.type_name() + " on \"" + target.node().name() + "\" has no operation " + std::string(operation));
    return false;
  }
  Arg a;
  if (!coerce_arg(arg, op->kind, a)) {
    log_warning(target.type_name() + "." + std::string(operation) + " cannot take the argument " + describe(arg));
    return false;
  }
  op->invoke(target, a);
  return true;
}

int Runtime::deliver(Node& n, std::string_view operation, const Arg& arg) {
  int received = 0;
  // Index loop over a copy of the pointers: a receiver may add components.
  std::vector<Component*> comps;
  for (auto& c : n.components_) comps.push_back(c.get());
  for (Component* c : comps) {
    const Operation* op = c->find_operation(operation);
    if (!op) continue;
    Arg a;
    if (!coerce_arg(arg, op->kind, a)) {
      log_warning("message " + std::string(operation) + ": " + c->type_name() + " cannot take the argument " +
                  describe(arg));
      continue;
    }
    op->invoke(*c, a);
    ++received;
  }
  return received;
}

int Runtime::send(Node& target, std::string_view operation, const Arg& arg, Receiver need) {
  const int n = deliver(target, operation, arg);
  if (n == 0 && need == Receiver::Required)
    log_warning("message " + std::string(operation) + " has no receiver on \"" + target.name() + "\"");
  return n;
}

int Runtime::send_upwards(Node& from, std::string_view operation, const Arg& arg, Receiver need) {
  int n = 0;
  for (Node* p = &from; p; p = p->parent_) n += deliver(*p, operation, arg);
  if (n == 0 && need == Receiver::Required)
    log_warning("upward message " + std::string(operation) + " has no receiver from \"" + from.name() + "\"");
  return n;
}

}  // namespace eng
