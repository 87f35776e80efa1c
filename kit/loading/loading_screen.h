#pragma once
// kit::LoadingScreen: loads a scene by name behind a progress screen. It sits
// on the loading panel; the caller shows the panel (so the component is
// created) and then calls Load(name).
//
// A load shows the scene's background picture and a tip, fades the screen
// and its background audio in, and starts an asynchronous load; the bar
// follows the runtime's real progress. When the runtime has prepared every
// node but before it swaps the new scene in (the last slice of progress),
// the finish steps run: the finish sound is played as a one-shot that
// belongs to no scene, so it outlives the swap. An unknown name does nothing.
//
// `music_on` is asked twice: at creation (the background audio gets its clip
// only when it says yes) and at the finish (the finish sound plays only when
// it says yes then). Unset, music is on.
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/render/model.h"
#include "engine/ui/widgets.h"
#include "kit/hooks.h"

namespace kit {

class LoadingScreen : public eng::Component {
 public:
  struct SceneEntry {
    std::string name;  // exact scene name
    std::string title;  // shown while it loads
    std::vector<std::string> tips;  // one is shown per load, in turn
    std::vector<eng::TextureRef> backgrounds;  // one is shown per load, in turn
  };

  // --- set in the scene
  std::vector<SceneEntry> scenes;
  Decision music_on;  // whether music plays (see above)
  eng::ClipRef backgroundClip;  // looping background audio
  float backgroundVolume = 0.8f;  // volume the fade-in reaches
  eng::ClipRef finishClip;  // played once when a load has finished
  float finishVolume = 1.0f;
  double fadeSeconds = 0.5;  // screen and audio fade-in (real time)
  eng::FillImage* progressBar = nullptr;
  eng::Text* titleText = nullptr;
  eng::Text* tipText = nullptr;
  eng::SpriteRenderer* background = nullptr;  // shows the scene's picture
  eng::WidgetGroup* fade = nullptr;  // the screen's common opacity

  // Makes the default scene list entry for a scene: title, tips and pictures
  // painted by code.
  static SceneEntry MakeEntry(const std::string& name, const std::string& title, std::vector<std::string> tips);
  // A background picture made by code (a sky-to-road gradient with stripes).
  static eng::TextureRef MakeBackground(int variant, int width = 64, int height = 36);

  void on_create() override;
  void on_update() override;

  // The one operation: load a scene by name. Unknown names do nothing.
  void Load(const std::string& scene);
  std::span<const eng::Operation> operations() const override;

  // --- observed by tests
  bool loading() const { return !target_.empty(); }
  const std::string& target() const { return target_; }
  bool finished() const { return finished_; }
  eng::AudioSource* audio() const { return source_; }

 private:
  void Finish();
  const SceneEntry* Find(const std::string& name) const;

  eng::AudioSource* source_ = nullptr;
  std::string target_;
  double fade_time_ = 0.0;
  bool finished_ = false;
  int shown_ = 0;  // loads shown so far, to rotate tips and pictures
};

}  // namespace kit
