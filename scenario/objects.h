#pragma once
// How a script names an object of the loaded scene:
//   NAME       the one object of that exact name, active or not
//   A/B/C      the one object at that path of names from a root
//   tag:TAG    the one object with that tag that is active in the hierarchy
// A name or path that matches several objects, exactly one of them active in
// the hierarchy, means that one. Anything else is unknown or ambiguous.
#include <string>
#include <string_view>

#include "engine/core/node.h"
#include "engine/core/runtime.h"

namespace scenario {

struct Resolution {
  eng::Node* node = nullptr;  // set on success
  bool unknown = false;  // nothing matched (it may still appear after a load)
  std::string error;  // why it failed, for the script error
};

Resolution resolve(const eng::Runtime& rt, std::string_view ref);

}  // namespace scenario
