#pragma once
// The menu's button click: plays `sound` when the stored "Sound" switch is
// on. Without a sound while it is on, one warning names the component, the
// operation and its object, and the operation is told to stop (false).
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/core/warn.h"
#include "engine/store/settings_store.h"
#include "state/keys.h"

namespace frontend {

inline bool click_if_sound_on(const eng::Component& c, eng::AudioSource* sound, const char* op) {
  if (!state::keys::yes(c.runtime().store().read(state::keys::kSound))) return true;
  if (!sound) {
    eng::warn(c, std::string(op) + ": no click sound (no audio source on \"" + c.node().name() + "\")");
    return false;
  }
  sound->play();
  return true;
}

}  // namespace frontend
