#pragma once
// Forward renderer on OpenGL 3.3 core: draws the render model of the loaded
// scene (mesh and sprite renderers, the highest-depth active camera, the
// scene's environment, point lights, a sun shadow map fitted around the
// camera's view). GPU copies of meshes and textures are cached by identity and
// dropped when the model lets go of them.
//
// Needs a current GL context (see platform/window.h).
#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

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

// How much the renderer does per frame. Presets: low (no shadows, the scene
// at half resolution, two point lights, no fog), medium (a 768 shadow map
// read once per pixel, the scene at three quarters of the resolution, four
// lights, fog) and high (a 2048 shadow map read four times per pixel, full
// resolution, eight lights, fog). The interface is
// always drawn at full resolution.
struct RenderQuality {
  bool shadows = true;
  int shadow_size = 2048;  // texels per side of the sun's shadow map
  float shadow_distance = 55.0f;  // metres of the view that receive shadows
  int shadow_taps = 4;  // filtered lookups per shaded pixel: 4 (softer edges) or 1
  float resolution_scale = 1.0f;  // the scene's share of the window's pixels per axis (the interface is always full)
  std::size_t max_lights = 8;  // point and spot lights per frame, nearest first
  bool fog = true;
};
enum class QualityLevel { Low, Medium, High };
RenderQuality render_quality(QualityLevel level);
// "low", "medium", "high"; nullopt for anything else.
std::optional<QualityLevel> quality_level(std::string_view name);
const char* quality_name(QualityLevel level);

// Axis-aligned box in world space; a view frustum's six planes.
struct Bounds {
  vec3 min{0}, max{0};
};
Bounds world_bounds(const Mesh& mesh, const mat4& model);
struct Frustum {
  vec4 planes[6];
  explicit Frustum(const mat4& viewproj);
  bool intersects(const Bounds& b) const;
};

// The corners of a view slice (eight points, bit 0 right, bit 1 top, bit 2
// far) cut to the heights lo..hi: the points the slice keeps between them,
// whose box the shadow map covers. Empty when the slice lies wholly outside.
std::vector<vec3> clip_to_heights(const std::array<vec3, 8>& corners, float lo, float hi);

// True when the mesh is a closed surface wound counter-clockwise seen from
// outside: every edge is shared by two triangles running it in opposite
// directions (vertices at the same position count as one, so faces with their
// own normals still join up) and the enclosed volume is positive. Faces of
// such a mesh turned away from the viewer are always hidden behind its other
// faces, so both passes may skip them. Open meshes (planes, a box missing a
// face) and inside-out ones are drawn from both sides.
bool closed_solid(const Mesh& mesh);

class GlRenderer {
 public:
  static constexpr std::size_t kMaxPointLights = 8;
  static constexpr int kShadowSize = 2048;  // the largest shadow map

  GlRenderer();
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Draws the scene into the bound framebuffer of `width` x `height` pixels.
  void draw(const Runtime& rt, int width, int height);

  void set_quality(const RenderQuality& q) { quality_ = q; }
  const RenderQuality& quality() const { return quality_; }

  // Counted each frame: draw calls and triangles of both passes, state
  // changes (program, mesh, texture and material binds), renderers culled.
  struct Stats {
    int draw_calls = 0, triangles = 0, state_changes = 0;
    int shadow_draw_calls = 0, culled = 0;
    std::size_t meshes_cached = 0, textures_cached = 0;
  };
  const Stats& stats() const { return stats_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Stats stats_;
  RenderQuality quality_ = render_quality(QualityLevel::Medium);
};

}  // namespace eng
