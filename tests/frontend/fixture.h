#pragma once
// The menu scene as the game builds it, in a host of its own with a fresh
// in-memory store: its components and objects by path.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/store/settings_store.h"
#include "frontend/level_manager.h"
#include "frontend/menu_controller.h"
#include "frontend/store_manager.h"
#include "host/host.h"
#include "kit/adverts/advert_log.h"
#include "state/flags.h"

namespace menu_fixture {

struct Menu {
  host::Host h;
  // `before` runs on the store and flags before the scene is built.
  template <class F>
  explicit Menu(F before) {
    h.log().set_echo(false);
    before(h.store(), state::flags(h.runtime()));
    EXPECT_TRUE(h.start("MainMenu"));
    h.run_frames(1);
  }
  Menu() : Menu([](eng::SettingsStore&, state::Flags&) {}) {}

  eng::Runtime& rt() { return h.runtime(); }
  eng::SettingsStore& store() { return h.store(); }
  void frames(int n = 1) { h.run_frames(n); }

  // An object by its path from a root ("Canvas/StoreManager/buyButton"), shown or not.
  eng::Node& at(const std::string& path) {
    const auto slash = path.find('/');
    const std::string root = path.substr(0, slash);
    for (auto& r : rt().scene()->roots())
      if (r->name() == root) {
        eng::Node* n = slash == std::string::npos ? r.get() : r->find_child(path.substr(slash + 1));
        if (n) return *n;
      }
    throw std::runtime_error("no object at " + path);
  }
  template <class T>
  T& component(const std::string& path) {
    T* c = at(path).get<T>();
    if (!c) throw std::runtime_error("no such component on " + path);
    return *c;
  }
  frontend::menuController& menu() { return component<frontend::menuController>("MenuManager"); }
  frontend::LevelManager& levels() { return component<frontend::LevelManager>("Canvas/level"); }
  static int log_count(std::string_view text) { return static_cast<int>(eng::Log::instance().count_containing(text)); }
  int adverts(std::string_view call) { return kit::advert_calls(rt()).count(call); }
};

}  // namespace menu_fixture
