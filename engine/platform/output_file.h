#pragma once
// Files the game writes (recordings, screenshots): written whole or not at
// all, and never over one of the game's own inputs.
//
// A regular file (or a new one) is written to a temporary name beside it
// ("<name>.part-<pid>") and renamed over the target once every byte is
// flushed and closed, so an interrupted or failed write leaves the old file
// (or none) and no half-written one. A target that exists and is not a
// regular file (a pipe, /dev/stdout, /dev/null, /dev/full) is written in
// place; its errors are reported all the same.
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class OutputFile {
 public:
  // Opens the file for writing; null with `error` set when it cannot be.
  static std::unique_ptr<OutputFile> create(const std::string& path, std::string* error);
  // Not committed: the temporary file is removed, the target left as it was.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::ostream& stream();
  const std::string& path() const { return path_; }
  // Flushes, closes and puts the file in place; false with `error` set
  // ("<path>: cannot be written (No space left on device)") when any write failed.
  bool commit(std::string* error);

 private:
  OutputFile() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string path_;
};

// Writes `bytes` to `path` as OutputFile does.
bool write_file(const std::string& path, std::string_view bytes, std::string* error);

// Whether `path` names one of `inputs`: the same file (device and inode)
// when both exist, else the same canonical path. Empty entries are skipped.
bool is_one_of(const std::string& path, const std::vector<std::string>& inputs);

}  // namespace eng
