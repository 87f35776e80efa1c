/*
 * Turns script text into numbered lines of words, and converts between words and values. Splitting
 * only divides the text: a word stays text until a caller asks for it as a number, and a failed
 * reading gives an empty optional, not an exception. The writing helpers go the other way, so that
 * a value written out can be read back. No function here keeps state between calls.
 */
#include "scenario/script.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace scenario {

namespace {
std::string trim(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return std::string(s.substr(a, b - a));
}
}  // namespace

std::vector<Line> split_lines(std::string_view text) {
  std::vector<Line> out;
  int number = 0;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = text.substr(pos, end - pos);
    // Counted before blank lines are dropped, so messages give the line's place in the whole text.
    ++number;
    Line line;
    line.number = number;
    std::size_t i = 0, source_end = raw.size();
    while (i < raw.size()) {
      const char c = raw[i];
      if (c == ' ' || c == '\t' || c == '\r') {
        ++i;
        continue;
      }
      if (c == '#') {
        source_end = i;
        break;
      }
      Word w;
      if (c == '"') {
        w.quoted = true;
        ++i;
        bool closed = false;
        while (i < raw.size()) {
          if (raw[i] == '\\' && i + 1 < raw.size() && (raw[i + 1] == '"' || raw[i + 1] == '\\')) {
            w.text += raw[i + 1];
            i += 2;
          } else if (raw[i] == '"') {
            closed = true;
            ++i;
            break;
          } else {
            w.text += raw[i++];
          }
        }
        if (!closed) throw ScriptError(number, "unterminated quote");
      } else {
        // A quote or # also ends a bare word: ab"c d" gives the two words ab and c d, and ab#c
        // gives ab.
        while (i < raw.size() && raw[i] != ' ' && raw[i] != '\t' && raw[i] != '\r' && raw[i] != '#' && raw[i] != '"')
          w.text += raw[i++];
      }
      line.words.push_back(std::move(w));
    }
    if (!line.words.empty()) {
      line.source = trim(raw.substr(0, source_end));
      out.push_back(std::move(line));
    }
    if (end == text.size()) break;
    pos = end + 1;
  }
  return out;
}

std::string quote_if_needed(std::string_view text) {
  bool plain = !text.empty();
  for (char c : text)
    if (c == ' ' || c == '\t' || c == '"' || c == '#' || c == '\\' || c == '\r') plain = false;
  if (plain) return std::string(text);
  std::string q = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + "\"";
}

std::optional<std::int32_t> parse_int(std::string_view s) {
  // from_chars takes no leading plus, so it is dropped here. The end check below refuses 12a, and
  // 2147483648 fails as out of range.
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  std::int32_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

template <typename T>
static std::optional<T> parse_real(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  T v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // from_chars accepts inf and nan, so finiteness needs its own test.
  if (s.empty() || ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<double> parse_double(std::string_view s) { return parse_real<double>(s); }
std::optional<float> parse_float(std::string_view s) { return parse_real<float>(s); }

std::string exact(double v) {
  char buf[64];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, p) : std::to_string(v);
}

// A float needs its own overload: 0.1f gives 0.1 here, but widened to double it would give
// 0.10000000149011612.
std::string exact(float v) {
  char buf[64];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, p) : std::to_string(v);
}

}  // namespace scenario
