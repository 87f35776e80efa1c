/*
 * Picks the data folder once, on the first call, and returns that same string afterwards.
 */
#include "scenes/content_dir.h"

#include <filesystem>
#include <system_error>

namespace scenes {

const std::string& content_dir() {
  static const std::string dir = [] {
    namespace fs = std::filesystem;
    // With an error code, a failed link read falls through to the compiled-in path.
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
      const fs::path installed = (exe.parent_path() / PARKING_INSTALLED_CONTENT).lexically_normal();
      if (fs::is_directory(installed, ec)) return installed.string();
    }
    return std::string(PARKING_CONTENT_DIR);
  }();
  return dir;
}

}  // namespace scenes
