#pragma once
// The diagnostic log: one process-wide sink for plain lines the game and the
// engine write ("Trigger Enter", damage totals, warnings). Lines go to stderr,
// human-readable, and are kept in memory so tests and scenarios can read them.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Log {
 public:
  static Log& instance();

  void write(std::string_view line);        // one line, no trailing newline needed
  const std::vector<std::string>& lines() const { return lines_; }
  std::size_t count_containing(std::string_view text) const;
  void clear() { lines_.clear(); }

  void set_echo(bool echo) { echo_ = echo; }  // false keeps stderr quiet (tests)
  bool echo() const { return echo_; }

 private:
  std::vector<std::string> lines_;
  bool echo_ = true;
};

void log(std::string_view line);

}  // namespace eng
