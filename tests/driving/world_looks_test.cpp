// The environments as they look: fans turn in the plane they face and stand
// clear of what they are fixed to, and market stalls show their colour.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "driving/scenery_effects.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/render/model.h"
#include "host/host.h"
#include "scenes/gameplay_content.h"
#include "state/flags.h"
#include "state/keys.h"

namespace {

// Starts the GamePlay scene through a host, then walks the live node tree and holds what it finds
// against the table from game_content(). Each test builds its own Drive, which writes the vehicle
// and the mode before the start and runs two frames before a test looks at nodes. Nodes are tied
// to table entries by name alone, so the numbering in those names matters.
struct Drive {
  host::Host h;
  Drive() {
    eng::Log::instance().set_echo(false);
    h.store().write(state::keys::kVehicle, 1);
    state::flags(h.runtime()).mode = "Free";
    EXPECT_TRUE(h.start("GamePlay"));
    h.run_frames(2);
  }
  template <class F>
  void each(const F& f) {
    h.runtime().scene()->visit(f);
  }
};

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

TEST(WorldLooks, FansTurnInThePlaneTheyFaceAndStandClearOfTheirRoofs) {
  Drive d;
  const auto& data = scenes::content::game_content();
  int fans = 0;
  d.each([&](eng::Node& fan) {
    if (!starts_with(fan.name(), "Fan ")) return;
    ++fans;
    SCOPED_TRACE(fan.name());
    // A failed ASSERT in this lambda returns from the lambda only, so the visit goes on to the
    // next fan.
    eng::Node* spin = fan.find_child("rotation");
    ASSERT_NE(spin, nullptr);
    ASSERT_NE(spin->get<driving::rotation>(), nullptr);
    // The blades spin about the fan's own facing, and lie in its face.
    const eng::vec3 facing = fan.forward(), axis = spin->rotation() * eng::vec3(0, 0, 1);
    // The sign is dropped because either sense of the axis will do; 0.99 allows about 8 degrees of
    // tilt.
    EXPECT_GT(std::fabs(glm::dot(facing, axis)), 0.99f);
    for (const auto& blade : spin->children()) {
      // The dot product keeps only the depth along the facing, so a blade's sideways offset does
      // not count.
      const float out = glm::dot(blade->position() - fan.position(), facing);
      EXPECT_GT(out, 0.0f) << blade->name() << " is behind the fan's frame";
      EXPECT_LT(out, 0.25f) << blade->name() << " sticks out of the fan";
    }
  });
  // Guards against a pass with no fan matched at all.
  EXPECT_EQ(fans, 7);
  // A fan on a roof stands wholly above it.
  int i = 0;
  for (const auto& d2 : data.environments[1].decor) {
    if (d2.kind != "fan") continue;
    eng::Node* fan = nullptr;
    const std::string name = "Fan " + std::to_string(++i);
    // The parent is checked too, as the name alone does not say which environment a fan is in;
    // index 1 in the table is "Environment2".
    d.each([&](eng::Node& n) {
      if (n.name() == name && n.parent() && n.parent()->name() == "Environment2") fan = &n;
    });
    ASSERT_NE(fan, nullptr) << name;
    ASSERT_GT(d2.lift, 0.0f);
    const eng::Node* frame = fan->find_child("Frame");
    ASSERT_NE(frame, nullptr);
    const auto* r = frame->get<eng::MeshRenderer>();
    ASSERT_TRUE(r && r->mesh);
    // Lowest point of the frame: node height plus the mesh's own lower bound. With a lift of 3,
    // 2.9 still passes.
    EXPECT_GE(frame->position().y + r->mesh->bounds_min.y, d2.lift - 0.1f) << name;
  }
}

TEST(WorldLooks, MarketStallsShowTheirColour) {
  Drive d;
  const auto& blocks = scenes::content::game_content().environments[1].blocks;
  int stalls = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i].kind != "stall") continue;
    ++stalls;
    // Numbered by place among all blocks, not among stalls: a stall at index 4 is "Stall 5".
    const std::string name = "Stall " + std::to_string(i + 1);
    SCOPED_TRACE(name);
    eng::Node* shape = nullptr;
    d.each([&](eng::Node& n) {
      if (n.name() == name) shape = n.find_child("Shape");
    });
    ASSERT_NE(shape, nullptr);
    const auto* r = shape->get<eng::MeshRenderer>();
    ASSERT_TRUE(r && !r->materials().empty());
    const eng::Material& m = *r->materials()[0];
    ASSERT_TRUE(m.main_texture) << "a plain box";
    // Its signboard, along the top of its front, is in the stall's colour.
    const auto& px = m.main_texture->pixels();
    const int w = m.main_texture->width;
    eng::vec3 sum(0);
    // Sums red, green and blue over the top eight rows, four bytes a pixel with the fourth
    // skipped. At width 64, pixel x 3, y 2 starts at byte (2 * 64 + 3) * 4 = 524.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) sum[c] += px[static_cast<std::size_t>((y * w + x) * 4 + c)] / 255.0f;
    // Normalizing removes brightness and pixel count, so only the proportions of the channels are
    // compared.
    const eng::vec3 board = glm::normalize(sum * eng::vec3(m.color)), want = glm::normalize(eng::vec3(blocks[i].color));
    EXPECT_GT(glm::dot(board, want), 0.99f);
  }
  EXPECT_EQ(stalls, 5);
}

}  // namespace
