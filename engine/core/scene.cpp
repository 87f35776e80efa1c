/*
 * Owns a scene's root nodes and walks the tree under them; counting nodes is just a visit.
 */
#include "engine/core/scene.h"

namespace eng {

Scene::Scene(Runtime* rt, std::string name) : rt_(rt), name_(std::move(name)) {}

Scene::~Scene() {
  // Children first, in reverse order, so components see their parents alive
  // in on_destroy.
  while (!roots_.empty()) roots_.pop_back();
}

Node& Scene::create(std::string name) {
  roots_.push_back(std::make_unique<Node>(this, std::move(name)));
  Node& n = *roots_.back();
  // Roots made before the scene is live skip this.
  if (live_) n.refresh_active(true);
  return n;
}

static void visit_node(Node& n, const std::function<void(Node&)>& fn) {
  fn(n);
  // The size is read again at each step, so a child that fn appends is visited too.
  for (std::size_t i = 0; i < n.children().size(); ++i) visit_node(*n.children()[i], fn);
}

void Scene::visit(const std::function<void(Node&)>& fn) const {
  for (std::size_t i = 0; i < roots_.size(); ++i) visit_node(*roots_[i], fn);
}

std::size_t Scene::node_count() const {
  std::size_t n = 0;
  visit([&](Node&) { ++n; });
  return n;
}

}  // namespace eng
