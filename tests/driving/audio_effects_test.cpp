/*
 * Plays small scenes in a test world to check the sound and music controllers and the scenery's
 * flasher and rotation components. AudioScene and FlashScene build their scenes in load() and keep
 * pointers to the parts, which are null before that. A test loads, steps time by hand and compares
 * the parts. The audio tests write the stored switches before loading, because the controllers act
 * on them when they are enabled.
 */
#include <gtest/gtest.h>

#include "driving/audio_controllers.h"
#include "driving/scenery_effects.h"
#include "engine/core/scene.h"
#include "engine/render/model.h"
#include "engine/ui/widgets.h"
#include "fixture.h"
#include "state/keys.h"

namespace {

using drive_fixture::World;
namespace keys = state::keys;

// At 1000 samples a second, clip(10) holds 10000 zero samples, long enough not to run out during
// the tests below.
eng::ClipRef clip(double seconds) {
  return std::make_shared<eng::AudioClip>(
      eng::AudioClip{"tone", 1000, std::vector<float>(static_cast<std::size_t>(seconds * 1000), 0.0f)});
}

// ----------------------------------------------------------------- audio controllers

struct AudioScene {
  World w;
  driving::soundController* sound = nullptr;
  driving::musicController* music = nullptr;
  eng::AudioSource *own = nullptr, *engine = nullptr, *music_src = nullptr, *idle = nullptr;

