// Sounds of the drive that are not the vehicle's own: the background music
// ("BgSounds", started by the game manager and by its music switch) and the
// street ambience under the effects switch. Made by code, the same samples
// every time.
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "driving/audio_controllers.h"
#include "engine/audio/music.h"
#include "scenes/art/music.h"
#include "scenes/gameplay.h"

namespace scenes::gameplay {

eng::ClipRef street_ambience() {
  // Six seconds, seamless: every component fits whole cycles. Synthesised
  // when a sound device first plays it.
  constexpr int kRate = 22050, kFrames = kRate * 6;
  static const eng::ClipRef clip = eng::clip_on_first_play("street ambience", kRate, kFrames, [] {
    std::vector<float> out(static_cast<std::size_t>(kFrames));
    const int n = kFrames;
    std::uint32_t s = 0x2545F491u;
    float low = 0;
    constexpr float kTau = 2.0f * std::numbers::pi_v<float>;
    for (int i = 0; i < n; ++i) {
      s ^= s << 13;
      s ^= s >> 17;
      s ^= s << 5;
      float white = static_cast<float>(s) / 2147483648.0f - 1.0f;
      low += 0.02f * (white - low);  // a low rumble of distant traffic
      float t = static_cast<float>(i) / static_cast<float>(kRate);
      // A far-off horn twice in the loop, swelling in and out.
      float horn_env = std::max(0.0f, std::sin(kTau * t / 3.0f));
      horn_env = horn_env * horn_env * horn_env * horn_env;
      float horn = 0.05f * horn_env * (std::sin(kTau * 440.0f * t) + 0.5f * std::sin(kTau * 554.0f * t));
      float swell = 0.75f + 0.25f * std::sin(kTau * t / 6.0f);
      out[static_cast<std::size_t>(i)] = 0.6f * low * swell + horn;
    }
    return out;
  });
  return clip;
}

eng::Node& build_background_music(eng::Scene& s) {
  auto& n = s.create("BgSounds");
  auto& src = n.add<eng::AudioSource>();
  src.clip = art::drive_loop(eng::music::Make::OnFirstPlay);
  src.loop = true;
  src.volume = 0.6f;
  n.add<driving::musicController>();
  return n;
}

}  // namespace scenes::gameplay
