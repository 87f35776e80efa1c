/*
 * Gives the render model its behaviour: pixels made on first read, averaged colours, mesh bounds,
 * and materials that a renderer copies before handing them out for change. A texture from the
 * keyed cache starts with only a name and a generator, and average_color() goes through pixels()
 * so that the size and data are there before it reads them. Renderers start on shared materials
 * and swap in a private copy slot by slot.
 */
#include "engine/render/model.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/node.h"

namespace eng {

const std::vector<std::uint8_t>& Texture::pixels() const {
  if (make_) {
    // The generator is taken out and cleared before it runs, so it runs once even if it yields
    // null; the texture then keeps its empty pixels.
    auto make = std::move(make_);
    make_ = nullptr;
    if (TextureRef made = make()) {
      auto& self = const_cast<Texture&>(*this);
      self.width = made->width;
      self.height = made->height;
      rgba = made->rgba;
    }
  }
  return rgba;
}

TextureRef texture_on_first_use(const std::string& key, std::function<TextureRef()> make) {
  static std::unordered_map<std::string, TextureRef> cache;
  auto& slot = cache[key];
  if (!slot) {
    auto t = std::make_shared<Texture>();
    t->name = key;
    t->make_ = std::move(make);
    slot = std::move(t);
  }
  return slot;
}

vec4 Texture::average_color() const {
  pixels();
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * height * 4) return vec4(1.0f);
  double acc[4] = {0, 0, 0, 0};
  const std::size_t n = static_cast<std::size_t>(width) * height;
  for (std::size_t i = 0; i < n; ++i)
    for (int c = 0; c < 4; ++c) acc[c] += rgba[i * 4 + c];
  const double d = 255.0 * static_cast<double>(n);
  return {static_cast<float>(acc[0] / d),
          static_cast<float>(acc[1] / d),
          static_cast<float>(acc[2] / d),
          static_cast<float>(acc[3] / d)};
}

MaterialRef make_material(std::string name, const vec4& color, TextureRef tex) {
  auto m = std::make_shared<Material>();
  m->name = std::move(name);
  m->color = color;
  m->main_texture = std::move(tex);
  return m;
}

void Mesh::compute_bounds() {
  if (positions.empty()) {
    bounds_min = bounds_max = vec3(0);
    return;
  }
  bounds_min = bounds_max = positions[0];
  for (const vec3& p : positions) {
    bounds_min = glm::min(bounds_min, p);
    bounds_max = glm::max(bounds_max, p);
  }
}

Material* Renderer::material(std::size_t i) {
  if (i >= materials_.size()) return nullptr;
  if (owned_.size() < materials_.size()) owned_.resize(materials_.size(), false);
  if (!owned_[i]) {
    // A copied slot keeps its pointer until set_shared_materials() clears the flags, and
    // shared_material(i) returns the copy from here on.
    auto copy = std::make_shared<Material>(*materials_[i]);
    copy->name += " (Instance)";
    materials_[i] = std::move(copy);
    owned_[i] = true;
  }
  return materials_[i].get();
}

MeshRenderer& add_mesh_renderer(Node& n, MeshRef mesh, std::vector<MaterialRef> materials) {
  auto& r = n.add<MeshRenderer>();
  r.mesh = std::move(mesh);
  r.set_shared_materials(std::move(materials));
  return r;
}

MeshRenderer& add_mesh_renderer(Node& n, MeshRef mesh, MaterialRef material) {
  return add_mesh_renderer(n, std::move(mesh), std::vector<MaterialRef>{std::move(material)});
}

}  // namespace eng
