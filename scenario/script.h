#pragma once
// The scenario language's lines and words: one command per line, words
// separated by blanks, a text with blanks in double quotes, `#` to the end of
// the line a comment (outside quotes). Inside quotes \" is a quote and \\ a
// backslash.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace scenario {

struct Word {
  std::string text;
  bool quoted = false;  // written in quotes: always a text, never a number or keyword
};

struct Line {
  int number = 0;  // 1-based line of the file
  std::vector<Word> words;  // never empty
  std::string source;  // the command as written, comment and outer blanks removed
};

// A fault of the script itself (not of the game): exit code 2.
struct ScriptError : std::runtime_error {
  int line;
  ScriptError(int line_number, const std::string& message) : std::runtime_error(message), line(line_number) {}
};

// Splits a script into its command lines; blank and comment-only lines are
// dropped. Throws ScriptError for an unterminated quote.
std::vector<Line> split_lines(std::string_view text);

// A word written back so that split_lines reads it as the same word.
std::string quote_if_needed(std::string_view text);

// Strict number readings: the whole word must be the number.
std::optional<std::int32_t> parse_int(std::string_view s);
std::optional<double> parse_double(std::string_view s);  // finite only
std::optional<float> parse_float(std::string_view s);  // finite only, read as a float

// Shortest text that reads back as exactly the same value.
std::string exact(double v);
std::string exact(float v);

}  // namespace scenario
