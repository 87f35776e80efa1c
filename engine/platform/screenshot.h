#pragma once
// Pictures of the window. The windowed game registers a provider that reads
// back the frame just drawn; code that wants a picture (the command line, the
// scenario runner) calls take_screenshot() without knowing about GL.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace eng {

using ScreenshotProvider = std::function<bool(const std::string& path, std::string* error)>;
void set_screenshot_provider(ScreenshotProvider p);  // empty to remove
bool has_screenshot_provider();

// Writes a PNG of the current frame; false with `error` set when there is no
// window (headless) or the file cannot be written.
bool take_screenshot(const std::string& path, std::string* error);

// Writes RGBA pixels (row 0 at the top) as a PNG; false with `error` naming the file.
bool write_png(
    const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba, std::string* error);

}  // namespace eng
