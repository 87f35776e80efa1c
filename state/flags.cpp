#include "state/flags.h"

namespace state {

Flags& flags() {
  static Flags f;
  return f;
}

void reset_flags() { flags() = Flags{}; }

}  // namespace state