  void load() {
    w.load("GamePlay", [this](eng::Scene& s) {
      eng::Node& mgr = s.create("UIManager");
      own = &mgr.add<eng::AudioSource>();
      own->clip = clip(10);
      sound = &mgr.add<driving::soundController>();
      eng::Node& bg = s.create("BgMusic");
      music_src = &bg.add<eng::AudioSource>();
      music_src->clip = clip(10);
      music = &bg.add<driving::musicController>();
      engine = &s.create("Car").add<eng::AudioSource>();
      engine->clip = clip(10);
      engine->loop = true;
      // No test starts this source; it shows that a resume leaves alone what was silent before the
      // pause.
      idle = &s.create("Horn").add<eng::AudioSource>();
      idle->clip = clip(1);
    });
  }
};

// Inheriting the scene lets a test use its members by name. gtest makes a new fixture for each
// test, so each starts with a new world.
struct AudioTest : ::testing::Test, AudioScene {};

TEST_F(AudioTest, EachControllerFollowsItsOwnSwitchAtEnabling) {
  struct Case {
    int sound, music;
  };
  for (const Case c : {Case{1, 1}, Case{1, 0}, Case{0, 1}, Case{0, 0}}) {
    SCOPED_TRACE(std::to_string(c.sound) + std::to_string(c.music));
    // Each case gets its own scene instead of the fixture's, so no switch or playing source
    // carries over from the case before.
    AudioScene s;
    s.w.store.write(keys::kSound, c.sound);
    s.w.store.write(keys::kMusic, c.music);
    s.load();
    EXPECT_EQ(s.own->is_playing(), c.sound == 1);
    EXPECT_EQ(s.music_src->is_playing(), c.music == 1);
    // The source is remembered only when the switch was on, which the resume tests below build on.
    EXPECT_EQ(s.sound->remembered_source() != nullptr, c.sound == 1);
  }
}

TEST_F(AudioTest, PauseSilencesEverySourceAndResumeContinuesThemWhereTheyWere) {
  w.store.write(keys::kSound, 1);
  w.store.write(keys::kMusic, 1);
  load();
  engine->play();
  // Moves the position away from 0, so that continuing can be told from starting again.
  w.run_for(0.5);
  const double engine_at = engine->time();
  // Sent by name through the runtime instead of called, so the test also covers that the
  // controller answers to the message.
  w.rt->send_upwards(sound->node(), "SoundPause");
  EXPECT_EQ(drive_fixture::log_count("Audio Pause"), 1u);
  EXPECT_FALSE(own->is_playing());
  EXPECT_FALSE(engine->is_playing());
  EXPECT_FALSE(music_src->is_playing());
  EXPECT_EQ(w.audio.playing_count(*w.rt), 0);
  w.run_for(1.0);
  // A second has passed for the world, yet the paused source has not moved.
  EXPECT_DOUBLE_EQ(engine->time(), engine_at);
  w.rt->send_upwards(sound->node(), "SoundResume");
  EXPECT_EQ(drive_fixture::log_count("Audio Resume"), 1u);
  EXPECT_TRUE(own->is_playing());
  EXPECT_TRUE(engine->is_playing());
  EXPECT_TRUE(music_src->is_playing());
  EXPECT_DOUBLE_EQ(engine->time(), engine_at);
  EXPECT_FALSE(idle->is_playing());  // it was not playing before the pause
}

TEST_F(AudioTest, ResumeWithoutARememberedSourceWritesNothingButTheDriveSoundsAgain) {
  w.store.write(keys::kSound, 0);
  w.store.write(keys::kMusic, 1);
  load();
  sound->SoundPause();
  EXPECT_FALSE(music_src->is_playing());
  sound->SoundResume();
  // The log line depends on the remembered source, which is missing with Sound at 0; bringing back
  // the music that the pause silenced does not.
  EXPECT_EQ(drive_fixture::log_count("Audio Resume"), 0u);
  EXPECT_TRUE(music_src->is_playing());  // the other switch's music is not lost
  EXPECT_FALSE(own->is_playing());
}

TEST_F(AudioTest, ASourceStoppedDuringThePauseStaysStoppedAndReEnablingRestarts) {
  w.store.write(keys::kMusic, 1);
  load();
  w.run_for(0.5);
  music->MusicPause();
  engine->play();
  engine->stop();
  music_src->stop();  // something else stopped it meanwhile
  music->MusicResume();
  EXPECT_FALSE(music_src->is_playing());
  // The resume is logged although the stopped source stays silent.
  EXPECT_EQ(drive_fixture::log_count("Audio Resume"), 1u);
  // Enabling starts the music anew: its position reads 0, not the half second reached before the
  // pause.
  music->set_enabled(false);
  music->set_enabled(true);
  EXPECT_TRUE(music_src->is_playing());
  EXPECT_EQ(music_src->time(), 0.0);
}

TEST_F(AudioTest, PauseWithNoSourceOnlyLogs) {
  World world;
  driving::soundController* sc = nullptr;
  world.load("Empty", [&](eng::Scene& s) { sc = &s.create("UIManager").add<driving::soundController>(); });
  sc->SoundPause();
  sc->SoundResume();
  // A pause is logged even with no source to remember, a resume is not.
  EXPECT_EQ(drive_fixture::log_count("Audio Pause"), 1u);
  EXPECT_EQ(drive_fixture::log_count("Audio Resume"), 0u);
}

// ----------------------------------------------------------------- scenery effects

TEST(Flasher, PingPongRisesAndFallsEveryTwoUnits) {
  // The wave has a period of 2: 3.75 lies 1.75 into its cycle and gives 2 - 1.75 = 0.25. It is
  // symmetric about 0, so -0.5 gives 0.5.
  const std::pair<float, float> cases[] = {{0.0f, 0.0f},
                                           {0.25f, 0.25f},
                                           {1.0f, 1.0f},
                                           {1.5f, 0.5f},
                                           {2.0f, 0.0f},
                                           {3.75f, 0.25f},
                                           {-0.5f, 0.5f},
                                           {101.0f, 1.0f}};
  for (auto [x, b] : cases) EXPECT_NEAR(driving::flasher::PingPong(x), b, 1e-5) << "x=" << x;
}

struct FlashScene {
  World w;
  driving::flasher* mesh_light = nullptr;
  driving::flasher* sprite_group = nullptr;
  driving::flasher* bare = nullptr;
  eng::MeshRenderer* mesh = nullptr;
  eng::SpriteRenderer* sprite = nullptr;
  eng::Light* light = nullptr;
  eng::WidgetGroup* group = nullptr;
  // The mesh and the sprite start from this one material, so a flasher that wrote to it instead of
  // a copy would be seen here.
  eng::MaterialRef shared = eng::make_material("Shared", eng::vec4(1));
  driving::rotation* spin = nullptr;

