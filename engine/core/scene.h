#pragma once
// Scene: a named tree of nodes, built by a registered builder. A scene is
// "live" once the runtime has loaded it; only then do its components get
// handlers and its nodes count as active in the hierarchy.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"

namespace eng {

class Runtime;

class Scene {
 public:
  Scene(Runtime* rt, std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  Runtime* runtime() const { return rt_; }
  bool live() const { return live_; }

  Node& create(std::string name);  // a new root node at the end
  const std::vector<std::unique_ptr<Node>>& roots() const { return roots_; }
  // Visits every node depth-first in child order, active or not.
  void visit(const std::function<void(Node&)>& fn) const;
  std::size_t node_count() const;

 private:
  friend class Runtime;
  Runtime* rt_;
  std::string name_;
  std::vector<std::unique_ptr<Node>> roots_;
  bool live_ = false;
};

using SceneBuilder = std::function<void(Scene&)>;

}  // namespace eng
