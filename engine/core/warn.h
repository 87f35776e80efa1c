#pragma once
// A warning for a maintainer when scene content a component relies on is
// missing: one diagnostic log line naming the component and its object.
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/node.h"

namespace eng {

inline void warn(const Component& c, std::string_view what) {
  log_warning(c.type_name() + " on \"" + c.node().name() + "\": " + std::string(what));
}

}  // namespace eng
