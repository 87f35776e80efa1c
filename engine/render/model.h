#pragma once
// Render model: what the scene says about looks. The GL renderer draws it;
// headless runs keep the same state, so tests can check colours and textures.
//
// Materials are shared by reference. A renderer's material(i) gives the
// renderer its own copy on first use (later changes touch only that
// renderer); shared_material(i) is the shared one (changes reach every
// renderer that uses it).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {

struct Texture;
using TextureRef = std::shared_ptr<const Texture>;

struct Texture {
  std::string name;
  int width = 0, height = 0;
  // width * height * 4, row 0 at the top. A texture made on first use
  // (texture_on_first_use) holds nothing here until pixels() is called.
  mutable std::vector<std::uint8_t> rgba;
  // Fills the pixels (and the size) of a texture made on first use; a no-op
  // for one made at once.
  const std::vector<std::uint8_t>& pixels() const;
  bool made() const { return !make_; }
  vec4 average_color() const;  // for tests and for the headless picture of a paint

  mutable std::function<TextureRef()> make_{};  // set by texture_on_first_use
};

// A texture drawn by `make` the first time it is drawn or read, shared by
// every caller with the same `key` for the rest of the process (the key names
// the generator and every parameter). Headless runs that never draw never make it.
TextureRef texture_on_first_use(const std::string& key, std::function<TextureRef()> make);

struct Material {
  std::string name;
  vec4 color{1.0f};
  TextureRef main_texture;
  bool unlit = false;
  bool transparent = false;
};
using MaterialRef = std::shared_ptr<Material>;
MaterialRef make_material(std::string name, const vec4& color, TextureRef tex = nullptr);

struct Mesh {
  std::string name;
  std::vector<vec3> positions, normals;
  std::vector<vec2> uvs;
  std::vector<std::uint32_t> indices;
  // One index range per material slot (submeshes); empty means one range over all.
  struct Range {
    std::uint32_t first = 0, count = 0;
  };
  std::vector<Range> submeshes;
  vec3 bounds_min{0}, bounds_max{0};
  void compute_bounds();
};
using MeshRef = std::shared_ptr<const Mesh>;

class Renderer : public Component {
 public:
  bool visible = true;
  bool cast_shadows = true;
  // Scenery that never moves: the renderer merges such mesh renderers that
  // share a material (by area) into one draw. A change of the node's pose,
  // mesh or materials is noticed and the merge redone, so it stays correct,
  // but something that changes often should not be marked.
  bool static_batch = false;
  std::size_t material_count() const { return materials_.size(); }
  void set_shared_materials(std::vector<MaterialRef> m) {
    materials_ = std::move(m);
    owned_.assign(materials_.size(), false);
  }
  Material* shared_material(std::size_t i = 0) const { return i < materials_.size() ? materials_[i].get() : nullptr; }
  // The renderer's own copy of slot i (made on first use).
  Material* material(std::size_t i = 0);
  const std::vector<MaterialRef>& materials() const { return materials_; }

 private:
  std::vector<MaterialRef> materials_;
  std::vector<bool> owned_;
};

class MeshRenderer : public Renderer {
 public:
  MeshRef mesh;
};

// A flat textured quad facing the camera or lying in the node's XY plane.
class SpriteRenderer : public Renderer {
 public:
  vec2 size{1.0f};
  bool billboard = false;
};

// Adds a mesh renderer to a node with its mesh and shared materials (one per
// submesh slot).
class Node;
MeshRenderer& add_mesh_renderer(Node& n, MeshRef mesh, std::vector<MaterialRef> materials);
MeshRenderer& add_mesh_renderer(Node& n, MeshRef mesh, MaterialRef material);

class Light : public Component {
 public:
  enum class Kind { Directional, Point, Spot } kind = Kind::Point;
  vec4 color{1.0f};
  float intensity = 1.0f;
  float range = 10.0f;
  bool shadows = false;
};

class Camera : public Component {
 public:
  float fov_degrees = 60.0f;
  float near_clip = 0.3f, far_clip = 1000.0f;
  vec4 clear_color{0.53f, 0.74f, 0.92f, 1.0f};
  int depth = 0;  // the highest active camera draws the scene
};

// Whole-scene look: sun, ambient and fog, on any node of the scene.
class Environment : public Component {
 public:
  vec3 sun_direction{-0.4f, -1.0f, -0.3f};
  vec4 sun_color{1.0f, 0.96f, 0.88f, 1.0f};
  float sun_intensity = 1.0f;
  vec4 ambient{0.38f, 0.42f, 0.48f, 1.0f};
  vec4 sky_top{0.32f, 0.56f, 0.88f, 1.0f}, sky_horizon{0.78f, 0.86f, 0.94f, 1.0f};
  vec4 fog_color{0.78f, 0.86f, 0.94f, 1.0f};
  float fog_start = 80.0f, fog_end = 400.0f;
};

}  // namespace eng
