/*
 * Holds one process-wide screenshot provider that take_screenshot() calls with its arguments
 * unchanged, and separately encodes RGBA pixels as a PNG in memory and writes that to disk.
 */
#include "engine/platform/screenshot.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include <string>

#include "engine/platform/output_file.h"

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

bool write_png(
    const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba, std::string* error) {
  // Both sides are widened to size_t before multiplying, so a large picture cannot overflow int.
  // 1280 x 720 needs 3,686,400 bytes; surplus bytes are ignored.
  if (width <= 0 || height <= 0 ||
      rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    if (error) *error = "screenshot " + path + ": empty picture";
    return false;
  }
  // Encoded in memory first, then written whole (see output_file.h).
  std::string png;
  auto append = [](void* to, void* data, int size) {
    static_cast<std::string*>(to)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
  };
  if (!stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4)) {
    if (error) *error = "screenshot " + path + ": cannot be encoded";
    return false;
  }
  std::string why;
  if (!write_file(path, png, &why)) {
    // `why` already starts with the path, as OutputFile's errors do, so it is not added again.
    if (error) *error = "screenshot " + why;
    return false;
  }
  return true;
}

}  // namespace eng
