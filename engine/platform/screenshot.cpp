#include "engine/platform/screenshot.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include <cerrno>
#include <cstring>

namespace eng {
namespace {
ScreenshotProvider& provider() {
  static ScreenshotProvider p;
  return p;
}
}  // namespace

void set_screenshot_provider(ScreenshotProvider p) { provider() = std::move(p); }
bool has_screenshot_provider() { return static_cast<bool>(provider()); }

bool take_screenshot(const std::string& path, std::string* error) {
  if (!provider()) {
    if (error) *error = "screenshot " + path + ": no window to take it from (running headless)";
    return false;
  }
  return provider()(path, error);
}

bool write_png(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
               std::string* error) {
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    if (error) *error = "screenshot " + path + ": empty picture";
    return false;
  }
  errno = 0;
  if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
    if (error) *error = "screenshot " + path + ": cannot be written" + (errno ? std::string(" (") + std::strerror(errno) + ")" : "");
    return false;
  }
  return true;
}

}  // namespace eng
