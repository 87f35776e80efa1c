#pragma once
// DeviceServices: the handset's services the game uses. Every call is also
// recorded so tests and scenarios can check it. A windowed backend connects
// the real effects (gamepad rumble, opening a browser, closing the window).
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

enum class Platform { Phone, DesktopPlayer, WindowsEditor };
std::optional<Platform> platform_from_name(std::string_view name);  // "phone", "desktop", "editor"
std::string_view platform_name(Platform p);

// The two app-store pages the game opens. Their addresses are build settings;
// nothing else can be opened.
enum class StorePage { Rate, More };
std::string_view store_page_name(StorePage p);  // "rate", "more"
std::string_view store_page_url(StorePage p);

class DeviceServices {
 public:
  void vibrate();
  void open_store_page(StorePage page);
  void quit();

  Platform platform() const { return platform_; }
  void set_platform(Platform p) { platform_ = p; }

  // The last thing the device could not do, in words for the player ("No web
  // browser could be opened."), and how many such failures there were: an
  // interface shows the text for a while whenever the count grows.
  const std::string& failure() const { return failure_; }
  int failures() const { return failures_; }
  void report_failure(std::string text);

  // --- observed by tests
  int vibrations() const { return vibrations_; }
  std::optional<StorePage> last_page() const { return last_page_; }
  bool quit_requested() const { return quit_requested_; }
  void reset_records();

  // --- connected by a windowed backend
  std::function<void()> on_vibrate;
  // Opens a store page's address in a browser; false when none could be started.
  std::function<bool(std::string_view url)> on_open_url;
  std::function<void()> on_quit;

 private:
  Platform platform_ = Platform::DesktopPlayer;
  int vibrations_ = 0;
  std::optional<StorePage> last_page_;
  bool quit_requested_ = false;
  std::string failure_;
  int failures_ = 0;
};

// What the player is told when a store page could not be opened.
inline constexpr std::string_view kNoBrowserText = "No web browser could be opened.";

}  // namespace eng
