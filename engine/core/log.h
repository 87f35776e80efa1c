#pragma once
// The diagnostic log: plain lines the game and the engine write ("Trigger
// Enter", damage totals, angles, warnings). Each running game owns one (the
// host installs it with Log::Scope); eng::log() writes to the one in use.
//
// Memory is bounded: the log keeps the most recent kCapacity lines for
// scripts and tests to read (a component that writes a line every frame
// cannot grow it without end); total() counts every line ever written.
//
// The terminal: warnings and errors are echoed to stderr always; plain
// lines only when the echo level asks for them (--verbose), so a player's
// terminal is not flooded by per-frame lines.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace eng {

class Log {
 public:
  static constexpr std::size_t kCapacity = 20000;
  enum class Level { Info, Warning, Error };
  enum class Echo { None, Warnings, All };  // what reaches stderr

  // The log in use: the innermost live Scope's, else a process fallback.
  static Log& instance();

  // Makes `log` the one in use for its lifetime (restores the previous one).
  class Scope {
   public:
    explicit Scope(Log& log);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Log* log_;
  };

  void write(std::string_view line, Level level = Level::Info);
  const std::deque<std::string>& lines() const { return lines_; }  // the recent ones, oldest first
  std::uint64_t total() const { return total_; }
  std::size_t count_containing(std::string_view text) const;
  void clear() { lines_.clear(); }

  void set_echo(bool echo) { echo_ = echo ? Echo::All : Echo::None; }  // tests: false keeps stderr quiet
  void set_echo(Echo e) { echo_ = e; }
  Echo echo() const { return echo_; }

 private:
  std::deque<std::string> lines_;
  std::uint64_t total_ = 0;
  Echo echo_ = Echo::Warnings;
};

void log(std::string_view line);  // a plain line
void log_warning(std::string_view line);  // something is wrong but the game goes on
void log_error(std::string_view line);  // something failed

}  // namespace eng
