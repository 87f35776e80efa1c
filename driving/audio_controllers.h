#pragma once
// `musicController` and `soundController`: each starts the audio source on its
// own object when enabled with its stored switch ("Music" / "Sound") at 1, and
// silences the scene's audio on request. The pause pauses every source that
// is playing and remembers them; the resume continues those and the
// component's own source, so the drive sounds as it did before the pause.
#include <string_view>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/component.h"

namespace driving {

// The behaviour both controllers share; only the key differs.
class AudioSwitch : public eng::Component {
 public:
  void on_enable() override;

 protected:
  explicit AudioSwitch(std::string_view key) : key_(key) {}
  void PauseAll();
  void ResumeAll();

 private:
  std::string_view key_;
  eng::AudioSource* audioSource = nullptr;  // remembered at an enabling with the switch on
  std::vector<eng::AudioSource*> allAudioSources;  // paused by the last pause

 public:
  eng::AudioSource* remembered_source() const { return audioSource; }
  const std::vector<eng::AudioSource*>& paused_sources() const { return allAudioSources; }
};

class musicController : public AudioSwitch {
 public:
  musicController();
  void MusicPause() { PauseAll(); }
  void MusicResume() { ResumeAll(); }
  std::span<const eng::Operation> operations() const override;
};

class soundController : public AudioSwitch {
 public:
  soundController();
  void SoundPause() { PauseAll(); }
  void SoundResume() { ResumeAll(); }
  std::span<const eng::Operation> operations() const override;
};

}  // namespace driving
