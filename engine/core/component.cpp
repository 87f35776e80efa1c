/*
 * Connects a component to the runtime reached through its node, and looks up its type name and
 * operations. Node::attach sets the node, so runtime() and start_sequence() must not be called
 * from a constructor.
 */
#include "engine/core/component.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/core/node.h"
#include "engine/core/runtime.h"

namespace eng {

Component::~Component() = default;

Runtime& Component::runtime() const { return *node_->runtime(); }

void Component::set_enabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // On an inactive node only the flag changes; no handler is triggered here.
  if (!node_ || !node_->active_in_hierarchy()) return;
  Runtime* rt = node_->runtime();
  if (!rt) return;
  if (on) {
    rt->apply_enable(*this);
    rt->queue_start(*this);
  } else {
    rt->apply_disable(*this);
  }
}

bool Component::active_and_enabled() const { return enabled_ && node_ && node_->active_in_hierarchy(); }

std::string Component::type_name() const {
  const char* raw = typeid(*this).name();
  int status = 0;
  // The demangler allocates with malloc, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> dem(abi::__cxa_demangle(raw, nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && dem ? dem.get() : raw;
  // Keeps what follows the last "::", so "eng::Node" becomes "Node".
  const auto colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

const Operation* Component::find_operation(std::string_view name) const {
  for (const Operation& o : operations())
    if (o.name == name) return &o;
  return nullptr;
}

void Component::start_sequence(Sequence seq) { runtime().sequences().start(this, std::move(seq)); }

}  // namespace eng
