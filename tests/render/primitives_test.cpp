// Procedural meshes and textures: well-formed geometry that faces outward,
// texture coordinates where the texture makers expect them, and seeded
// textures that repeat exactly.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <functional>
#include <string>

#include "engine/render/gl_renderer.h"
#include "engine/render/primitives.h"
#include "scenes/art/textures.h"

namespace {

using namespace eng;

struct MeshCase {
  const char* name;
  std::function<MeshRef()> make;
  bool closed;  // a solid whose faces must all point away from its centre
  bool solid = closed;  // closed all round: drawn with the faces turned away skipped
};

const MeshCase kMeshes[] = {
    {"box",
     [] {
       return prim::box({2, 1, 4});
     },
     true},
    {"box per face",
     [] {
       return prim::box({1, 1, 1}, true);
     },
     true},
    {"cylinder", [] { return prim::cylinder(0.5f, 2.0f, 16); }, true},
    {"wheel", [] { return prim::wheel(0.4f, 0.3f, 20, 6); }, true},
    {"sphere", [] { return prim::sphere(1.5f, 8, 12); }, true},
    {"ramp", [] { return prim::ramp(3, 6, 1); }, true},
    {"kerb", [] { return prim::kerb(0.3f, 0.2f, 5); }, true, false},  // open underneath, where the ground is
    {"prism",
     [] {
       return prim::prism({{0, 0}, {2, 0}, {2.5f, 0.8f}, {1.5f, 1.2f}, {0, 1}}, 1.4f);
     },
     true},
    {"prism given clockwise",
     [] {
       return prim::prism({{0, 1}, {1, 1}, {1, 0}, {0, 0}}, 2);
     },
     true},
    // A mirrored piece keeps its faces outward.
    {"combined and mirrored",
     [] {
       return prim::combine(
           "two",
           {{prim::box({1, 1, 1}), glm::scale(mat4(1), vec3(-1, 1, 1)), 0}, {prim::sphere(0.5f), mat4(1), 1}},
           2);
     },
     true},
    {"plane",
     [] {
       return prim::plane({10, 10}, 4, 2);
     },
     false},
    {"road", [] { return prim::road(8, 40); }, false},
};

TEST(Primitives, MeshesAreWellFormedAndFaceOutward) {
  for (const MeshCase& c : kMeshes) {
    SCOPED_TRACE(c.name);
    const MeshRef m = c.make();
    ASSERT_TRUE(m);
    ASSERT_FALSE(m->indices.empty());
    ASSERT_EQ(m->indices.size() % 3, 0u);
    EXPECT_EQ(m->normals.size(), m->positions.size());
    EXPECT_EQ(m->uvs.size(), m->positions.size());
    for (auto i : m->indices) ASSERT_LT(i, m->positions.size());
    // Submeshes tile the index list in order with no gap or overlap.
    std::uint32_t next = 0;
    for (const auto& r : m->submeshes) {
      EXPECT_EQ(r.first, next);
      next += r.count;
    }
    EXPECT_EQ(next, m->indices.size());
    EXPECT_EQ(closed_solid(*m), c.solid);
    const vec3 centre = (m->bounds_min + m->bounds_max) * 0.5f;
    for (std::size_t t = 0; t < m->indices.size(); t += 3) {
      const vec3 a = m->positions[m->indices[t]], b = m->positions[m->indices[t + 1]],
                 p = m->positions[m->indices[t + 2]];
      const vec3 face = glm::cross(b - a, p - a);
      if (glm::length(face) < 1e-8f) continue;  // degenerate slivers at poles
      // The winding agrees with the stored normals (front faces are counter-clockwise).
      const vec3 n = m->normals[m->indices[t]] + m->normals[m->indices[t + 1]] + m->normals[m->indices[t + 2]];
      ASSERT_GT(glm::dot(face, n), 0.0f) << "triangle " << t / 3;
      if (c.closed) {
        ASSERT_GT(glm::dot(face, (a + b + p) / 3.0f - centre), -1e-5f) << "triangle " << t / 3 << " faces inward";
      } else {
        ASSERT_GT(face.y, 0.0f) << "flat pieces face up";
      }
    }
  }
}

// Pieces land where their matrices put them, one submesh per slot in slot
// order (an unused slot is empty, a slot past the last is clamped into it).
TEST(Primitives, CombinedPiecesKeepTheirPlacesAndSlots) {
  const MeshRef box = prim::box({1, 1, 1});
  const MeshRef m = prim::combine("parts",
                                  {{box, glm::translate(mat4(1), vec3(0, 0, 5)), 2},
                                   {box, glm::translate(mat4(1), vec3(3, 0, 0)), 0},
                                   {box, mat4(1), 7}},
                                  4);
  ASSERT_EQ(m->submeshes.size(), 4u);
  EXPECT_EQ(m->submeshes[0].count, box->indices.size());
  EXPECT_EQ(m->submeshes[1].count, 0u);
  EXPECT_EQ(m->submeshes[2].count, box->indices.size());
  EXPECT_EQ(m->submeshes[3].count, box->indices.size());
  auto centre_of = [&](std::size_t slot) {
    vec3 sum(0);
    const auto& r = m->submeshes[slot];
    for (std::uint32_t i = r.first; i < r.first + r.count; ++i) sum += m->positions[m->indices[i]];
    return sum / static_cast<float>(r.count);
  };
  EXPECT_NEAR(glm::length(centre_of(0) - vec3(3, 0, 0)), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::length(centre_of(2) - vec3(0, 0, 5)), 0.0f, 1e-4f);
  EXPECT_EQ(m->bounds_min, vec3(-0.5f, -0.5f, -0.5f));
  EXPECT_EQ(m->bounds_max, vec3(3.5f, 0.5f, 5.5f));
  // A ring around Y: every point at its tube's distance from the circle.
  const MeshRef t = prim::torus(1.0f, 0.1f, 16, 6);
  for (const vec3& p : t->positions)
    EXPECT_NEAR(glm::length(vec2(glm::length(vec2(p.x, p.z)) - 1.0f, p.y)), 0.1f, 1e-4f);
}

TEST(Primitives, OnlyWatertightOutwardMeshesCountAsSolid) {
  const MeshRef box = prim::box({1, 2, 3});
  auto edited = [&](const std::function<void(Mesh&)>& change) {
    Mesh m = *box;
    change(m);
    return closed_solid(m);
  };
  EXPECT_TRUE(edited([](Mesh&) {}));
  // A face missing leaves a hole to look through.
  EXPECT_FALSE(edited([](Mesh& m) { m.indices.resize(m.indices.size() - 6); }));
  // Inside out: every triangle wound the other way.
  EXPECT_FALSE(edited([](Mesh& m) {
    for (std::size_t i = 0; i < m.indices.size(); i += 3) std::swap(m.indices[i + 1], m.indices[i + 2]);
  }));
  // One face turned round: the winding no longer agrees across its edges.
  EXPECT_FALSE(edited([](Mesh& m) {
    std::swap(m.indices[1], m.indices[2]);
    std::swap(m.indices[4], m.indices[5]);
  }));
  // An index past the vertex list.
  EXPECT_FALSE(edited([](Mesh& m) { m.indices[7] = static_cast<std::uint32_t>(m.positions.size()); }));
  // A corner that is not a number.
  EXPECT_FALSE(edited([](Mesh& m) { m.positions[0].x = std::nanf(""); }));
  // Degenerate slivers added to a closed box change nothing.
  EXPECT_TRUE(edited([](Mesh& m) { m.indices.insert(m.indices.end(), {0, 0, 1}); }));
  EXPECT_FALSE(closed_solid(Mesh{}));
}

TEST(Primitives, SizesAndTextureCoordinates) {
  const MeshRef b = prim::box({2, 1, 4}, true);
  EXPECT_EQ(b->submeshes.size(), 6u);
  EXPECT_EQ(b->bounds_min, vec3(-1, -0.5f, -2));
  EXPECT_EQ(b->bounds_max, vec3(1, 0.5f, 2));
  // The wheel's axle is X; its tread repeats the texture around the rim.
  const MeshRef w = prim::wheel(0.4f, 0.3f, 20, 6);
  EXPECT_NEAR(w->bounds_max.x - w->bounds_min.x, 0.3f, 1e-5f);
  EXPECT_NEAR(w->bounds_max.y, 0.4f, 1e-5f);
  float max_u = 0;
  for (std::uint32_t i = 0; i < w->submeshes[0].count; ++i) max_u = std::max(max_u, w->uvs[w->indices[i]].x);
  EXPECT_FLOAT_EQ(max_u, 6.0f);
  // The road's V runs in road widths, so a square texture tiles without stretching.
  const MeshRef r = prim::road(8, 40);
  float max_v = 0;
  for (auto& uv : r->uvs) max_v = std::max(max_v, uv.y);
  EXPECT_FLOAT_EQ(max_v, 5.0f);
  const MeshRef rp = prim::ramp(3, 6, 1);
  EXPECT_FLOAT_EQ(rp->bounds_min.y, 0.0f);
  EXPECT_FLOAT_EQ(rp->bounds_max.y, 1.0f);
}

TEST(Primitives, TexturesRepeatForASeedAndDifferAcrossSeeds) {
  const vec4 red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  EXPECT_EQ(prim::noise(red, blue, 64, 8, 3)->rgba, prim::noise(red, blue, 64, 8, 3)->rgba);
  EXPECT_NE(prim::noise(red, blue, 64, 8, 3)->rgba, prim::noise(red, blue, 64, 8, 4)->rgba);
  EXPECT_EQ(art::paint(art::Pattern::Camouflage, red, blue, 64, 5)->rgba,
            art::paint(art::Pattern::Camouflage, red, blue, 64, 5)->rgba);
  const TextureRef a = prim::asphalt(32);
  EXPECT_EQ(a->width, 32);
  EXPECT_EQ(a->rgba.size(), 32u * 32u * 4u);
}

TEST(Primitives, TexturesShowTheirColours) {
  const vec4 red{1, 0, 0, 1}, white{1, 1, 1, 1};
  EXPECT_EQ(prim::solid(red)->average_color(), red);
  const vec4 ch = prim::checker(red, white, 64, 8)->average_color();
  EXPECT_NEAR(ch.g, 0.5f, 0.01f);  // half the cells white
  // Every paint pattern uses both colours, and plain only the base.
  for (auto p : {art::Pattern::Flames,
                 art::Pattern::Stripes,
                 art::Pattern::Camouflage,
                 art::Pattern::Dots,
                 art::Pattern::Checker,
                 art::Pattern::Zigzag}) {
    const vec4 avg = art::paint(p, red, {0, 0, 1, 1}, 64)->average_color();
    EXPECT_GT(avg.r, 0.1f) << static_cast<int>(p);
    EXPECT_GT(avg.b, 0.05f) << static_cast<int>(p);
  }
  EXPECT_EQ(art::paint(art::Pattern::Plain, red, {0, 0, 1, 1}, 16)->average_color(), red);
  // The bay is painted on three sides and open at its entry (the last rows).
  const TextureRef bay = art::bay({0.3f, 0.3f, 0.3f, 1}, white, 64);
  auto px = [&](int x, int y) {
    return bay->rgba[(static_cast<std::size_t>(y) * 64 + static_cast<std::size_t>(x)) * 4];
  };
  EXPECT_EQ(px(32, 0), 255);  // far line
  EXPECT_EQ(px(0, 40), 255);  // left line
  EXPECT_EQ(px(63, 40), 255);  // right line
  EXPECT_LT(px(32, 63), 120);  // open entry
}

}  // namespace
