/*
 * Maps platforms and store pages to names and addresses, and handles device requests by recording
 * each one before calling the backend's hook. Without a hook the request is still recorded and
 * nothing fails.
 */
#include "engine/device/device.h"

#include "engine/core/log.h"

namespace eng {

std::optional<Platform> platform_from_name(std::string_view n) {
  if (n == "phone" || n == "android") return Platform::Phone;
  if (n == "desktop" || n == "player" || n == "linux") return Platform::DesktopPlayer;
  if (n == "editor" || n == "windows-editor") return Platform::WindowsEditor;
  return std::nullopt;
}

std::string_view platform_name(Platform p) {
  switch (p) {
    case Platform::Phone: return "phone";
    case Platform::DesktopPlayer: return "desktop";
    case Platform::WindowsEditor: return "editor";
  }
  return "desktop";
}

std::string_view store_page_name(StorePage p) { return p == StorePage::Rate ? "rate" : "more"; }

std::string_view store_page_url(StorePage p) {
  return p == StorePage::Rate ? std::string_view(PARKING_RATE_URL) : std::string_view(PARKING_MORE_URL);
}

void DeviceServices::vibrate() {
  ++vibrations_;
  if (on_vibrate) on_vibrate();
}

void DeviceServices::open_store_page(StorePage page) {
  last_page_ = page;
  const std::string_view url = store_page_url(page);
  log(std::string("open store page: ") + std::string(url));
  // A missing hook is not a failure; only a hook that returns false is.
  if (on_open_url && !on_open_url(url)) report_failure(std::string(kNoBrowserText));
}

void DeviceServices::report_failure(std::string text) {
  log("device: " + text);
  failure_ = std::move(text);
  // Counting each report lets a repeat of the same text be noticed.
  ++failures_;
}

void DeviceServices::quit() {
  quit_requested_ = true;
  if (on_quit) on_quit();
}

// Clears only what was recorded; the platform and the connected hooks stay.
void DeviceServices::reset_records() {
  vibrations_ = 0;
  last_page_.reset();
  quit_requested_ = false;
  failure_.clear();
  failures_ = 0;
}

}  // namespace eng
