// The controls card over the drive's pause panel, from the real executable
// (tests/render/scenes/drive-controls.scn): it is drawn above the panel that
// opened it, not behind it.
#include <gtest/gtest.h>

#include <array>

#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/ui/widgets.h"
#include "picture.h"
#include "scenario_pictures.h"

namespace {

using namespace picture;

class ControlsCardPictures : public ScenarioPictures {
 protected:
  ControlsCardPictures() : ScenarioPictures("controls") {}
  static std::array<double, 4> box(const eng::Widget& w) {
    const eng::vec4 r = w.screen_rect({1280, 720});
    return {r.x / 1280.0, r.y / 720.0, r.z / 1280.0, r.w / 720.0};
  }
};

TEST_F(ControlsCardPictures, TheCardCoversThePausePanelThatOpenedIt) {
  const Image im = shoot("drive-controls");
  ASSERT_FALSE(im.px.empty());
  eng::Node* ui = rt().find("UIManager");
  ASSERT_NE(ui, nullptr);
  const auto yellow = [](const std::array<int, 3>& p) { return same_hue(p, 0.95f, 0.70f, 0.12f); };
  // The pause panel's yellow buttons are under the card's opaque box.
  for (const char* b : {"PausePanel/Resume", "PausePanel/Retry", "PausePanel/MainMenu"}) {
    const auto r = box(*ui->find_child(b)->get<eng::Button>());
    EXPECT_LT(im.share(r[0], r[1], r[2], r[3], yellow), 0.02) << b;
  }
  const auto close = box(*ui->find_child("ControlsCard/Card/Close")->get<eng::Button>());
  EXPECT_GT(im.share(close[0], close[1], close[2], close[3], yellow), 0.5);
  const auto light = [](const std::array<int, 3>& p) { return p[0] > 150 && p[1] > 150 && p[2] > 150; };
  const auto keys = box(*ui->find_child("ControlsCard/Card/Box/Driving Steer keys")->get<eng::Text>());
  EXPECT_GT(im.share(keys[0], keys[1], keys[2], keys[3], light), 0.01);
}

}  // namespace
