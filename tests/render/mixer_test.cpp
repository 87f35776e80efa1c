// The mixer: levels, distance attenuation with the minimum distance, stereo
// pan, pitch resampling, loops and restarts, from clips with known samples.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/mixer.h"
#include "engine/audio/music.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/store/settings_store.h"
#include "scenes/art/music.h"

namespace {

using namespace eng;

ClipRef make_clip(std::vector<float> s, int rate) {
  auto c = std::make_shared<AudioClip>();
  c->rate = rate;
  c->samples = std::move(s);
  return c;
}

struct MixFixture : ::testing::Test {
  MemoryStore store;
  std::unique_ptr<Runtime> rt;
  AudioSource* src = nullptr;
  void SetUp() override {
    Services s;
    s.store = &store;
    rt = std::make_unique<Runtime>(s);
    rt->register_scene("Mix", [this](Scene& sc) { src = &sc.create("Speaker").add<AudioSource>(); });
    rt->load_scene("Mix");
    rt->apply_pending_load();
  }
  std::vector<float> mix(Mixer& m, int frames) {
    std::vector<float> out(static_cast<std::size_t>(frames) * 2, 9.0f);
    m.mix(out.data(), frames);
    return out;
  }
};

TEST(MixerGains, DistancePanAndVolume) {
  MemoryStore store;
  Services s;
  s.store = &store;
  Runtime rt(s);
  AudioSource* src = nullptr;
  rt.register_scene("G", [&](Scene& sc) { src = &sc.create("S").add<AudioSource>(); });
  rt.load_scene("G");
  rt.apply_pending_load();
  src->spatial = true;
  src->min_distance = 5;
  src->max_distance = 40;
  src->volume = 0.8f;
  const quat facing{1, 0, 0, 0};  // listener's right is +X
  struct Row {
    vec3 pos;
    float left, right;
  };
  const Row rows[] = {
      {{0, 0, 3}, 0.8f, 0.8f},  // inside the minimum distance: full volume, centred ahead
      {{0, 0, 10}, 0.4f, 0.4f},  // twice the minimum distance: half
      {{0, 0, 80}, 0.1f, 0.1f},  // beyond the maximum: held at its level
      {{10, 0, 0}, 0.0f, 0.4f},  // hard right
      {{-10, 0, 0}, 0.4f, 0.0f},  // hard left
  };
  for (const Row& r : rows) {
    const VoiceGains g = source_gains(*src, r.pos, vec3(0), facing);
    EXPECT_NEAR(g.left, r.left, 1e-5f) << r.pos.x << "," << r.pos.z;
    EXPECT_NEAR(g.right, r.right, 1e-5f) << r.pos.x << "," << r.pos.z;
  }
  // The listener turned to face +X: a source at +X is now ahead, centred.
  const quat turned = glm::angleAxis(glm::radians(90.0f), vec3(0, 1, 0));
  const VoiceGains g = source_gains(*src, {10, 0, 0}, vec3(0), turned);
  EXPECT_NEAR(g.left, g.right, 1e-4f);
  // A plain (non-positional) source ignores distance.
  src->spatial = false;
  const VoiceGains flat = source_gains(*src, {500, 0, 0}, vec3(0), facing);
  EXPECT_FLOAT_EQ(flat.left, 0.8f);
  EXPECT_FLOAT_EQ(flat.right, 0.8f);
}

TEST_F(MixFixture, MixesAKnownClipAtItsLevel) {
  src->clip = make_clip(std::vector<float>(1000, 0.5f), 44100);
  src->volume = 0.5f;
  src->play();
  Mixer m(44100);
  m.update({src}, vec3(0), quat(1, 0, 0, 0));
  const auto out = mix(m, 100);
  for (float v : out) ASSERT_FLOAT_EQ(v, 0.25f);
  // A second source adds; the sum is clipped to the valid range.
  auto& other = src->node().add<AudioSource>();
  other.clip = make_clip(std::vector<float>(1000, 0.9f), 44100);
  other.play();
  m.update({src, &other}, vec3(0), quat(1, 0, 0, 0));
  for (float v : mix(m, 10)) ASSERT_FLOAT_EQ(v, 1.0f);
  // A source no longer playing leaves the mix.
  m.update({}, vec3(0), quat(1, 0, 0, 0));
  EXPECT_EQ(m.voice_count(), 0u);
  for (float v : mix(m, 10)) ASSERT_FLOAT_EQ(v, 0.0f);
}

TEST_F(MixFixture, PitchAndRateResample) {
  // A ramp 0, 1, 2, ... at 22050 Hz played into 44100 Hz: two output frames per sample.
  std::vector<float> ramp(100);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 1000.0f;
  src->clip = make_clip(ramp, 22050);
  src->play();
  Mixer m(44100);
  m.update({src}, vec3(0), quat(1, 0, 0, 0));
  auto out = mix(m, 8);
  EXPECT_NEAR(out[2 * 1], 0.0005f, 1e-6f);  // halfway between samples 0 and 1
  EXPECT_NEAR(out[2 * 4], 0.002f, 1e-6f);
  // Pitch 2 reads the clip twice as fast: one sample per output frame.
  src->pitch = 2.0f;
  src->play();
  m.update({}, vec3(0), quat(1, 0, 0, 0));
  m.update({src}, vec3(0), quat(1, 0, 0, 0));
  out = mix(m, 8);
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(out[static_cast<std::size_t>(2 * i)], static_cast<float>(i) / 1000.0f, 1e-6f);
}

TEST_F(MixFixture, LoopsWrapAndOneShotsEnd) {
  src->clip = make_clip({0.1f, 0.2f, 0.3f, 0.4f}, 44100);
  src->loop = true;
  src->play();
  Mixer m(44100);
  m.update({src}, vec3(0), quat(1, 0, 0, 0));
  auto out = mix(m, 10);
  EXPECT_NEAR(out[2 * 4], 0.1f, 1e-6f);  // back at the start
  EXPECT_NEAR(out[2 * 9], 0.2f, 1e-6f);
  src->loop = false;
  src->play();
  m.update({}, vec3(0), quat(1, 0, 0, 0));
  m.update({src}, vec3(0), quat(1, 0, 0, 0));
  out = mix(m, 10);
  EXPECT_NEAR(out[2 * 3], 0.4f, 1e-6f);
  for (int i = 4; i < 10; ++i) EXPECT_EQ(out[static_cast<std::size_t>(2 * i)], 0.0f);
}

TEST_F(MixFixture, RestartFollowsTheSource) {
  std::vector<float> ramp(44100);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 44100.0f;
  src->clip = make_clip(ramp, 44100);
  src->play();
  Mixer m(44100);
  m.update({src}, vec3(0), quat(1, 0, 0, 0));
  mix(m, 4410);  // 0.1 s in
  src->advance(0.1);
  m.update({src}, vec3(0), quat(1, 0, 0, 0));
  EXPECT_NEAR(mix(m, 1)[0], 0.1f, 1e-3f);  // runs on where it was
  src->play();  // from the start again
  m.update({src}, vec3(0), quat(1, 0, 0, 0));
  EXPECT_NEAR(mix(m, 1)[0], 0.0f, 1e-4f);
}

TEST(Music, ClipsAreAudibleBoundedAndLoopSeamlessly) {
  struct Row {
    const char* name;
    ClipRef clip;
    bool loops;
  };
  const Row rows[] = {{"menu", art::menu_loop(), true},
                      {"drive", art::drive_loop(), true},
                      {"loading", music::loading_loop(), true},
                      {"finish", music::finish_chime(), false},
                      {"click", music::click(), false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(r.clip && !r.clip->samples.empty());
    float peak = 0;
    double energy = 0;
    for (float s : r.clip->samples) {
      peak = std::max(peak, std::fabs(s));
      energy += static_cast<double>(s) * s;
    }
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(std::sqrt(energy / static_cast<double>(r.clip->samples.size())), 0.01);
    if (r.loops) {
      // The seam: the last and first samples are close, so the loop does not click.
      EXPECT_LT(std::fabs(r.clip->samples.back() - r.clip->samples.front()), 0.1f);
      EXPECT_GT(r.clip->duration(), 2.0);
    } else {
      EXPECT_LT(r.clip->duration(), 2.0);
    }
  }
  EXPECT_EQ(art::menu_loop()->samples, art::menu_loop()->samples);
}

}  // namespace
