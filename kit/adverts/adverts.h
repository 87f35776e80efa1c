#pragma once
// kit::Adverts: the advertising component on "Admob". There is no advert
// network: it shows house adverts made by the game. An interstitial is a
// full-screen panel whose close button appears after a short delay; a
// rewarded video is a panel with a countdown that reports its reward to
// whatever the scene wires (bindings or a callback) when it ends.
//
// Requests "load" an advert of that kind (identifiers are build settings);
// a show with nothing loaded does nothing. Adverts the player did not ask for
// (the banner and the shows the game makes at its set moments) go up only
// when the `showUnasked` hook says yes; a frequency cap (by default one
// interstitial or rewarded video per 90 s of play) and the process-wide
// switch keep players from being flooded. A rewarded video the player asks
// for (WatchRewardedVideo) needs only the switches. Every request and show
// is recorded in advert_calls() whatever the hook, the cap and the switches
// decide.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/node.h"
#include "engine/ui/widgets.h"
#include "kit/hooks.h"

namespace kit {

class Adverts : public eng::Component {
 public:
  static constexpr double kDefaultMinInterval = 90.0;

  // --- set in the scene
  double minInterval = kDefaultMinInterval;  // seconds of play between two shown adverts
  double closeDelay = 2.0;  // seconds before the interstitial can be closed
  double rewardSeconds = 5.0;  // length of the rewarded countdown
  bool enabled = true;  // this component's own switch
  // Whether adverts the player did not ask for may go up; unset: yes. The
  // game's builders ask the player's setting here.
  Decision showUnasked;
  std::vector<eng::Binding> onReward;  // called when a rewarded video completes
  std::function<void()> rewardCallback;  // the same, for code

  // Advert units, from the build settings.
  static const char* BannerId();
  static const char* InterstitialId();
  static const char* RewardedId();

  void on_create() override;
  void on_update() override;

  // --- the five operations
  void RequestBanner();
  void RequestInterstitial();
  void RequestRewardedVideo();
  void ShowInterstitial();
  void ShowRewardedVideo();
  // A rewarded video the player asked for (a watch-video control): shown when
  // one is loaded whatever the frequency cap, which is there to keep unasked
  // adverts from flooding play; the switches still apply. Recorded as a
  // show of a rewarded video; another is requested for the next time.
  void WatchRewardedVideo();
  // The interstitial's close button.
  void CloseInterstitial();

  std::span<const eng::Operation> operations() const override;

  // --- observed by tests and the scene
  bool banner_shown() const { return banner_ != nullptr && banner_->active_self(); }
  bool interstitial_loaded() const { return interstitial_loaded_; }
  bool rewarded_loaded() const { return rewarded_loaded_; }
  eng::Node* banner_panel() const { return banner_; }
  eng::Node* interstitial_panel() const { return interstitial_; }
  eng::Node* close_button() const { return close_; }
  eng::Node* rewarded_panel() const { return rewarded_; }
  eng::Text* countdown_text() const { return countdown_; }

 private:
  bool MayShow() const;
  void StartRewarded();
  void BuildPanels();

  eng::Node* banner_ = nullptr;
  eng::Node* interstitial_ = nullptr;
  eng::Node* close_ = nullptr;
  eng::Node* rewarded_ = nullptr;
  eng::Text* countdown_ = nullptr;
  bool interstitial_loaded_ = false;
  bool rewarded_loaded_ = false;
  double interstitial_open_ = -1.0;  // real time the interstitial went up; <0 closed
  double rewarded_left_ = -1.0;  // countdown seconds left; <0 not running
};

}  // namespace kit
