// The audio model without a device, and the recorded device services.
#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/device/device.h"
#include "engine/ui/ui_layout.h"
#include "fixture.h"

using testing_fixture::World;

namespace {

// Runs audio sources in a test world whose frames move playback on, and calls DeviceServices
// directly with a hook in place of a browser. Clips are a constant sample value at 1000 samples a
// second, so 0.25 s makes 250 samples and lengths are exact. The audio tests count time in frames
// of 1/60 s, and the device tests need the hook set before a page is opened.
eng::ClipRef clip_of(double seconds) {
  auto c = std::make_shared<eng::AudioClip>();
  c->name = "tone";
  c->rate = 1000;
  c->samples.assign(static_cast<std::size_t>(seconds * 1000), 0.1f);
  return c;
}

TEST(Audio, PlayStopPauseUnpause) {
  World w;
  eng::AudioSource* src = nullptr;
  w.load("S", [&](eng::Scene& s) { src = &s.create("Music").add<eng::AudioSource>(); });
  src->clip = clip_of(1.0);
  src->play();
  w.frames(30);
  EXPECT_TRUE(src->is_playing());
  // 30 frames of 1/60 s make 0.5 s; the tolerance is a little over one frame.
  EXPECT_NEAR(src->time(), 0.5, 0.02);
  src->pause();
  EXPECT_FALSE(src->is_playing());
  w.frames(30);
  src->unpause();
  EXPECT_TRUE(src->is_playing());
  EXPECT_NEAR(src->time(), 0.5, 0.02);  // continues where it paused
  src->stop();
  src->unpause();
  EXPECT_FALSE(src->is_playing());  // a stopped source does not continue
  src->play();
  // 61 frames are about 1.017 s, just past the end of the clip.
  w.frames(61);
  EXPECT_FALSE(src->is_playing());  // a one-second clip ended
  src->loop = true;
  src->play();
  // 1.5 s is longer than the clip, so a source still playing must have wrapped round.
  w.frames(90);
  EXPECT_TRUE(src->is_playing());
  EXPECT_EQ(w.rt->audio().playing_count(*w.rt), 1);
}

TEST(Audio, OneShotAtAPointIsRemovedWhenFinished) {
  World w;
  w.load("S", [](eng::Scene& s) { s.create("Ground"); });
  // The last argument comes back as the source's min_distance.
  eng::AudioSource* one = w.rt->audio().play_at(*w.rt, clip_of(0.25), {1, 2, 3}, 1.0f, 5.0f);
  ASSERT_NE(one, nullptr);
  EXPECT_TRUE(one->spatial);
  EXPECT_FLOAT_EQ(one->min_distance, 5.0f);
  EXPECT_EQ(one->node().position(), eng::vec3(1, 2, 3));
  EXPECT_EQ(w.rt->audio().all_sources(*w.rt).size(), 1u);
  // Half a second, twice the clip's length; the node that carried the source must go as well.
  w.frames(30);
  EXPECT_TRUE(w.rt->audio().all_sources(*w.rt).empty());
  EXPECT_EQ(w.rt->find("One shot audio"), nullptr);
}

TEST(Audio, SourcesOnInactiveObjectsAreNotEnumerated) {
  World w;
  eng::Node* panel = nullptr;
  w.load("S", [&](eng::Scene& s) {
    panel = &s.create("Panel");
    panel->add<eng::AudioSource>();
    s.create("Other").add<eng::AudioSource>();
  });
  EXPECT_EQ(w.rt->audio().all_sources(*w.rt).size(), 2u);
  // Only the node is switched off, the source itself stays enabled, and that is enough to leave it
  // out.
  panel->set_active(false);
  EXPECT_EQ(w.rt->audio().all_sources(*w.rt).size(), 1u);
}

TEST(Device, CallsAreRecordedAndOnlyTheTwoStorePagesOpen) {
  eng::DeviceServices d;
  std::vector<std::string> opened;
  // The hook's result decides the outcome: true means the page opened and adds no failure.
  d.on_open_url = [&](std::string_view u) {
    opened.emplace_back(u);
    return true;
  };
  d.vibrate();
  d.vibrate();
  d.open_store_page(eng::StorePage::More);
  EXPECT_EQ(d.vibrations(), 2);
  ASSERT_TRUE(d.last_page().has_value());
  EXPECT_EQ(eng::store_page_name(*d.last_page()), "more");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], PARKING_MORE_URL);
  EXPECT_EQ(d.failures(), 0);
  EXPECT_FALSE(d.quit_requested());
  d.quit();
  EXPECT_TRUE(d.quit_requested());
  EXPECT_EQ(eng::platform_from_name("phone"), eng::Platform::Phone);
  EXPECT_EQ(eng::platform_from_name("editor"), eng::Platform::WindowsEditor);
  // An unknown name gives an empty optional, not a default platform.
  EXPECT_FALSE(eng::platform_from_name("toaster").has_value());
}

// A page that could not be opened is said for the interface to show, each
// time anew; one that opened says nothing.
TEST(Device, APageWithoutABrowserLeavesAFailureToShow) {
  eng::DeviceServices d;
  bool browser = false;
  // Captured by reference, so setting browser later changes the result without a new hook.
  d.on_open_url = [&](std::string_view) { return browser; };
  d.open_store_page(eng::StorePage::Rate);
  EXPECT_EQ(d.failures(), 1);
  EXPECT_EQ(d.failure(), eng::kNoBrowserText);
  d.open_store_page(eng::StorePage::More);
  EXPECT_EQ(d.failures(), 2);
  browser = true;
  d.open_store_page(eng::StorePage::Rate);
  // The count is a running total: a success neither raises nor resets it.
  EXPECT_EQ(d.failures(), 2);
  EXPECT_EQ(eng::store_page_name(*d.last_page()), "rate");

  std::vector<eng::UiCmd> cmds;
  eng::add_notice(cmds, d.failure(), {1280, 720});
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_EQ(cmds[1].text, eng::kNoBrowserText);
  // The rectangle holds two corners, so y is the top edge and w the bottom edge, not a width. The
  // box must start below the middle of the 720 high canvas and end above its bottom.
  EXPECT_GT(cmds[0].rect.y, 360.0f);  // low on the canvas, inside it
  EXPECT_LT(cmds[0].rect.w, 720.0f);
}

}  // namespace
