#include "driving/audio_controllers.h"

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/store/settings_store.h"
#include "state/keys.h"

namespace driving {

void AudioSwitch::on_enable() {
  if (!state::keys::yes(runtime().store().read(key_))) return;
  audioSource = node().get<eng::AudioSource>();
  if (audioSource) audioSource->play();
}

void AudioSwitch::PauseAll() {
  // Pause (rather than stop) what is playing, so a resume can continue it.
  allAudioSources.clear();
  for (eng::AudioSource* s : runtime().audio().all_sources(runtime())) {
    if (!s->is_playing()) continue;
    allAudioSources.push_back(s);
  }
  for (eng::AudioSource* s : allAudioSources) s->pause();
  eng::log("Audio Pause");
}

void AudioSwitch::ResumeAll() {
  // Continue what the last pause silenced, if it is still in the scene and
  // still paused (a source stopped or restarted since then is left alone).
  // This holds even without a remembered source, so a drive with this
  // switch off does not lose the other switch's sounds to a pause.
  const std::vector<eng::AudioSource*> live = runtime().audio().all_sources(runtime());
  for (eng::AudioSource* s : allAudioSources) {
    for (eng::AudioSource* l : live) {
      if (l == s && s->is_paused()) {
        s->unpause();
        break;
      }
    }
  }
  allAudioSources.clear();
  if (!audioSource) return;
  audioSource->unpause();
  eng::log("Audio Resume");
}

musicController::musicController() : AudioSwitch(state::keys::kMusic) {}

std::span<const eng::Operation> musicController::operations() const {
  static const eng::Operation ops[] = {
      eng::op<&musicController::MusicPause>("MusicPause"),
      eng::op<&musicController::MusicResume>("MusicResume"),
  };
  return ops;
}

soundController::soundController() : AudioSwitch(state::keys::kSound) {}

std::span<const eng::Operation> soundController::operations() const {
  static const eng::Operation ops[] = {
      eng::op<&soundController::SoundPause>("SoundPause"),
      eng::op<&soundController::SoundResume>("SoundResume"),
  };
  return ops;
}

}  // namespace driving
