#pragma once
// The SDL sound device: an AudioBackend that feeds the mixer from the audio
// system once a frame and lets SDL's audio thread pull the mixed samples.
// Without a device it stays silent and says so once in the log.
#include <memory>

#include "engine/audio/mixer.h"

namespace eng {

class SdlAudioBackend final : public AudioBackend {
 public:
  SdlAudioBackend();
  ~SdlAudioBackend() override;
  SdlAudioBackend(const SdlAudioBackend&) = delete;
  SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

  bool has_device() const override { return device_ != 0; }
  void update(const std::vector<AudioSource*>& playing, const vec3& listener_pos, const quat& listener_rot) override;
  Mixer& mixer() { return *mixer_; }

 private:
  static void callback(void* self, unsigned char* stream, int len);
  std::unique_ptr<Mixer> mixer_;
  unsigned device_ = 0;
};

}  // namespace eng
