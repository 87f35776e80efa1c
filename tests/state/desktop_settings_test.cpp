// The desktop's stored settings: the window geometry read back validated,
// and whether the unasked adverts show (the setting or --adverts).
#include <gtest/gtest.h>

#include "engine/core/runtime.h"
#include "engine/store/settings_store.h"
#include "host/host.h"
#include "state/adverts.h"
#include "state/keys.h"
#include "state/window_geometry.h"

namespace {

namespace k = state::keys;

TEST(WindowGeometry, AStoredWindowReadsBackAndNoneReadsAsNothingWithoutAWarning) {
  eng::MemoryStore store;
  std::string warning;
  EXPECT_FALSE(state::stored_window_geometry(store, &warning));
  EXPECT_TRUE(warning.empty());
  state::store_window_geometry(store, {-40, 25, 1600, 900, true});
  const auto g = state::stored_window_geometry(store, &warning);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->x, -40);  // left of the primary display is a place a second one may be
  EXPECT_EQ(g->y, 25);
  EXPECT_EQ(g->width, 1600);
  EXPECT_EQ(g->height, 900);
  EXPECT_TRUE(g->fullscreen);
  EXPECT_TRUE(warning.empty());
  // A window the player shrank below the smallest one is kept at that size.
  state::store_window_geometry(store, {0, 0, 100, 5000000, false});
  EXPECT_EQ(store.read(k::kWindowWidth), state::kMinWindowSide);
  EXPECT_EQ(store.read(k::kWindowHeight), state::kMaxWindowSide);
}

TEST(WindowGeometry, ACorruptValueIsIgnoredWithAWarningNamingIt) {
  struct Row {
    const char* what;
    std::string_view key;
    std::int32_t value;
  };
  const Row rows[] = {
      {"a negative width", k::kWindowWidth, -1280},
      {"a sliver", k::kWindowHeight, 12},
      {"wider than any screen", k::kWindowWidth, 2000000000},
      {"a position far off", k::kWindowX, -900000},
      {"a full-screen value that is not yes or no", k::kWindowFullscreen, 7},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    eng::MemoryStore store;
    state::store_window_geometry(store, {10, 20, 1280, 720, false});
    store.write(r.key, r.value);
    std::string warning;
    EXPECT_FALSE(state::stored_window_geometry(store, &warning));
    EXPECT_NE(warning.find(std::to_string(r.value)), std::string::npos) << warning;
    EXPECT_NE(warning.find("default window"), std::string::npos) << warning;
    EXPECT_EQ(store.read(r.key), r.value);  // the stored value is left for the next write to mend
  }
}

TEST(UnaskedAdverts, OffForANewPlayerOnByTheSettingOrForOneRunByTheOption) {
  {
    host::Host h;
    EXPECT_FALSE(state::unasked_adverts_on(h.runtime()));
    state::set_unasked_adverts(h.store(), true);
    EXPECT_EQ(h.store().read(k::kAdverts), 1);
    EXPECT_TRUE(state::unasked_adverts_on(h.runtime()));
    h.store().write(k::kAdverts, 2);  // only exactly 1 is yes
    EXPECT_FALSE(state::unasked_adverts_on(h.runtime()));
  }
  host::Options o;
  o.unasked_adverts = true;
  host::Host h(std::move(o));
  EXPECT_TRUE(state::unasked_adverts_on(h.runtime()));
  EXPECT_EQ(h.store().read(k::kAdverts), 0);  // the run's option does not touch the stored choice
}

}  // namespace
