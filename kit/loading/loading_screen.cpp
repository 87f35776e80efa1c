/*
 * Covers a scene change with a progress panel. Load finds the scene's entry, asks the runtime to
 * start loading and, once that is accepted, fills the panel and starts the audio at zero volume.
 * From then on on_update raises opacity and volume together and moves the bar, until the runtime
 * reports the completing frame and Finish runs. target_ and finished_ carry this state between the
 * calls. on_create must come before Load for the background audio to play, because it finds or
 * adds the source.
 */
#include "kit/loading/loading_screen.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/store/settings_store.h"

namespace kit {

std::span<const eng::Operation> LoadingScreen::operations() const {
  static const eng::Operation ops[] = {eng::op<&LoadingScreen::Load>("Load")};
  return ops;
}

LoadingScreen::SceneEntry LoadingScreen::MakeEntry(const std::string& name,
                                                   const std::string& title,
                                                   std::vector<std::string> tips) {
  SceneEntry e;
  e.name = name;
  e.title = title;
  e.tips = std::move(tips);
  for (int v = 0; v < 3; ++v) e.backgrounds.push_back(MakeBackground(v));
  return e;
}

eng::TextureRef LoadingScreen::MakeBackground(int variant, int width, int height) {
  // Sky over a road: a vertical gradient whose tint depends on the variant,
  // a grey road band at the bottom with dashed lane marks.
  static const eng::vec3 skies[] = {{0.35f, 0.6f, 0.9f}, {0.95f, 0.6f, 0.35f}, {0.2f, 0.25f, 0.45f}};
  // The unsigned cast keeps the index in range for a negative variant too: -1 becomes 4294967295,
  // and % 3 gives 0. Variant 4 reuses sky 1.
  const eng::vec3 sky = skies[static_cast<unsigned>(variant) % 3];
  auto tex = std::make_shared<eng::Texture>();
  tex->name = "loading_background_" + std::to_string(variant);
  tex->width = std::max(width, 1);
  tex->height = std::max(height, 1);
  tex->rgba.resize(static_cast<std::size_t>(tex->width) * static_cast<std::size_t>(tex->height) * 4);
  const int road_top = tex->height * 2 / 3;
  for (int y = 0; y < tex->height; ++y) {
    for (int x = 0; x < tex->width; ++x) {
      eng::vec3 c;
      if (y < road_top) {
        const float t = static_cast<float>(y) / static_cast<float>(std::max(road_top, 1));
        c = sky * (1.0f - 0.4f * t) + eng::vec3(0.4f * t);
      } else {
        c = eng::vec3(0.22f);
        // The marks fill one row, halfway down the road, in runs of four pixels on and four off.
        // At the default height of 36, road_top is 24 and the row is 30, lit at x 0 to 3, 8 to 11
        // and so on.
        const bool lane = y == (road_top + tex->height) / 2 && (x / 4) % 2 == 0;
        if (lane) c = eng::vec3(0.95f, 0.9f, 0.3f);
      }
      const std::size_t i =
          (static_cast<std::size_t>(y) * static_cast<std::size_t>(tex->width) + static_cast<std::size_t>(x)) * 4;
      for (int k = 0; k < 3; ++k)
        tex->rgba[i + static_cast<std::size_t>(k)] =
            static_cast<std::uint8_t>(std::clamp(c[k], 0.0f, 1.0f) * 255.0f + 0.5f);
      tex->rgba[i + 3] = 255;
    }
  }
  return tex;
}

const LoadingScreen::SceneEntry* LoadingScreen::Find(const std::string& name) const {
  // The first entry wins when names repeat. The pointer refers into scenes, so it must not be kept
  // across a change to that vector.
  for (const SceneEntry& e : scenes)
    if (e.name == name) return &e;
  return nullptr;
}

void LoadingScreen::on_create() {
  source_ = node().get<eng::AudioSource>();
  if (!source_) source_ = &node().add<eng::AudioSource>();
  source_->volume = 0.0f;
  source_->loop = true;
  source_->spatial = false;
  // The background audio follows "Music" as it reads now, at creation.
  source_->clip = decide(music_on, runtime(), true) ? backgroundClip : nullptr;
  if (fade) fade->alpha = 0.0f;
}

void LoadingScreen::Load(const std::string& scene) {
  const SceneEntry* entry = Find(scene);
  if (!entry || !target_.empty()) return;  // unknown, or a load is already under way
  // Nothing has been changed yet at this point, so a refused start leaves the panel as it was and
  // Load can be called again.
  if (!runtime().load_scene_async(scene)) return;
  target_ = scene;
  finished_ = false;
  fade_time_ = 0.0;
  if (titleText) titleText->text = entry->title;
  if (tipText)
    tipText->text =
        entry->tips.empty() ? std::string() : entry->tips[static_cast<std::size_t>(shown_) % entry->tips.size()];
  if (background && !entry->backgrounds.empty()) {
    if (eng::Material* m = background->material(0))
      m->main_texture = entry->backgrounds[static_cast<std::size_t>(shown_) % entry->backgrounds.size()];
  }
  ++shown_;
  if (progressBar) progressBar->set_fill(0.0f);
  if (fade) fade->alpha = 0.0f;
  if (source_) {
    source_->volume = 0.0f;
    source_->play();
  }
}

void LoadingScreen::on_update() {
  if (target_.empty() || finished_) return;
  eng::Runtime& rt = runtime();
  // Fades run in real time: a frozen game (time scale 0) still loads.
  fade_time_ += static_cast<double>(rt.unscaled_delta());
  // With fadeSeconds at 0.5, 0.25 s gives 0.5, and a backgroundVolume of 0.8 then plays at 0.4.
  // Zero or a negative duration skips the division and shows the screen at full strength on the
  // first update.
  const float a = fadeSeconds > 0 ? static_cast<float>(std::min(1.0, fade_time_ / fadeSeconds)) : 1.0f;
  if (fade) fade->alpha = a;
  if (source_) source_->volume = backgroundVolume * a;
  if (progressBar) progressBar->set_fill(rt.loading_progress());
  if (rt.loading_completes_this_frame()) Finish();
}

void LoadingScreen::Finish() {
  // Makes on_update return early from now on, so the finish sound cannot start twice and the full
  // bar set below is not overwritten.
  finished_ = true;
  if (progressBar) progressBar->set_fill(1.0f);
  // The swap at the end of this frame destroys this scene with the screen
  // in it; the finish sound therefore belongs to no scene.
  if (finishClip && decide(music_on, runtime(), true))
    runtime().audio().play_detached(finishClip, node().position(), finishVolume);
}

}  // namespace kit
