// A drive in each vehicle type, drawn: the accelerator held for two seconds
// in the vehicle yard, then the picture is checked for the vehicle's paint
// where the vehicle projects onto the screen.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/platform/window.h"
#include "engine/render/gl_renderer.h"
#include "fixture_scenes/register.h"
#include "host/host.h"
#include "picture.h"
#include "state/keys.h"

namespace {

using namespace picture;

TEST(DrivePicture, EachVehicleTypeDrivesAndShowsItsPaint) {
  if (!VirtualDisplay::get().ok()) GTEST_SKIP() << "Xvfb could not be started";
  setenv("DISPLAY", VirtualDisplay::get().name().c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const char* names[] = {"rickshaw", "jeep", "bus"};
  for (int type = 0; type < 3; ++type) {
    SCOPED_TRACE(names[type]);
    eng::Log::instance().set_echo(false);
    host::Host game{fixture_scenes::host_options()};
    game.store().write(state::keys::kVehicle, type);
    ASSERT_TRUE(game.start("PhysicsTest"));
    std::string err;
    auto window = eng::GameWindow::open({}, game.runtime(), game.input(), game.device(), &err);
    ASSERT_TRUE(window) << err;
    const char* roots[] = {"Rikshaw", "Jeep", "Bus"};  // the yard's vehicles; only the stored type is active
    eng::Node* vehicle = game.runtime().find(roots[type]);
    ASSERT_NE(vehicle, nullptr);
    // The body's paint: the colour of the first material of the largest renderer under the vehicle.
    const eng::MeshRenderer* body = nullptr;
    float biggest = 0;
    for (const eng::MeshRenderer* r : game.runtime().find_all<eng::MeshRenderer>()) {
      if (!r->mesh || !vehicle->is_ancestor_of(r->node()) || r->materials().empty()) continue;
      const eng::vec3 size = (r->mesh->bounds_max - r->mesh->bounds_min) * r->node().lossy_scale();
      if (size.x * size.y * size.z > biggest) {
        biggest = size.x * size.y * size.z;
        body = r;
      }
    }
    ASSERT_NE(body, nullptr);
    eng::vec4 paint = body->materials()[0]->color;
    if (body->materials()[0]->main_texture) paint *= body->materials()[0]->main_texture->average_color();

    const eng::vec3 start = vehicle->position();
    game.input().key_down('w');
    for (int i = 0; i < 120; ++i) {
      window->pump();
      game.input().key_down('w');  // pump() may not know about a scripted key: keep it held
      game.run_frames(1);
    }
    EXPECT_GT(glm::length(vehicle->position() - start), 2.0f) << "the vehicle did not move";
    window->render();
    const std::string path =
        (fs::temp_directory_path() / ("parking-drive-" + std::to_string(getpid()) + ".png")).string();
    ASSERT_TRUE(window->screenshot(path, &err)) << err;
    const Image im = load(path);
    fs::remove(path);
    ASSERT_FALSE(im.px.empty());
    // Where the vehicle is on screen, the paint shows (lit or shaded, the same hue).
    const eng::FrameView fv = eng::frame_view(game.runtime(), static_cast<float>(im.w) / static_cast<float>(im.h));
    const eng::vec4 clip = fv.proj * fv.view * eng::vec4(body->node().position(), 1);
    ASSERT_GT(clip.w, 0.0f) << "the vehicle is behind the camera";
    const double sx = (clip.x / clip.w * 0.5 + 0.5), sy = (0.5 - clip.y / clip.w * 0.5);
    ASSERT_GT(sx, 0.05);
    ASSERT_LT(sx, 0.95);
    EXPECT_GT(
        im.share(
            sx - 0.05, sy - 0.08, sx + 0.05, sy + 0.08, [&](auto p) { return same_hue(p, paint.r, paint.g, paint.b); }),
        0.2)
        << "paint " << paint.r << "," << paint.g << "," << paint.b << " at " << sx << "," << sy;
  }
}

}  // namespace
