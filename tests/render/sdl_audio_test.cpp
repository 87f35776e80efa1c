// The SDL sound device end to end, with SDL's "disk" driver standing in for a
// sound card: a playing source reaches the device's output; with no driver
// at all the game stays silent and says so once.
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "engine/audio/sdl_audio.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/store/settings_store.h"

namespace {

using namespace eng;

TEST(SdlAudio, APlayingSourceReachesTheDevice) {
  const auto file = std::filesystem::temp_directory_path() / ("parking-audio-" + std::to_string(getpid()) + ".raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  Log::instance().set_echo(false);
  MemoryStore store;
  Services sv;
  sv.store = &store;
  Runtime rt(sv);
  AudioSource* src = nullptr;
  rt.register_scene("Tone", [&](Scene& s) { src = &s.create("Speaker").add<AudioSource>(); });
  rt.load_scene("Tone");
  rt.apply_pending_load();
  auto clip = std::make_shared<AudioClip>();
  clip->rate = 22050;
  for (int i = 0; i < 22050; ++i) clip->samples.push_back(0.5f * static_cast<float>(std::sin(i * 0.1)));
  src->clip = clip;
  src->loop = true;
  src->play();
  {
    SdlAudioBackend backend;
    ASSERT_TRUE(backend.has_device());
    backend.update({src}, vec3(0), quat(1, 0, 0, 0));
    // The device thread writes its buffers when it is scheduled; wait until
    // enough has arrived (a loaded machine may take a while), not a fixed time.
    for (int i = 0; i < 500; ++i) {
      std::error_code ec;
      if (std::filesystem::file_size(file, ec) >= sizeof(float) * 2 * 4096 && !ec) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(file);
  ASSERT_GE(bytes.size(), sizeof(float) * 2 * 1024);
  std::vector<float> out(bytes.size() / sizeof(float));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
  float peak = 0;
  for (float v : out) peak = std::max(peak, std::fabs(v));
  EXPECT_NEAR(peak, 0.5f, 0.02f);  // the tone at its level, not clipped, not silent
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_DISKAUDIODELAY");
}

TEST(SdlAudio, NoDeviceIsSilentAndSaidOnce) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  Log::instance().set_echo(false);
  Log::instance().clear();
  {
    SdlAudioBackend backend;
    EXPECT_FALSE(backend.has_device());
    backend.update({}, vec3(0), quat(1, 0, 0, 0));
    backend.update({}, vec3(0), quat(1, 0, 0, 0));
  }
  EXPECT_EQ(Log::instance().count_containing("running silent"), 1u);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
