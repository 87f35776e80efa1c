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

  // --- observed by tests
  int vibrations() const { return vibrations_; }
  std::optional<StorePage> last_page() const { return last_page_; }
  bool quit_requested() const { return quit_requested_; }
  void reset_records();

  // --- connected by a windowed backend
  std::function<void()> on_vibrate;
  std::function<void(std::string_view url)> on_open_url;
  std::function<void()> on_quit;

 private:
  Platform platform_ = Platform::DesktopPlayer;
  int vibrations_ = 0;
  std::optional<StorePage> last_page_;
  bool quit_requested_ = false;
};

}  // namespace eng
