#include "kit/adverts/advert_log.h"

namespace kit {

int AdvertCalls::count(std::string_view call) const {
  auto it = counts.find(call);
  return it == counts.end() ? 0 : it->second;
}

void AdvertCalls::record(std::string_view call) { ++counts[std::string(call)]; }

void AdvertCalls::reset() {
  counts.clear();
  shown = 0;
  last_shown_at = -1.0;
}

AdvertCalls& advert_calls() {
  static AdvertCalls calls;
  return calls;
}

namespace {
bool g_allowed = true;
}

bool adverts_allowed() { return g_allowed; }
void set_adverts_allowed(bool on) { g_allowed = on; }

}  // namespace kit
