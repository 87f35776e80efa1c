/*
 * Builds the banner, interstitial and rewarded panels once, hidden, and switches them on and off
 * as the operations are called. A request for either full-screen kind only sets its loaded flag,
 * and a show that goes through spends it; the banner has no such flag and goes up on the request
 * itself. The two timers double as state: negative means idle, and on_update advances them
 * otherwise. Totals and the time of the last show sit in the shared AdvertCalls record, so the cap
 * does not depend on this component's lifetime.
 */
#include "kit/adverts/adverts.h"

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "kit/adverts/advert_log.h"

namespace kit {

const char* Adverts::BannerId() { return PARKING_AD_BANNER_ID; }
const char* Adverts::InterstitialId() { return PARKING_AD_INTERSTITIAL_ID; }
const char* Adverts::RewardedId() { return PARKING_AD_REWARDED_ID; }

// The close button's binding uses the same "CloseInterstitial" string as this table, so change the
// two together.
std::span<const eng::Operation> Adverts::operations() const {
  static const eng::Operation ops[] = {
      eng::op<&Adverts::RequestBanner>("RequestBanner"),
      eng::op<&Adverts::RequestInterstitial>("RequestInterstitial"),
      eng::op<&Adverts::RequestRewardedVideo>("RequestRewardedVideo"),
      eng::op<&Adverts::ShowInterstitial>("ShowInterstitial"),
      eng::op<&Adverts::ShowRewardedVideo>("ShowRewardedVideo"),
      eng::op<&Adverts::WatchRewardedVideo>("WatchRewardedVideo"),
      eng::op<&Adverts::CloseInterstitial>("CloseInterstitial"),
  };
  return ops;
}

namespace {

eng::Panel& full_screen_panel(eng::Node& n, const eng::vec4& colour) {
  auto& p = n.add<eng::Panel>();
  p.rect.anchor_min = eng::vec2(0.0f);
  p.rect.anchor_max = eng::vec2(1.0f);
  p.rect.offset_min = eng::vec2(0.0f);
  p.rect.offset_max = eng::vec2(0.0f);
  p.corner_radius = 0.0f;
  p.color = colour;
  p.order = 1000;  // above the game's panels
  return p;
}

eng::Text& label(eng::Node& parent, const std::string& name, const std::string& text, float size) {
  eng::Node& n = parent.add_child(name);
  auto& t = n.add<eng::Text>();
  t.text = text;
  t.size = size;
  t.rect.anchor_min = eng::vec2(0.1f, 0.4f);
  t.rect.anchor_max = eng::vec2(0.9f, 0.6f);
  t.rect.offset_min = eng::vec2(0.0f);
  t.rect.offset_max = eng::vec2(0.0f);
  // One above the panels' 1000, with the close button at 1002, so text and button are not covered
  // by their own background.
  t.order = 1001;
  return t;
}

}  // namespace

void Adverts::on_create() { BuildPanels(); }

void Adverts::BuildPanels() {
  // The banner is built first, so its pointer tells whether the panels exist; a second call adds
  // no duplicate children.
  if (banner_) return;
  eng::Node& root = node();

  banner_ = &root.add_child("Banner");
  auto& bp = banner_->add<eng::Panel>();
  // Both vertical anchors are 0, so the height comes from the offsets alone (60), while the width
  // is half the parent's.
  bp.rect.anchor_min = eng::vec2(0.25f, 0.0f);
  bp.rect.anchor_max = eng::vec2(0.75f, 0.0f);
  bp.rect.offset_min = eng::vec2(0.0f, 0.0f);
  bp.rect.offset_max = eng::vec2(0.0f, 60.0f);
  bp.color = eng::vec4(0.1f, 0.1f, 0.1f, 0.85f);
  bp.order = 1000;
  label(*banner_, "Label", "More parking challenges every week!", 20.0f);
  banner_->set_active(false);

  interstitial_ = &root.add_child("Interstitial");
  full_screen_panel(*interstitial_, eng::vec4(0.05f, 0.1f, 0.2f, 0.97f));
  label(*interstitial_, "Label", "Try our other driving games!", 40.0f);
  close_ = &interstitial_->add_child("Close");
  auto& cb = close_->add<eng::Button>();
  cb.label.assign(1, 'X');  // (a one-character literal trips a false -Wrestrict in GCC 12)
  cb.rect.anchor_min = eng::vec2(1.0f, 1.0f);
  cb.rect.anchor_max = eng::vec2(1.0f, 1.0f);
  // Both anchors sit on one corner, so the offsets give a 70 by 70 button held 20 in from the
  // edges.
  cb.rect.offset_min = eng::vec2(-90.0f, -90.0f);
  cb.rect.offset_max = eng::vec2(-20.0f, -20.0f);
  cb.order = 1002;
  cb.on_click.push_back(eng::Binding{this, "CloseInterstitial", {}});
  close_->set_active(false);
  interstitial_->set_active(false);

  rewarded_ = &root.add_child("RewardedVideo");
  full_screen_panel(*rewarded_, eng::vec4(0.15f, 0.05f, 0.2f, 0.97f));
  label(*rewarded_, "Label", "Watch to the end for your reward", 36.0f);
  countdown_ = &label(*rewarded_, "Countdown", "", 48.0f);
  // Moves the number out of the 0.4 to 0.6 band that label() gives every text, where it would
  // cover the message.
  countdown_->rect.anchor_min = eng::vec2(0.4f, 0.15f);
  countdown_->rect.anchor_max = eng::vec2(0.6f, 0.3f);
  rewarded_->set_active(false);
}

// Interstitials and unasked rewarded videos share one clock. With minInterval 90 and the last show
// at 100 s, a show at 150 s is refused and one at 190 s passes; a negative time means no show yet,
// so no wait.
bool Adverts::MayShow() const {
  if (!enabled || !adverts_allowed(runtime()) || !decide(showUnasked, runtime(), true)) return false;
  const AdvertCalls& calls = advert_calls(runtime());
  return calls.last_shown_at < 0.0 || runtime().real_time() - calls.last_shown_at >= minInterval;
}

// Outside the cap: it neither checks the last show time nor changes it, and the banner is not
// counted in `shown`.
void Adverts::RequestBanner() {
  advert_calls(runtime()).record("request-banner");
  if (!enabled || !adverts_allowed(runtime()) || !decide(showUnasked, runtime(), true)) return;
  eng::log(std::string("advert: banner ") + BannerId());
  if (banner_) banner_->set_active(true);
}

void Adverts::RequestInterstitial() {
  advert_calls(runtime()).record("request-interstitial");
  interstitial_loaded_ = true;
}

void Adverts::RequestRewardedVideo() {
  advert_calls(runtime()).record("request-rewarded");
  rewarded_loaded_ = true;
}

void Adverts::ShowInterstitial() {
  advert_calls(runtime()).record("show-interstitial");
  // A refusal returns before the flag is cleared, so the loaded advert stays ready for a later
  // show.
  if (!interstitial_loaded_ || !MayShow() || !interstitial_) return;
  interstitial_loaded_ = false;
  AdvertCalls& calls = advert_calls(runtime());
  ++calls.shown;
  calls.last_shown_at = runtime().real_time();
  eng::log(std::string("advert: interstitial ") + InterstitialId());
  interstitial_->set_active(true);
  // The button may still be active from the previous showing; hiding it makes closeDelay count
  // afresh from the 0.0 set below.
  close_->set_active(false);
  interstitial_open_ = 0.0;
}

void Adverts::ShowRewardedVideo() {
  advert_calls(runtime()).record("show-rewarded");
  if (!rewarded_loaded_ || !MayShow() || !rewarded_) return;
  rewarded_loaded_ = false;
  AdvertCalls& calls = advert_calls(runtime());
  ++calls.shown;
  calls.last_shown_at = runtime().real_time();
  eng::log(std::string("advert: rewarded video ") + RewardedId());
  StartRewarded();
}

// Callers have checked rewarded_ already. The text is set here so that the full length is on
// screen before the first on_update.
void Adverts::StartRewarded() {
  rewarded_->set_active(true);
  rewarded_left_ = rewardSeconds;
  countdown_->text = std::to_string(static_cast<int>(std::ceil(rewarded_left_)));
}

void Adverts::WatchRewardedVideo() {
  advert_calls(runtime()).record("show-rewarded");
  // A countdown still running refuses the call, so pressing again neither restarts it nor spends
  // the next loaded video.
  if (!enabled || !adverts_allowed(runtime()) || !rewarded_ || rewarded_left_ >= 0.0) return;
  // With nothing loaded this press only makes the request; the next press can show the video.
  if (!rewarded_loaded_) {
    eng::log("advert: no rewarded video loaded yet");
    RequestRewardedVideo();
    return;
  }
  rewarded_loaded_ = false;
  AdvertCalls& calls = advert_calls(runtime());
  ++calls.shown;
  // The cap is not consulted here but its clock is still set, so unasked adverts wait a full
  // minInterval after this one.
  calls.last_shown_at = runtime().real_time();
  eng::log(std::string("advert: rewarded video ") + RewardedId() + " (asked for)");
  StartRewarded();
  // Has to follow the clearing of rewarded_loaded_ above, or the new load would be lost.
  RequestRewardedVideo();
}

// The negative time stops on_update from counting on and bringing the close button back.
void Adverts::CloseInterstitial() {
  if (interstitial_) interstitial_->set_active(false);
  interstitial_open_ = -1.0;
}

void Adverts::on_update() {
  // Adverts run in real time: they are often shown over a frozen game.
  const double dt = static_cast<double>(runtime().unscaled_delta());
  if (interstitial_open_ >= 0.0) {
    interstitial_open_ += dt;
    if (interstitial_open_ >= closeDelay && !close_->active_self()) close_->set_active(true);
  }
  if (rewarded_left_ >= 0.0) {
    rewarded_left_ -= dt;
    if (rewarded_left_ > 0.0) {
      // Rounded up, so 4.2 s left reads "5" and the number never shows 0 while the video is
      // running.
      countdown_->text = std::to_string(static_cast<int>(std::ceil(rewarded_left_)));
      return;
    }
    // The idle state and the hidden panel come before the rewards, so a reward handler that asks
    // for another video is not refused as if this one were still running.
    rewarded_left_ = -1.0;
    rewarded_->set_active(false);
    eng::fire_all(onReward);
    if (rewardCallback) rewardCallback();
  }
}

}  // namespace kit