  void load(float speed, float spin_speed = 90.0f) {
    w.load("Scenery", [=, this](eng::Scene& s) {
      eng::Node& a = s.create("Beacon");
      mesh = &a.add<eng::MeshRenderer>();
      mesh->set_shared_materials({shared});
      light = &a.add<eng::Light>();
      mesh_light = &a.add<driving::flasher>();
      mesh_light->speed = speed;
      mesh_light->color1 = eng::vec4(0, 0, 1, 1);
      mesh_light->color2 = eng::vec4(0, 1, 0, 1);
      eng::Node& b = s.create("Marker");
      sprite = &b.add<eng::SpriteRenderer>();
      sprite->set_shared_materials({shared});
      group = &b.add<eng::WidgetGroup>();
      sprite_group = &b.add<driving::flasher>();
      sprite_group->speed = speed;
      eng::Node& c = s.create("Nothing");
      bare = &c.add<driving::flasher>();
      eng::Node& d = s.create("Fan");
      spin = &d.add<driving::rotation>();
      spin->Speed = spin_speed;
    });
  }
};

TEST(Flasher, EachPartPulsesInStepOnItsOwnMaterialCopy) {
  FlashScene s;
  s.load(1.0f);
  s.w.frames(1, 0.25);  // game time 0.25: blend 0.25
  const float b = 0.25f;
  // The mesh and the sprite are expected to blend between the component's fixed colours; the
  // color1 and color2 set in load() show in the light.
  const eng::vec4 red_yellow = eng::lerp_color(driving::flasher::kRed, driving::flasher::kYellow, b);
  const eng::vec4 grey_yellow = eng::lerp_color(driving::flasher::kGrey, driving::flasher::kYellow, b);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(s.mesh->materials()[0]->color[k], red_yellow[k], 1e-5);
    EXPECT_NEAR(s.sprite->materials()[0]->color[k], grey_yellow[k], 1e-5);
  }
  // From blue (0, 0, 1) to green (0, 1, 0), a blend of 0.25 leaves green at 0.25 and blue at 0.75.
  EXPECT_NEAR(s.light->color.y, 0.25f, 1e-5);
  EXPECT_NEAR(s.light->color.z, 0.75f, 1e-5);
  // The group never fades out fully: its alpha runs from 0.4 to 1, here 0.4 + 0.15 = 0.55.
  EXPECT_NEAR(s.group->alpha, 0.4f + 0.6f * b, 1e-5);
  EXPECT_EQ(s.shared->color, eng::vec4(1));  // the shared material is untouched
  // The flasher is still the node's only component: finding nothing to pulse, it adds nothing.
  EXPECT_EQ(s.bare->node().components().size(), 1u);
}

TEST(Flasher, SpeedZeroAndFrozenTimeStandStill) {
  {
    FlashScene s;
    s.load(0.0f, 0.0f);
    // At speed 0 the blend stays at 0 however long the scene runs, which leaves the first colour
    // and the lowest alpha.
    s.w.frames(10, 0.1);
    EXPECT_EQ(s.mesh->materials()[0]->color, driving::flasher::kRed);
    EXPECT_EQ(s.light->color, eng::vec4(0, 0, 1, 1));
    EXPECT_NEAR(s.group->alpha, 0.4f, 1e-6);
    EXPECT_NEAR(s.spin->node().local_euler().z, 0.0f, 1e-4);
  }
  {
    FlashScene s;
    s.load(1.0f);
    s.w.frames(1, 0.25);
    const eng::vec4 c = s.light->color;
    const eng::quat q = s.spin->node().local_rotation();
    // Frames still run at a time scale of 0, but game time stands still, so colour and rotation
    // must stay exactly equal.
    s.w.rt->set_time_scale(0.0f);
    s.w.frames(20, 0.1);
    EXPECT_EQ(s.light->color, c);
    EXPECT_EQ(s.spin->node().local_rotation(), q);
  }
}

TEST(Rotation, TurnsAboutItsOwnZBySpeedTimesFrameTime) {
  struct Case {
    float speed, seconds, z;
  };
  // At -90 for half a second the turn is -45 degrees, which reads back as 315.
  for (const Case c : {Case{90, 1.0f, 90}, Case{-90, 0.5f, 315}, Case{45, 2.0f, 90}}) {
    FlashScene s;
    s.load(1.0f, c.speed);
    // With the node turned 30 degrees about y, spinning about its own z leaves y at 30; spinning
    // about the parent's z would change it.
    s.spin->node().set_local_euler(eng::vec3(0, 30, 0));
    // Steps of 0.1 s: half a second makes 5 frames.
    s.w.frames(static_cast<int>(c.seconds * 10), 0.1);
    EXPECT_NEAR(s.spin->node().local_euler().z, c.z, 1e-2) << c.speed;
    EXPECT_NEAR(s.spin->node().local_euler().y, 30.0f, 1e-2);
  }
}

}  // namespace
