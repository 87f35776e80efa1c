/*
 * Drives the loading screen inside a simulated world, from the menu until the driving scene takes
 * over, and checks the progress bar, the fade, the texts and the sounds along the way. A shared
 * setup builds the menu and registers the target scene; a test then activates the panel, asks for
 * the load and steps frames. The stored music value has to be written before activation, because
 * the screen reads it there and again when the load ends.
 */
#include "kit/loading/loading_screen.h"

#include <gtest/gtest.h>

#include "driving/fixture.h"
#include "engine/core/scene.h"
#include "state/keys.h"
#include "state/switches.h"

namespace {

using drive_fixture::World;
using kit::LoadingScreen;
namespace keys = state::keys;

// A silent clip with 1000 samples for each second asked for, so clip("background", 8) holds 8000
// zeros.
eng::ClipRef clip(const char* name, double seconds) {
  return std::make_shared<eng::AudioClip>(
      eng::AudioClip{name, 1000, std::vector<float>(static_cast<std::size_t>(seconds * 1000), 0.0f)});
}

// A menu with an inactive loading panel, and a driving scene big enough to
// take several frames to prepare.
struct LoadScene {
  World w;
  // This pointer and those below refer to objects of the menu scene, so they are read only while
  // that scene is still the current one.
  LoadingScreen* screen = nullptr;
  eng::Node* panel = nullptr;
  eng::FillImage* bar = nullptr;
  eng::Text* tip = nullptr;
  eng::WidgetGroup* fade = nullptr;
  eng::SpriteRenderer* picture = nullptr;
  // Read when the driving scene is built, so a test can change it beforehand. The default of 2560
  // nodes makes 10 slices of 256.
  int gameplay_nodes = 256 * 10;

