/*
 * Connects the Mixer to an SDL playback device. The game's thread passes the playing sources in
 * through update, and SDL's audio thread pulls mixed frames out through callback. If no device
 * opens, the game goes on without sound.
 */
#include "engine/audio/sdl_audio.h"

#include <SDL.h>

#include <string>

#include "engine/core/log.h"

namespace eng {

SdlAudioBackend::SdlAudioBackend() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log_warning(std::string("audio: no sound device (") + SDL_GetError() + "); running silent");
    mixer_ = std::make_unique<Mixer>();
    return;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlAudioBackend::callback;
  want.userdata = this;
  // The mixer must exist before the device can call back.
  mixer_ = std::make_unique<Mixer>(want.freq);
  // Only the rate may differ from the request; SDL converts the rest, so callback can rely on
  // stereo floats.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    log_warning(std::string("audio: no sound device (") + SDL_GetError() + "); running silent");
    return;
  }
  // A mixer's rate is fixed when it is built. At 48000 Hz the old one would play about 9% too
  // fast. The lock keeps callback out during the swap.
  if (have.freq != want.freq) {
    SDL_LockAudioDevice(device_);
    mixer_ = std::make_unique<Mixer>(have.freq);
    SDL_UnlockAudioDevice(device_);
  }
  // SDL opens devices paused; callbacks start here.
  SDL_PauseAudioDevice(device_, 0);
}

SdlAudioBackend::~SdlAudioBackend() {
  // Closing ends the callbacks before mixer_ is destroyed.
  if (device_) SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioBackend::update(const std::vector<AudioSource*>& playing,
                             const vec3& listener_pos,
                             const quat& listener_rot) {
  if (device_) mixer_->update(playing, listener_pos, listener_rot);
}

void SdlAudioBackend::callback(void* self, unsigned char* stream, int len) {
  auto* b = static_cast<SdlAudioBackend*>(self);
  // len is in bytes: 8192 bytes are 1024 frames of two floats.
  const int frames = len / static_cast<int>(sizeof(float) * 2);
  // The device was opened for float samples; SDL aligns its buffer for them.
  b->mixer_->mix(reinterpret_cast<float*>(stream), frames);
}

}  // namespace eng
