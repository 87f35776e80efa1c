#include "engine/core/log.h"

#include <cstdio>

namespace eng {

Log& Log::instance() {
  static Log log;
  return log;
}

void Log::write(std::string_view line) {
  lines_.emplace_back(line);
  // Keep memory bounded in long sessions; tests look at recent lines only.
  if (lines_.size() > 100000) lines_.erase(lines_.begin(), lines_.begin() + 50000);
  if (echo_) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
}

std::size_t Log::count_containing(std::string_view text) const {
  std::size_t n = 0;
  for (const auto& l : lines_)
    if (l.find(text) != std::string::npos) ++n;
  return n;
}

void log(std::string_view line) { Log::instance().write(line); }

}  // namespace eng
