#include "engine/core/log.h"

#include <cstdio>
#include <iterator>
#include <vector>

namespace eng {

namespace {
// Live scopes, innermost last. A scope that ends out of order (two games
// in one test, the first one ended first) leaves the others in place.
std::vector<Log*>& scopes() {
  static std::vector<Log*> s;
  return s;
}
}  // namespace

Log& Log::instance() {
  static Log fallback;
  return scopes().empty() ? fallback : *scopes().back();
}

Log::Scope::Scope(Log& log) : log_(&log) { scopes().push_back(&log); }
Log::Scope::~Scope() {
  auto& s = scopes();
  for (auto it = s.rbegin(); it != s.rend(); ++it)
    if (*it == log_) {
      s.erase(std::next(it).base());
      break;
    }
}

void Log::write(std::string_view line, Level level) {
  lines_.emplace_back(line);
  ++total_;
  if (lines_.size() > kCapacity) lines_.pop_front();
  const bool shown = echo_ == Echo::All || (echo_ == Echo::Warnings && level != Level::Info);
  if (shown) {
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
void log_warning(std::string_view line) { Log::instance().write(line, Log::Level::Warning); }
void log_error(std::string_view line) { Log::instance().write(line, Log::Level::Error); }

}  // namespace eng
