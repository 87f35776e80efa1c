/*
 * Classifies, prints and converts the single argument a named operation can carry.
 */
#include "engine/core/message.h"

#include <cstdio>

namespace eng {

ArgKind kind_of(const Arg& a) {
  // These indexes follow the order of the alternatives in Arg; reordering that variant breaks the
  // mapping.
  switch (a.index()) {
    case 1: return ArgKind::Int;
    case 2: return ArgKind::Float;
    case 3: return ArgKind::Text;
    default: return ArgKind::None;
  }
}

std::string describe(const Arg& a) {
  switch (kind_of(a)) {
    case ArgKind::Int: return std::to_string(std::get<std::int32_t>(a));
    case ArgKind::Float: {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%g", static_cast<double>(std::get<float>(a)));
      return buf;
    }
    case ArgKind::Text: return "\"" + std::get<std::string>(a) + "\"";
    case ArgKind::None: break;
  }
  return "";
}

bool coerce_arg(const Arg& in, ArgKind want, Arg& out) {
  const ArgKind have = kind_of(in);
  if (have == want) {
    out = in;
    return true;
  }
  // The only conversion: integer 3 becomes 3.0f, while a float never becomes an integer and out
  // stays untouched.
  if (have == ArgKind::Int && want == ArgKind::Float) {
    out = static_cast<float>(std::get<std::int32_t>(in));
    return true;
  }
  return false;
}

}  // namespace eng
