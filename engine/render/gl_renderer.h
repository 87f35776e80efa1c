#pragma once
// Forward renderer on OpenGL 3.3 core: draws the render model of the loaded
// scene (mesh and sprite renderers, the highest-depth active camera, the
// scene's environment, point lights, a sun shadow map fitted around the
// camera's view). GPU copies of meshes and textures are cached by identity and
// dropped when the model lets go of them.
//
// Needs a current GL context (see platform/window.h).
#include <memory>

#include "engine/render/model.h"

namespace eng {

class Runtime;

// What the frame is drawn from; exposed so tests can check the choice of
// camera, sun and lights without GL.
struct FrameView {
  vec3 eye{0, 2, -10};
  mat4 view{1}, proj{1};
  float near_clip = 0.3f, far_clip = 1000.0f;
  vec4 clear{0.53f, 0.74f, 0.92f, 1};
  bool sky = true;  // gradient sky from the environment behind the scene
  const Camera* camera = nullptr;
};
FrameView frame_view(const Runtime& rt, float aspect);

// The point lights that reach a spot, nearest first, at most `max`.
std::vector<const Light*> nearest_point_lights(const Runtime& rt, const vec3& at, std::size_t max);

class GlRenderer {
 public:
  static constexpr std::size_t kMaxPointLights = 8;
  static constexpr int kShadowSize = 2048;

  GlRenderer();
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Draws the scene into the bound framebuffer of `width` x `height` pixels.
  void draw(const Runtime& rt, int width, int height);

  struct Stats {
    int draw_calls = 0, triangles = 0;
    std::size_t meshes_cached = 0, textures_cached = 0;
  };
  const Stats& stats() const { return stats_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Stats stats_;
};

}  // namespace eng