  // Both scene builders capture this object, so it must stay in place while its world runs.
  void load() {
    w.rt->register_scene("GamePlay", [this](eng::Scene& s) {
      for (int i = 0; i < gameplay_nodes; ++i) s.create("Node");
    });
    w.load("MainMenu", [this](eng::Scene& s) {
      panel = &s.create("Loading");
      screen = &panel->add<LoadingScreen>();
      screen->music_on = state::music_on;  // as the scene builders hand it
      screen->scenes.push_back(LoadingScreen::MakeEntry("GamePlay", "Driving", {"Park slowly", "Mind the cones"}));
      screen->backgroundClip = clip("background", 8);
      screen->finishClip = clip("finish", 1);
      screen->finishVolume = 0.6f;
      bar = screen->progressBar = &panel->add_child("Bar").add<eng::FillImage>();
      tip = screen->tipText = &panel->add_child("Tip").add<eng::Text>();
      fade = screen->fade = &panel->add<eng::WidgetGroup>();
      picture = screen->background = &panel->add_child("Picture").add<eng::SpriteRenderer>();
      picture->set_shared_materials({eng::make_material("Picture", eng::vec4(1))});
      // Hidden last, once every field is filled in, so that the screen first becomes active in
      // activate(), after the test has stored its music value.
      panel->set_active(false);
    });
    w.frames(1);
  }
  void activate() { panel->set_active(true); }
};

struct LoadingTest : ::testing::Test, LoadScene {};

TEST_F(LoadingTest, UnknownNameDoesNothingAtAll) {
  w.store.write(keys::kMusic, 1);
  load();
  activate();
  screen->Load("Gameplay");  // names compare exactly
  screen->Load("MainMenu");  // registered, but not in the list
  w.frames(10);
  EXPECT_FALSE(screen->loading());
  EXPECT_EQ(w.rt->loading_scene(), std::nullopt);
  EXPECT_FALSE(screen->audio()->is_playing());
  EXPECT_EQ(w.rt->scene_name(), "MainMenu");
  EXPECT_TRUE(panel->active_self());  // the caller's panel stays shown
}

TEST_F(LoadingTest, LoadShowsTheScreenFadesInFollowsProgressAndOpensTheScene) {
  w.store.write(keys::kMusic, 1);
  load();
  activate();
  ASSERT_NE(screen->audio(), nullptr);
  EXPECT_EQ(screen->audio()->volume, 0.0f);
  EXPECT_TRUE(screen->audio()->loop);
  screen->Load("GamePlay");
  EXPECT_EQ(tip->text, "Park slowly");
  ASSERT_NE(picture->materials()[0]->main_texture, nullptr);
  EXPECT_GT(picture->materials()[0]->main_texture->width, 0);
  EXPECT_TRUE(screen->audio()->is_playing());
  EXPECT_EQ(screen->audio()->clip->name, "background");

  std::vector<float> fills;
  // The swap is noticed by the current scene no longer being this one. The limit of 30 frames ends
  // the loop if the load never finishes.
  const eng::Scene* menu = w.rt->scene();
  for (int i = 0; i < 30 && w.rt->scene() == menu; ++i) {
    w.frames(1);
    // Checked again after the frame, since that frame may have swapped the scenes and taken the
    // bar with it.
    if (w.rt->scene() == menu) fills.push_back(bar->fill());
    if (w.rt->scene() == menu && i == 3) {
      EXPECT_GT(fade->alpha, 0.0f);
      EXPECT_GT(screen->audio()->volume, 0.0f);
    }
  }
  EXPECT_EQ(w.rt->scene_name(), "GamePlay");
  ASSERT_GE(fills.size(), 8u);  // 10 slices of nodes: the bar moved over many frames
  for (std::size_t i = 1; i < fills.size(); ++i) EXPECT_GE(fills[i], fills[i - 1]);
  EXPECT_LT(fills[1], 0.5f);
  EXPECT_GE(fills.back(), 0.8f);  // the frame before the last slice
  // The finish sound outlives the old scene.
  ASSERT_EQ(w.audio.detached().size(), 1u);
  const eng::AudioSource* finish = w.audio.detached()[0]->get<eng::AudioSource>();
  EXPECT_EQ(finish->clip->name, "finish");
  EXPECT_EQ(finish->volume, 0.6f);
  EXPECT_TRUE(finish->is_playing());
  // The finish clip lasts 1 s, so 1.1 s is just enough for it to end.
  w.run_for(1.1);
  EXPECT_TRUE(w.audio.detached().empty());  // gone once played
}

TEST_F(LoadingTest, MusicFollowsItsValueAtActivationAndAtTheEnd) {
  struct Case {
    int at_activation, at_end;
    bool background_clip, finish_sound;
  };
  const Case cases[] = {
      {0, 0, false, false},  // the whole screen is silent
      {1, 0, true, false},
      {0, 1, false, true},
      {2, 2, false, false},  // only exactly 1 counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.at_activation) + "->" + std::to_string(c.at_end));
    // A fresh world for each case, so no stored value or detached sound carries over to the next.
    LoadScene s;
    s.w.store.write(keys::kMusic, c.at_activation);
    s.load();
    s.activate();
    s.screen->Load("GamePlay");
    EXPECT_TRUE(s.screen->audio()->is_playing());  // started, silent or not
    EXPECT_EQ(s.screen->audio()->clip != nullptr, c.background_clip);
    // Written after Load but before any frame runs, so the start saw the old value and the end
    // sees this one.
    s.w.store.write(keys::kMusic, c.at_end);
    // The finish sound lasts 1 s and starts some frames into this second, so it is still there to
    // be counted.
    s.w.run_for(1.0);
    EXPECT_EQ(s.w.rt->scene_name(), "GamePlay");
    EXPECT_EQ(s.w.audio.detached().size(), c.finish_sound ? 1u : 0u);
  }
}

TEST_F(LoadingTest, ASmallSceneFinishesTheFrameAfterItIsBuilt) {
  gameplay_nodes = 3;
  w.store.write(keys::kMusic, 1);
  load();
  activate();
  screen->Load("GamePlay");
  w.frames(1);  // builds the new scene beside the running one
  EXPECT_EQ(w.rt->scene_name(), "MainMenu");
  w.frames(1);  // prepares it all, finishes and swaps
  EXPECT_EQ(w.rt->scene_name(), "GamePlay");
  EXPECT_EQ(w.audio.detached().size(), 1u);
}

TEST(LoadingBackground, PicturesAreMadeByCodeAndDiffer) {
  const eng::TextureRef a = LoadingScreen::MakeBackground(0, 32, 18);
  const eng::TextureRef b = LoadingScreen::MakeBackground(1, 32, 18);
  // Four bytes for each pixel, 2304 in all; the byte at index 3 is the alpha of the first pixel.
  ASSERT_EQ(a->rgba.size(), 32u * 18u * 4u);
  EXPECT_NE(a->rgba, b->rgba);
  EXPECT_EQ(a->rgba[3], 255);
}

}  // namespace
