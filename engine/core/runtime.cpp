#include "engine/core/runtime.h"

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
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
  std::erase(components_, nullptr);
}

void Runtime::swap_in(std::unique_ptr<Scene> next) {
  unload_current();
  router_->clear();  // captures of the old scene's widgets
  scene_ = std::move(next);
  scene_->live_ = true;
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
  components_.push_back(&c);
  if (c.node().active_in_hierarchy()) {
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
  auto it = std::find(components_.begin(), components_.end(), &c);
  if (it != components_.end()) *it = nullptr;
  std::erase(start_queue_, &c);
  components_dirty_ = true;
}

void Runtime::node_became_active(Node& n) {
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
  for (std::size_t i = 0; i < n.components_.size(); ++i) apply_disable(*n.components_[i]);
}

void Runtime::apply_enable(Component& c) {
  if (c.enable_sent_) return;
  c.enable_sent_ = true;
  c.on_enable();
}

void Runtime::apply_disable(Component& c) {
  if (!c.enable_sent_) return;
  c.enable_sent_ = false;
  ++teardowns_;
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
      c->on_start();
    }
  }
}

std::vector<Component*> Runtime::snapshot() const {
  std::vector<Component*> out;
  out.reserve(components_.size());
  for (Component* c : components_)
    if (c && c->started_ && c->enable_sent_) out.push_back(c);
  return out;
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
    for (Component* c : snapshot())
      if (c->enable_sent_ && c->node_) c->on_physics_step();
    if (services_.physics) {
      services_.physics->step(static_cast<float>(kFixedStep));
      dispatch_physics_events(*services_.physics);
    }
    in_physics_step_ = false;
    run_start_phase();
  }
  if (accumulator_ < 0) accumulator_ = 0;

  for (Component* c : snapshot())
    if (c->enable_sent_) c->on_update();

  sequences_.resume_due();

  for (Component* c : snapshot())
    if (c->enable_sent_) c->on_late_update();

  audio().update(*this, real_dt);

  flush_scene_change();
  flush_destroy();
  if (components_dirty_) {
    std::erase(components_, nullptr);
    components_dirty_ = false;
  }
  input().end_frame();
  in_frame_ = false;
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
