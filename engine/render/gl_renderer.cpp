/*
 * Draws one frame of a Runtime's scene with OpenGL 3.3, after a first group of functions that only
 * read the model and make no GL calls. draw() picks the view, sorts what is visible into opaque
 * and blended lists plus a list of shadow casters, fits and fills a shadow map, then renders
 * opaque items, sky and blended items in that order. GL objects live in Impl and are cached
 * between frames by mesh and texture address, with weak pointers telling when an entry is stale.
 * Shader variants are compiled on first use and static meshes are merged only when their signature
 * changes. A GL context has to be current when the renderer is built, drawn with and destroyed.
 */
#include "engine/render/gl_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/gl_util.h"

namespace eng {

using glm::mat3;

// ---- choices made from the model (no GL) ----------------------------------

FrameView frame_view(const Runtime& rt, float aspect) {
  // The enabled camera with the highest depth wins, and the strict comparison keeps the first one
  // found on a tie. With no camera the view keeps the default eye and looks along +Z, tilted down
  // by about 24 degrees.
  FrameView v;
  const Camera* best = nullptr;
  for (const Camera* c : rt.find_all<Camera>())
    if (c->enabled() && (!best || c->depth > best->depth)) best = c;
  float fov = 60.0f;
  vec3 fwd{0, -0.45f, 1};
  vec3 up{0, 1, 0};
  if (best) {
    v.camera = best;
    v.eye = best->node().position();
    const quat r = best->node().rotation();
    fwd = r * vec3(0, 0, 1);
    up = r * vec3(0, 1, 0);
    fov = best->fov_degrees;
    // The near plane stays above zero and the far plane at least 0.1 beyond it, because the
    // projection divides by their distance. A camera with both at 0 ends up with 0.01 and 0.11.
    v.near_clip = std::max(0.01f, best->near_clip);
    v.far_clip = std::max(v.near_clip + 0.1f, best->far_clip);
    v.clear = best->clear_color;
  }
  // Nodes use +X right, +Y up, +Z forward; GL looks down -Z. The view maps the
  // camera's right to screen right, so it mirrors Z (front faces turn
  // clockwise on screen: the scene pass sets glFrontFace to match).
  const vec3 f = glm::normalize(fwd);
  // With up (0,1,0) and forward (0,0,1) this gives (1,0,0), the scene's own right. Up must not be
  // parallel to forward, or the cross product is zero and cannot be normalised; a camera's rotated
  // axes are always perpendicular.
  const vec3 r = glm::normalize(glm::cross(up, f));
  const vec3 u = glm::cross(f, r);
  // glm indexes column first, so view[c][r] fills the rows with right, up and minus forward. The
  // last column moves the eye to the origin: with the eye at z = -5 looking along +Z, the world
  // origin lands at view z = -5, five units in front.
  v.view = mat4(1);
  v.view[0][0] = r.x;
  v.view[1][0] = r.y;
  v.view[2][0] = r.z;
  v.view[0][1] = u.x;
  v.view[1][1] = u.y;
  v.view[2][1] = u.z;
  v.view[0][2] = -f.x;
  v.view[1][2] = -f.y;
  v.view[2][2] = -f.z;
  v.view[3][0] = -glm::dot(r, v.eye);
  v.view[3][1] = -glm::dot(u, v.eye);
  v.view[3][2] = glm::dot(f, v.eye);
  v.proj =
      glm::perspective(glm::radians(std::clamp(fov, 1.0f, 170.0f)), std::max(0.01f, aspect), v.near_clip, v.far_clip);
  v.sky = !rt.find_all<Environment>().empty();
  return v;
}

std::vector<const Light*> nearest_point_lights(const Runtime& rt, const vec3& at, std::size_t max) {
  std::vector<std::pair<float, const Light*>> ls;
  for (const Light* l : rt.find_all<Light>())
    if (l->enabled() && l->kind != Light::Kind::Directional && l->intensity > 0)
      ls.push_back({glm::length(l->node().position() - at), l});
  // Sorted nearest first; being stable, the sort keeps lights at equal distance in the order they
  // were found, so a cut-off at max does not swap them from frame to frame.
  std::stable_sort(ls.begin(), ls.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::vector<const Light*> out;
  for (std::size_t i = 0; i < ls.size() && i < max; ++i) out.push_back(ls[i].second);
  return out;
}

// Each level overrides only what differs from RenderQuality's own defaults: High changes nothing,
// and Medium keeps the default for fog. Low sets both the shadow flag and the size, and draw()
// wants both before it makes a map.
RenderQuality render_quality(QualityLevel level) {
  RenderQuality q;
  switch (level) {
    case QualityLevel::Low:
      q.shadows = false;
      q.shadow_size = 0;
      q.resolution_scale = 0.5f;
      q.max_lights = 2;
      q.fog = false;
      break;
    case QualityLevel::Medium:
      q.shadow_size = 768;
      q.shadow_taps = 1;
      q.shadow_distance = 40.0f;
      q.resolution_scale = 0.75f;
      q.max_lights = 4;
      break;
    case QualityLevel::High: break;
  }
  return q;
}

// Matches the exact lower-case names that quality_name() returns; any other text, including an
// empty one, gives nullopt, so the caller decides what to fall back to.
std::optional<QualityLevel> quality_level(std::string_view name) {
  if (name == "low") return QualityLevel::Low;
  if (name == "medium") return QualityLevel::Medium;
  if (name == "high") return QualityLevel::High;
  return std::nullopt;
}

const char* quality_name(QualityLevel level) {
  switch (level) {
    case QualityLevel::Low: return "low";
    case QualityLevel::Medium: return "medium";
    case QualityLevel::High: return "high";
  }
  // Reached only when the value is none of the enumerators, for example after a cast from an
  // integer.
  return "high";
}

Bounds world_bounds(const Mesh& mesh, const mat4& model) {
  // A mesh whose bounds were never computed is never culled.
  if (mesh.bounds_min == mesh.bounds_max && !mesh.positions.empty()) return {vec3(-1e30f), vec3(1e30f)};
  // The box's centre moved, its half-size through the absolute matrix.
  const vec3 c = (mesh.bounds_min + mesh.bounds_max) * 0.5f;
  const vec3 e = (mesh.bounds_max - mesh.bounds_min) * 0.5f;
  const vec3 wc = vec3(model * vec4(c, 1.0f));
  const mat3 a(model);
  vec3 we(0);
  // Taking absolute values adds up the reach of each box axis, so the result encloses the rotated
  // box. Half-size (1,2,0) turned 90 degrees about Z becomes (2,1,0).
  for (int i = 0; i < 3; ++i) we += glm::abs(a[i]) * e[i];
  return {wc - we, wc + we};
}

// Tells whether the triangles form a closed surface wound outwards, which is what lets the draw
// passes skip faces turned away without opening holes. Anything doubtful returns false, which only
// costs speed.
bool closed_solid(const Mesh& m) {
  const auto nv = static_cast<std::uint32_t>(m.positions.size());
  // Four triangles, the tetrahedron, are the fewest that can enclose a volume, hence twelve
  // indices.
  if (m.indices.size() < 12 || m.indices.size() % 3 != 0) return false;
  // Positions snapped to a fine grid relative to the mesh's size, so that
  // copies of a vertex (one per face) are one corner.
  vec3 lo(1e30f), hi(-1e30f);
  for (const vec3& p : m.positions) {
    // A NaN or infinite position would spoil the box and could not be converted to an integer grid
    // cell below.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  // One hundred-thousandth of the box diagonal: a mesh 2 units across gets cells of 0.00002. The
  // lower limit keeps the division below from dividing by zero when all the vertices coincide.
  const float cell = std::max(1e-6f, glm::length(hi - lo) * 1e-5f);
  struct CornerHash {
    std::size_t operator()(const glm::i64vec3& v) const {
      return std::hash<std::int64_t>()(v.x * 73856093LL ^ v.y * 19349663LL ^ v.z * 83492791LL);
    }
  };
  std::unordered_map<glm::i64vec3, std::uint32_t, CornerHash> corner_ids;
  std::vector<std::uint32_t> corner(nv);
  for (std::uint32_t i = 0; i < nv; ++i) {
    const glm::i64vec3 q(glm::round((m.positions[i] - lo) / cell));
    // The map's size is read before the insertion, so a new corner gets the next free number (0,
    // 1, 2 and so on), while a known one keeps the number it already has.
    corner[i] = corner_ids.try_emplace(q, static_cast<std::uint32_t>(corner_ids.size())).first->second;
  }
  // Each directed edge counted +1, its reverse -1: a closed, consistently
  // wound surface sums to zero on every edge.
  std::unordered_map<std::uint64_t, int> edges;
  double volume = 0;
  for (std::size_t i = 0; i < m.indices.size(); i += 3) {
    const std::uint32_t a = m.indices[i], b = m.indices[i + 1], c = m.indices[i + 2];
    if (a >= nv || b >= nv || c >= nv) return false;
    const std::uint32_t ca = corner[a], cb = corner[b], cc = corner[c];
    if (ca == cb || cb == cc || cc == ca) continue;  // degenerate: covers nothing
    for (auto [u, v] : {std::pair{ca, cb}, std::pair{cb, cc}, std::pair{cc, ca}}) {
      // Both directions share one key, with the smaller corner in the upper half. For corners 3
      // and 7, a triangle running 3 to 7 adds one and its neighbour running 7 to 3 takes it away
      // again.
      if (u < v) ++edges[(std::uint64_t{u} << 32) | v];
      else --edges[(std::uint64_t{v} << 32) | u];
    }
    // Each term is six times the signed volume of a tetrahedron reaching to the box's low corner.
    // On a closed surface the choice of origin cancels out, and staying near the mesh keeps the
    // numbers small.
    const glm::dvec3 pa(m.positions[a] - lo), pb(m.positions[b] - lo), pc(m.positions[c] - lo);
    volume += glm::dot(pa, glm::cross(pb, pc));
  }
  // Every triangle was degenerate, so there is no surface, although the sum test below would pass
  // with nothing to check.
  if (edges.empty()) return false;
  // An open edge leaves +1 or -1, and two neighbours wound against each other leave +2 or -2. The
  // volume then settles the direction: positive means the right-hand normals point outwards.
  for (const auto& [e, n] : edges)
    if (n != 0) return false;
  return volume > 0;
}

std::vector<vec3> clip_to_heights(const std::array<vec3, 8>& c, float lo, float hi) {
  // The corners of the box cut by two level planes: the corners between them
  // and where the twelve edges cross either plane.
  std::vector<vec3> out;
  // Written as a negation so that a NaN height also gives an empty result, as an inverted range
  // does.
  if (!(lo <= hi)) return out;
  for (const vec3& p : c)
    if (p.y >= lo && p.y <= hi) out.push_back(p);
  // Corners are numbered by bits, one per axis, so two corners differing in one bit share an edge.
  // Starting only from the end whose bit is clear visits each of the twelve edges once; the caller
  // has to number its corners the same way.
  for (int a = 0; a < 8; ++a)
    for (int bit = 1; bit < 8; bit <<= 1) {
      if (a & bit) continue;
      const vec3 p = c[static_cast<std::size_t>(a)], q = c[static_cast<std::size_t>(a | bit)];
      // The product is negative only when the ends lie strictly on opposite sides, so the divisor
      // cannot be zero. From y = 2 to y = -6 the plane y = 0 is crossed at (0 - 2) / (-6 - 2) =
      // 0.25 of the way. A corner exactly on a plane was already kept by the first loop.
      for (const float y : {lo, hi})
        if ((p.y - y) * (q.y - y) < 0) out.push_back(glm::mix(p, q, (y - p.y) / (q.y - p.y)));
    }
  return out;
}

// A point is inside when -w <= x, y, z <= w in clip space, so the row sum w + x >= 0 is the left
// plane, and so on. The planes point inwards and are not normalised, which is enough because
// intersects() reads only the sign. It works for perspective and orthographic matrices alike.
Frustum::Frustum(const mat4& m) {
  // Rows of the matrix combined (Gribb and Hartmann): left, right, bottom, top, near, far.
  const vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]), r1(m[0][1], m[1][1], m[2][1], m[3][1]),
      r2(m[0][2], m[1][2], m[2][2], m[3][2]), r3(m[0][3], m[1][3], m[2][3], m[3][3]);
  planes[0] = r3 + r0;
  planes[1] = r3 - r0;
  planes[2] = r3 + r1;
  planes[3] = r3 - r1;
  planes[4] = r3 + r2;
  planes[5] = r3 - r2;
}

// Rejects a box only when it lies wholly behind one plane. A box near a frustum corner can pass
// although it is outside, which costs a draw but never loses a visible object.
bool Frustum::intersects(const Bounds& b) const {
  for (const vec4& p : planes) {
    // The box corner furthest along the plane's normal.
    const vec3 v(p.x >= 0 ? b.max.x : b.min.x, p.y >= 0 ? b.max.y : b.min.y, p.z >= 0 ? b.max.z : b.min.z);
    if (glm::dot(vec3(p), v) + p.w < 0) return false;
  }
  return true;
}

// ---- GL -------------------------------------------------------------------

namespace {

// Attribute locations 0, 1 and 2 must agree with the vertex layout that Impl::mesh() sets up. The
// normal is left unnormalised here, since the fragment shader normalises it after interpolation.
const char* kMainVs = R"(#version 330 core
layout(location=0) in vec3 a_pos;
layout(location=1) in vec3 a_nrm;
layout(location=2) in vec2 a_uv;
uniform mat4 u_model, u_viewproj, u_light;
uniform mat3 u_nmat;
out vec3 v_wpos; out vec3 v_nrm; out vec2 v_uv; out vec3 v_lpos;
void main() {
  vec4 w = u_model * vec4(a_pos, 1.0);
  v_wpos = w.xyz; v_nrm = u_nmat * a_nrm; v_uv = a_uv;
  v_lpos = (u_light * w).xyz;  // orthographic: no divide
  gl_Position = u_viewproj * w;
})";

// The scene's fragment shader is compiled per variant: with or without the
// shadow lookup and fog. Software GL runs both sides of a branch, so what a
// preset leaves out has to be left out of the shader, and every operation per
// pixel counts: ranges come as reciprocals, one square root gives both the
// distance to the eye and the direction to it. Point lights are a loop over
// the lights that reach the object drawn (usually none or one), set per draw.
const char* kMainFsBody = R"(
in vec3 v_wpos; in vec3 v_nrm; in vec2 v_uv; in vec3 v_lpos;
out vec4 o;
uniform sampler2D u_tex;
uniform sampler2DShadow u_shadow;
uniform vec4 u_color;
uniform int u_unlit;
uniform vec3 u_sun_dir, u_sun, u_ambient, u_eye, u_fog;
uniform vec2 u_fog_range;  // start, 1 / (end - start)
uniform float u_texel;
uniform int u_nlights;
uniform vec4 u_lpos[8];  // position, 1 / range
uniform vec3 u_lcol[8];
#if SHADOWS
// v_lpos is already in the map's texture space. Outside the map's square its
// border (depth 1) leaves the fragment lit; past its far side the depth is
// held at the far side, where only a caster above can shade it.
float shadow(float ndl) {
  float bias = max(0.002 * (1.0 - ndl), 0.0006);
  float z = min(v_lpos.z, 1.0) - bias;
#if SHADOW_TAPS == 4
  // Four taps half a texel apart; each is already a filtered 2x2 comparison.
  float s = 0.0;
  s += texture(u_shadow, vec3(v_lpos.xy + vec2(-0.5, -0.5) * u_texel, z));
  s += texture(u_shadow, vec3(v_lpos.xy + vec2(0.5, -0.5) * u_texel, z));
  s += texture(u_shadow, vec3(v_lpos.xy + vec2(-0.5, 0.5) * u_texel, z));
  s += texture(u_shadow, vec3(v_lpos.xy + vec2(0.5, 0.5) * u_texel, z));
  return s * 0.25;
#else
  return texture(u_shadow, vec3(v_lpos.xy, z));  // one filtered 2x2 comparison
#endif
}
#endif
void main() {
  vec4 base = texture(u_tex, v_uv) * u_color;
  vec3 c = base.rgb;
  vec3 to_eye = u_eye - v_wpos;
  float eye_dist = length(to_eye);
  if (u_unlit == 0) {
    vec3 n = normalize(v_nrm);
    if (!gl_FrontFacing) n = -n;
    float ndl = max(dot(n, -u_sun_dir), 0.0);
#if SHADOWS
    float sun = ndl * shadow(ndl);  // a face turned away (ndl 0) needs no lookup's answer
#else
    float sun = ndl;
#endif
    // Ambient a little stronger from the sky than from the ground.
    // A soft fill from the viewer keeps faces turned away from the sun (the
    // back of the followed vehicle) from going muddy.
    float fill = 0.22 * max(dot(n, to_eye) / max(eye_dist, 1e-4), 0.0);
    vec3 light = u_ambient * (0.8 + 0.2 * n.y) + u_sun * (sun + fill);
    for (int i = 0; i < u_nlights; ++i) {
      vec3 d = u_lpos[i].xyz - v_wpos;
      float inv = inversesqrt(max(dot(d, d), 1e-8));
      float att = clamp(1.0 - dot(d, d) * inv * u_lpos[i].w, 0.0, 1.0);
      light += u_lcol[i] * att * att * max(dot(n, d) * inv, 0.0);
    }
    c *= light;
  }
#if FOG
  float f = clamp((eye_dist - u_fog_range.x) * u_fog_range.y, 0.0, 1.0);
  o = vec4(mix(c, u_fog, f), base.a);
#else
  o = vec4(c, base.a);
#endif
})";

// Reads only the position at location 0, so the vertex arrays made for the scene pass serve the
// shadow pass unchanged.
const char* kDepthVs = R"(#version 330 core
layout(location=0) in vec3 a_pos;
uniform mat4 u_mvp;
void main() { gl_Position = u_mvp * vec4(a_pos, 1.0); })";
// Writes no colour: the shadow framebuffer has only a depth attachment, and depth is written
// without any help from the shader.
const char* kDepthFs = R"(#version 330 core
void main() {})";

// Vertex numbers 0, 1 and 2 give the points (-1,-1), (3,-1) and (-1,3), one triangle that covers
// the whole screen without a vertex buffer.
const char* kSkyVs = R"(#version 330 core
out vec2 v_ndc;
void main() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
  v_ndc = p; gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: only where nothing was drawn
})";
// Turns each pixel back into a world direction by unprojecting its point on the far plane and
// subtracting the eye. Directions below the horizon clamp to the horizon colour, and the high
// power keeps the sun's glow to a small disc.
const char* kSkyFs = R"(#version 330 core
in vec2 v_ndc; out vec4 o;
uniform mat4 u_inv; uniform vec3 u_eye, u_top, u_hor, u_sun_dir, u_sun;
void main() {
  vec4 p = u_inv * vec4(v_ndc, 1.0, 1.0);
  vec3 d = normalize(p.xyz / p.w - u_eye);
  float t = clamp(d.y, 0.0, 1.0);
  vec3 c = mix(u_hor, u_top, pow(t, 0.6));
  c += u_sun * pow(max(dot(d, -u_sun_dir), 0.0), 200.0) * 0.6;
  o = vec4(c, 1.0);
})";

// A failed compile is logged and the shader's id is returned all the same; the link in
// gl_program() then fails and is logged too, so a bad shader does not stop the program.
GLuint compile(GLenum kind, const char* src, const char* what) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
    log_error(std::string("render: shader ") + what + " failed to compile: " + buf);
  }
  return s;
}

}  // namespace

GLuint gl_program(const char* vs, const char* fs, const char* what) {
  GLuint p = glCreateProgram();
  GLuint a = compile(GL_VERTEX_SHADER, vs, what), b = compile(GL_FRAGMENT_SHADER, fs, what);
  glAttachShader(p, a);
  glAttachShader(p, b);
  glLinkProgram(p);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
    log_error(std::string("render: program ") + what + " failed to link: " + buf);
  }
  // Deleting an attached shader only marks it: GL frees it together with the program, so nothing
  // else has to remember the two ids.
  glDeleteShader(a);
  glDeleteShader(b);
  return p;
}

namespace {

// The GL copy of one Mesh. The weak pointer does not keep the mesh alive; it shows whether the
// address used as the cache key still belongs to the same object.
struct GpuMesh {
  std::weak_ptr<const Mesh> source;
  GLuint vao = 0, vbo = 0, ibo = 0;
  std::vector<Mesh::Range> ranges;
  std::size_t triangles = 0;
  bool solid = false;  // closed_solid(): faces turned away may be skipped
};
struct GpuTexture {
  std::weak_ptr<const Texture> source;
  GLuint id = 0;
};

struct Program {
  GLuint id = 0;
  std::unordered_map<std::string, GLint> locs;
  // Remembers a missing uniform's -1 as well. GL ignores a write to location -1, so draw() can set
  // u_shadow or u_fog even in a variant whose source does not use them.
  GLint loc(const char* n) {
    auto it = locs.find(n);
    if (it != locs.end()) return it->second;
    return locs[n] = glGetUniformLocation(id, n);
  }
};

constexpr float kBatchCell = 48.0f;  // metres: static batches are cut into cells of this size for culling

// One object to draw, valid within a single draw() call. The mesh pointer leads into Impl::meshes,
// whose entries keep their address when others are added, so items collected earlier survive later
// uploads.
struct DrawItem {
  const GpuMesh* mesh;
  mat4 model;
  std::vector<const Material*> materials;
  bool shadows;
  float depth;  // distance from the eye, for sorting transparent draws
  Bounds bounds;
  bool cull = false;  // a closed solid drawn unmirrored: its faces turned away are skipped
};

}  // namespace

// Owns every GL object of the renderer together with the caches and static batches that last from
// one frame to the next.
struct GlRenderer::Impl {
  Program depth, sky;
  // The uniforms that change from draw to draw, looked up once per variant, because Program::loc()
  // builds a string and searches a map on each call.
  struct MainLocs {
    GLint model, nmat, color, unlit, nlights, lpos, lcol;
  };
  struct Variant {
    Program program;
    MainLocs ml{};
  };
  std::map<int, Variant> variants;  // by shadow taps * 4 + shadows * 2 + fog

  // Finds or compiles the scene program for these switches. The two lowest bits of the key hold
  // the flags, so four taps with shadows and fog give 19, and one tap with fog alone gives 5. A
  // count of 2 or 3 taps is treated as 1, as the shader knows only those two forms.
  Variant& variant(bool shadows, bool fog, int taps) {
    taps = taps >= 4 ? 4 : 1;
    const int key = taps * 4 + (shadows ? 2 : 0) + (fog ? 1 : 0);
    auto it = variants.find(key);
    if (it != variants.end()) return it->second;
    Variant v;
    // The version line has to come before everything else in GLSL, so it and the defines are put
    // in front of the body, which carries no version line itself.
    const std::string src = std::string("#version 330 core\n#define SHADOWS ") + (shadows ? "1" : "0") +
                            "\n#define FOG " + (fog ? "1" : "0") + "\n#define SHADOW_TAPS " + std::to_string(taps) +
                            "\n" + kMainFsBody;
    v.program.id = gl_program(kMainVs, src.c_str(), "scene");
    // The values follow the order in which MainLocs declares its members; a new member needs its
    // place in both lists.
    v.ml = {v.program.loc("u_model"),
            v.program.loc("u_nmat"),
            v.program.loc("u_color"),
            v.program.loc("u_unlit"),
            v.program.loc("u_nlights"),
            v.program.loc("u_lpos"),
            v.program.loc("u_lcol")};
    return variants.emplace(key, std::move(v)).first->second;
  }
  GLuint empty_vao = 0, white = 0, shadow_fbo = 0, shadow_tex = 0;
  // Keyed by raw address, which a later mesh can reuse after the first is gone. The weak pointer
  // in the entry is therefore compared before an upload is used again; the textures work the same
  // way.
  std::unordered_map<const Mesh*, GpuMesh> meshes;
  std::unordered_map<const Texture*, GpuTexture> textures;
  MeshRef quad;
  std::uint64_t frames = 0;
  int shadow_size = 0;
  // The scene's own target when it is drawn below the window's resolution.
  GLuint scaled_fbo = 0, scaled_color = 0, scaled_depth = 0;
  int scaled_w = 0, scaled_h = 0;

  // Gives the same texture name new storage, so its filters, border, compare mode and framebuffer
  // attachment stay valid. The contents are undefined until the shadow pass clears them.
  void resize_shadow(int size) {
    if (size == shadow_size) return;
    shadow_size = size;
    glBindTexture(GL_TEXTURE_2D, shadow_tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  }

  // Makes or resizes the offscreen target and does nothing when the size is unchanged.
  // Renderbuffers are enough, because the image is only blitted to the window and never sampled in
  // a shader.
  void scaled_target(int w, int h) {
    if (scaled_fbo && w == scaled_w && h == scaled_h) return;
    if (!scaled_fbo) {
      glGenFramebuffers(1, &scaled_fbo);
      glGenRenderbuffers(1, &scaled_color);
      glGenRenderbuffers(1, &scaled_depth);
    }
    scaled_w = w;
    scaled_h = h;
    glBindRenderbuffer(GL_RENDERBUFFER, scaled_color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, scaled_depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, scaled_fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, scaled_color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, scaled_depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) log("render: scaled target unavailable");
  }

  // Static batches: the marked mesh renderers merged by area, material and
  // shadow casting, in world space. Rebuilt when the set (or a pose, mesh or
  // material of a member) changes, which the signature tells.
  struct Batch {
    // The batch owns its merged mesh. When a rebuild drops the batch, the mesh expires and purge()
    // later frees its GL copy.
    MeshRef mesh;
    const Material* material = nullptr;
    bool shadows = true;
    bool solid = false;  // every member a closed solid: faces turned away are skipped
    Bounds bounds;
  };
  std::vector<Batch> batches;
  std::uint64_t batch_signature = 0;
  std::size_t batch_members = 0;

  // Sorts the triangles of all static renderers into one merged mesh per key, then turns each into
  // a Batch. Every renderer passed in must have a mesh, which draw() checks before adding it to
  // the list.
  void rebuild_batches(const std::vector<const MeshRenderer*>& statics, const Material& fallback) {
    struct Key {
      long long cx, cz;
      const Material* material;
      bool shadows, solid;
      bool operator<(const Key& o) const {
        return std::tie(cx, cz, material, shadows, solid) < std::tie(o.cx, o.cz, o.material, o.shadows, o.solid);
      }
    };
    std::map<Key, std::shared_ptr<Mesh>> merged;
    std::unordered_map<const Mesh*, bool> solid_meshes;  // members often share a mesh
    for (const MeshRenderer* r : statics) {
      const Mesh& m = *r->mesh;
      const mat4 model = r->node().world_matrix();
      // The inverse transpose keeps normals perpendicular to their surface under uneven scale,
      // where the plain matrix would tilt them. Length is left alone, since the shader normalises.
      const mat3 nmat = glm::transpose(glm::inverse(mat3(model)));
      const Bounds wb = world_bounds(m, model);
      const vec3 c = (wb.min + wb.max) * 0.5f;
      // Floor rather than truncation, so the cells beside zero are not twice as wide: x = -10
      // falls in cell -1 and x = 50 in cell 1. The member's centre decides, so a large member can
      // reach beyond its cell; the batch's bounds are taken from the real vertices.
      const long long cx = static_cast<long long>(std::floor(c.x / kBatchCell));
      const long long cz = static_cast<long long>(std::floor(c.z / kBatchCell));
      auto [known, fresh_mesh] = solid_meshes.try_emplace(&m, false);
      if (fresh_mesh) known->second = closed_solid(m);
      const bool solid = known->second;
      // A mirrored member turns its triangles inside out in world space: wind them back.
      const bool mirrored = glm::determinant(mat3(model)) < 0;
      std::vector<Mesh::Range> ranges = m.submeshes;
      if (ranges.empty()) ranges.push_back({0, static_cast<std::uint32_t>(m.indices.size())});
      const auto nv = static_cast<std::uint32_t>(m.positions.size());
      for (std::size_t i = 0; i < ranges.size(); ++i) {
        const auto& mats = r->materials();
        // With fewer materials than submeshes the last one serves the rest: two materials on four
        // submeshes are used as 0, 1, 1, 1.
        const Material* mat = mats.empty() ? &fallback : mats[std::min(i, mats.size() - 1)].get();
        if (!mat) mat = &fallback;
        // Solidity is part of the key because culling is switched for a whole batch, and a single
        // open member in it would lose its back faces.
        auto& out = merged[Key{cx, cz, mat, r->cast_shadows, solid}];
        if (!out) out = std::make_shared<Mesh>();
        // The submesh's vertices, once each, in world space; a triangle with
        // an index past the vertex list is left out.
        std::unordered_map<std::uint32_t, std::uint32_t> remap;
        // Clamps the range to the index list, and the loop's k + 2 < end leaves out an incomplete
        // last triangle.
        const std::uint32_t end =
            std::min<std::uint32_t>(ranges[i].first + ranges[i].count, static_cast<std::uint32_t>(m.indices.size()));
        for (std::uint32_t k = ranges[i].first; k + 2 < end; k += 3) {
          std::uint32_t tri[3] = {m.indices[k], m.indices[k + 1], m.indices[k + 2]};
          if (tri[0] >= nv || tri[1] >= nv || tri[2] >= nv) continue;
          // Exchanging two corners reverses the winding, which the determinant test above found to
          // be flipped by the transform.
          if (mirrored) std::swap(tri[1], tri[2]);
          for (const std::uint32_t src : tri) {
            // The vertex count is read before the push, so it is the index the new vertex is about
            // to take. The map lives for one submesh, so vertices are shared within a member but
            // not between members.
            auto [it, fresh] = remap.try_emplace(src, static_cast<std::uint32_t>(out->positions.size()));
            if (fresh) {
              out->positions.push_back(vec3(model * vec4(m.positions[src], 1.0f)));
              const vec3 n = src < m.normals.size() ? m.normals[src] : vec3(0, 1, 0);
              out->normals.push_back(nmat * n);
              out->uvs.push_back(src < m.uvs.size() ? m.uvs[src] : vec2(0));
            }
            out->indices.push_back(it->second);
          }
        }
      }
    }
    batches.clear();
    for (auto& [key, mesh] : merged) {
      // A mesh stays empty when all of its triangles were left out for bad indices.
      if (mesh->indices.empty()) continue;
      mesh->name = "static batch";
      // Has to run before the bounds are copied below. The vertices are already in world space, so
      // these are world bounds and need no matrix.
      mesh->compute_bounds();
      Batch b;
      b.material = key.material;
      b.shadows = key.shadows;
      b.solid = key.solid;
      b.bounds = {mesh->bounds_min, mesh->bounds_max};
      b.mesh = mesh;
      batches.push_back(std::move(b));
    }
  }

  Impl() {
    depth.id = gl_program(kDepthVs, kDepthFs, "shadow");
    sky.id = gl_program(kSkyVs, kSkyFs, "sky");
    glGenVertexArrays(1, &empty_vao);
    // A single white texel, which texture() hands out for missing or unusable images; multiplied
    // by white, the material's colour comes through unchanged.
    const std::uint8_t px[4] = {255, 255, 255, 255};
    glGenTextures(1, &white);
    glBindTexture(GL_TEXTURE_2D, white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenTextures(1, &shadow_tex);
    glBindTexture(GL_TEXTURE_2D, shadow_tex);
    shadow_size = kShadowSize;
    glTexImage2D(
        GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadow_size, shadow_size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Lookups outside the map read the far side: lit.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float far_side[4] = {1, 1, 1, 1};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, far_side);
    // Makes a lookup return the outcome of a comparison instead of a depth: 1 where the reference
    // is at or nearer than the stored depth, so lit. The sampler2DShadow in the scene shader
    // depends on this mode.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadow_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_tex, 0);
    // With no colour attachment the draw and read buffers must be switched off, or GL 3.3 reports
    // the framebuffer as incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      log_warning("render: shadow map unavailable");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    // The sprite quad: XY plane, facing -Z (towards a camera looking along +Z).
    auto q = std::make_shared<Mesh>();
    q->name = "sprite quad";
    q->positions = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    q->normals.assign(4, vec3(0, 0, -1));
    // v is 1 along the bottom edge, so the first row of an image, uploaded at v = 0, appears at
    // the top of the sprite.
    q->uvs = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    q->indices = {0, 2, 1, 0, 3, 2};
    q->compute_bounds();
    quad = q;
  }

  // Deletes through GL, so the context that made the objects must still be current here.
  ~Impl() {
    for (auto& [k, m] : meshes) release(m);
    for (auto& [k, t] : textures) glDeleteTextures(1, &t.id);
    glDeleteTextures(1, &white);
    glDeleteTextures(1, &shadow_tex);
    glDeleteFramebuffers(1, &shadow_fbo);
    if (scaled_fbo) {
      glDeleteFramebuffers(1, &scaled_fbo);
      glDeleteRenderbuffers(1, &scaled_color);
      glDeleteRenderbuffers(1, &scaled_depth);
    }
    glDeleteVertexArrays(1, &empty_vao);
    for (auto& [k, v] : variants) glDeleteProgram(v.program.id);
    glDeleteProgram(depth.id);
    glDeleteProgram(sky.id);
  }

  static void release(GpuMesh& m) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }

  // Returns the cached GL copy of a mesh, uploading it on first sight, or null when there is
  // nothing to draw. An upload is made once per Mesh object, so changed geometry has to come as a
  // new object. The pointer holds until the entry is erased.
  const GpuMesh* mesh(const MeshRef& ref) {
    if (!ref || ref->indices.empty() || ref->positions.empty()) return nullptr;
    auto it = meshes.find(ref.get());
    if (it != meshes.end()) {
      // Another mesh, or none, now owns this address: the old buffers are released and the upload
      // starts afresh.
      if (it->second.source.lock() == ref) return &it->second;
      release(it->second);
      meshes.erase(it);
    }
    GpuMesh g;
    g.source = ref;
    const Mesh& m = *ref;
    std::vector<float> v;
    v.reserve(m.positions.size() * 8);
    for (std::size_t i = 0; i < m.positions.size(); ++i) {
      const vec3 n = i < m.normals.size() ? m.normals[i] : vec3(0, 1, 0);
      const vec2 uv = i < m.uvs.size() ? m.uvs[i] : vec2(0);
      v.insert(v.end(), {m.positions[i].x, m.positions[i].y, m.positions[i].z, n.x, n.y, n.z, uv.x, uv.y});
    }
    // Indices past the vertex list would read outside the buffer: drop such triangles.
    std::vector<std::uint32_t> idx;
    idx.reserve(m.indices.size());
    const auto nv = static_cast<std::uint32_t>(m.positions.size());
    // A bad triangle is replaced by 0, 0, 0 rather than removed. It covers no pixels, and the
    // indices after it keep their places, so the submesh ranges still point at the right
    // triangles.
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3)
      if (m.indices[i] < nv && m.indices[i + 1] < nv && m.indices[i + 2] < nv)
        idx.insert(idx.end(), {m.indices[i], m.indices[i + 1], m.indices[i + 2]});
      else idx.insert(idx.end(), {0, 0, 0});
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &g.ibo);
    // The vertex array records the index buffer binding, so the buffer is bound while the array
    // is, and the array is unbound before anything else can change that.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)),
                 idx.data(),
                 GL_STATIC_DRAW);
    // Position, normal and texture coordinates are interleaved as 3 + 3 + 2 floats: 32 bytes per
    // vertex, with the normal at byte 12 and the coordinates at byte 24.
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
    glBindVertexArray(0);
    const auto total = static_cast<std::uint32_t>(idx.size());
    if (m.submeshes.empty()) g.ranges.push_back({0, total});
    // Ranges are cut to the indices that were uploaded: with 300 of them, a range starting at 240
    // with a count of 120 is drawn as 60. One that starts past the end is left out.
    for (const auto& r : m.submeshes)
      if (r.first < total) g.ranges.push_back({r.first, std::min(r.count, total - r.first)});
    g.triangles = idx.size() / 3;
    g.solid = closed_solid(m);
    return &(meshes[ref.get()] = std::move(g));
  }

  // Returns the GL texture for an image, uploading it on first use, or the white texel when the
  // image is missing or its pixel data is shorter than its size needs. pixels() runs before the
  // size is read because it may be what fills it in.
  GLuint texture(const TextureRef& ref) {
    if (ref) ref->pixels();  // a texture made on first use is made now
    if (!ref || ref->width <= 0 || ref->height <= 0 ||
        ref->rgba.size() < static_cast<std::size_t>(ref->width) * static_cast<std::size_t>(ref->height) * 4)
      return white;
    auto it = textures.find(ref.get());
    if (it != textures.end()) {
      if (it->second.source.lock() == ref) return it->second.id;
      glDeleteTextures(1, &it->second.id);
      textures.erase(it);
    }
    GpuTexture t;
    t.source = ref;
    glGenTextures(1, &t.id);
    // Binds on whichever texture unit is active. draw() calls this with unit 0 active, so the
    // shadow map on unit 1 is not displaced.
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, ref->width, ref->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, ref->rgba.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    // Filtered within the nearest mip level only: half the texel reads of a
    // blend between two levels, and the generated textures show no seam.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    const GLuint id = t.id;
    textures[ref.get()] = std::move(t);
    return id;
  }

  // Frees the GL copies whose mesh or texture no longer exists. It must not run while DrawItems
  // are held, since they point into the mesh cache; draw() calls it before collecting any.
  void purge() {
    for (auto it = meshes.begin(); it != meshes.end();) {
      if (it->second.source.expired()) {
        release(it->second);
        it = meshes.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = textures.begin(); it != textures.end();) {
      if (it->second.source.expired()) {
        glDeleteTextures(1, &it->second.id);
        it = textures.erase(it);
      } else {
        ++it;
      }
    }
  }
};

namespace {

// Folds a value into a running hash. The result depends on order, so the same renderers listed
// differently count as a change.
std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h;
}

// Combines the versions of a node and all its ancestors, so a change recorded only on a parent
// still changes the result for its children.
std::uint64_t chain_version(const Node& n) {
  std::uint64_t v = 0;
  for (const Node* p = &n; p; p = p->parent()) v = mix(v, p->transform_version());
  return v;
}

}  // namespace

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type, because the unique_ptr must be able to destroy it.
GlRenderer::~GlRenderer() = default;

// Renders into whichever framebuffer is bound on entry and binds it again before returning. On
// return blending and face culling are off, depth writes are on, front faces are
// counter-clockwise, and depth testing is left on.
void GlRenderer::draw(const Runtime& rt, int full_width, int full_height) {
  Impl& im = *impl_;
  const RenderQuality& q = quality_;
  stats_ = {};
  if (++im.frames % 120 == 0) im.purge();
  full_width = std::max(1, full_width);
  full_height = std::max(1, full_height);
  const float scale = std::clamp(q.resolution_scale, 0.1f, 1.0f);
  // At practically full scale the scene goes straight to the caller's framebuffer, without the
  // offscreen target and the final blit. At a scale of 0.5 a 1280 by 720 window is drawn at 640 by
  // 360.
  const bool scaled = scale < 0.999f;
  const int width = scaled ? std::max(1, static_cast<int>(static_cast<float>(full_width) * scale)) : full_width;
  const int height = scaled ? std::max(1, static_cast<int>(static_cast<float>(full_height) * scale)) : full_height;
  const FrameView fv = frame_view(rt, static_cast<float>(width) / static_cast<float>(height));
  const mat4 viewproj = fv.proj * fv.view;
  const Frustum view_frustum(viewproj);

  // Scene look: the environment, else a directional light as the sun, else defaults.
  Environment env_default;
  const Environment* env = &env_default;
  for (const Environment* e : rt.find_all<Environment>())
    if (e->enabled()) {
      env = e;
      break;
    }
  vec3 sun_dir = glm::normalize(env->sun_direction);
  vec3 sun = vec3(env->sun_color) * env->sun_intensity;
  bool shadows_on = q.shadows && q.shadow_size > 0;
  // A directional light is looked for only when no enabled environment was found, and the first
  // enabled one is taken. sun_dir is the direction the light travels, the node's forward axis. The
  // light can switch shadows off, but not on against the quality setting.
  if (env == &env_default)
    for (const Light* l : rt.find_all<Light>())
      if (l->enabled() && l->kind == Light::Kind::Directional) {
        sun_dir = glm::normalize(l->node().rotation() * vec3(0, 0, 1));
        sun = vec3(l->color) * l->intensity;
        shadows_on = shadows_on && l->shadows;
        break;
      }

  // Collect the draws: every shadow caster, and what the camera sees.
  std::vector<DrawItem> opaque, transparent, casters;
  Material fallback;
  fallback.color = vec4(0.8f, 0.8f, 0.8f, 1);
  std::vector<const MeshRenderer*> statics;
  std::uint64_t signature = 0;
  for (const MeshRenderer* r : rt.find_all<MeshRenderer>()) {
    if (!r->enabled() || !r->visible) continue;
    if (r->static_batch && r->mesh && !r->mesh->indices.empty()) {
      bool any_transparent = false;
      for (const auto& m : r->materials()) any_transparent |= m && m->transparent;
      // Batches are drawn with the opaque list, so a static renderer with any transparent material
      // falls through and is drawn by itself.
      if (!any_transparent) {
        statics.push_back(r);
        // Everything that shapes a batch enters the signature: renderer, mesh, materials, pose and
        // shadow flag. Visibility to the camera does not, so moving the camera never causes a
        // rebuild.
        signature = mix(signature, reinterpret_cast<std::uintptr_t>(r));
        signature = mix(signature, reinterpret_cast<std::uintptr_t>(r->mesh.get()));
        for (const auto& m : r->materials()) signature = mix(signature, reinterpret_cast<std::uintptr_t>(m.get()));
        signature = mix(signature, chain_version(r->node()) * 2 + (r->cast_shadows ? 1 : 0));
        continue;
      }
    }
    const GpuMesh* gm = im.mesh(r->mesh);
    if (!gm) continue;
    const mat4 model = drawn_matrix(rt, r->node());  // moving bodies between their last two steps
    const Bounds wb = world_bounds(*r->mesh, model);
    const bool seen = view_frustum.intersects(wb);
    const bool casts = shadows_on && r->cast_shadows;
    if (!seen) ++stats_.culled;
    // An object out of view is still kept when it casts, because its shadow may fall on something
    // that is visible.
    if (!seen && !casts) continue;
    DrawItem d{gm, model, {}, r->cast_shadows, glm::length(vec3(model[3]) - fv.eye), wb};
    // A negative determinant means the transform mirrors the object, as scale (-1,1,1) does. Its
    // winding is then reversed and culling would remove the wrong faces.
    d.cull = gm->solid && glm::determinant(mat3(model)) > 0;
    bool any_transparent = false;
    for (const auto& m : r->materials()) {
      d.materials.push_back(m ? m.get() : &fallback);
      any_transparent |= m && m->transparent;
    }
    if (d.materials.empty()) d.materials.push_back(&fallback);
    // The casters take a copy, and this has to come before the item is moved into its draw list on
    // the next step. One transparent material keeps the whole object from casting and sends it to
    // the blended list.
    if (casts && !any_transparent) casters.push_back(d);
    if (seen) (any_transparent ? transparent : opaque).push_back(std::move(d));
  }
  // The member count is compared along with the hash. With no static renderers both are zero, as
  // they are at the start, so such a scene never builds batches.
  if (signature != im.batch_signature || statics.size() != im.batch_members) {
    im.batch_signature = signature;
    im.batch_members = statics.size();
    im.rebuild_batches(statics, fallback);
  }
  for (const auto& b : im.batches) {
    const GpuMesh* gm = im.mesh(b.mesh);
    if (!gm) continue;
    const bool seen = view_frustum.intersects(b.bounds);
    const bool casts = shadows_on && b.shadows;
    if (!seen) ++stats_.culled;
    if (!seen && !casts) continue;
    const vec3 centre = (b.bounds.min + b.bounds.max) * 0.5f;
    // The model matrix is the identity because the vertices were merged in world space; mirrored
    // members were rewound then, so the batch's solid flag alone decides about culling.
    DrawItem d{
        gm, mat4(1.0f), {b.material ? b.material : &fallback}, b.shadows, glm::length(centre - fv.eye), b.bounds};
    d.cull = b.solid;
    if (casts) casters.push_back(d);
    if (seen) opaque.push_back(std::move(d));
  }
  const GpuMesh* quad = im.mesh(im.quad);
  const mat4 cam_rot = fv.camera ? glm::mat4_cast(fv.camera->node().rotation()) : glm::inverse(mat4(mat3(fv.view)));
  for (const SpriteRenderer* s : rt.find_all<SpriteRenderer>()) {
    if (!s->enabled() || !s->visible) continue;
    const Node& n = s->node();
    mat4 model;
    // A billboard takes position and scale from its node but its orientation from the camera,
    // which keeps it parallel to the screen. Other sprites follow the node's whole matrix.
    if (s->billboard)
      model = glm::translate(mat4(1), n.position()) * cam_rot * glm::scale(mat4(1), vec3(s->size, 1) * n.lossy_scale());
    else model = n.world_matrix() * glm::scale(mat4(1), vec3(s->size, 1));
    // The full scaled diagonal, twice what the quad needs from its centre, so the box holds it at
    // any rotation. Size 2 by 1 gives about 2.24. Here the box serves the light test only, as
    // sprites are not culled by it.
    const float reach = glm::length(vec3(s->size, 0) * n.lossy_scale());
    DrawItem d{quad,
               model,
               {},
               false,
               glm::length(n.position() - fv.eye),
               Bounds{n.position() - vec3(reach), n.position() + vec3(reach)}};
    for (const auto& m : s->materials()) d.materials.push_back(m ? m.get() : &fallback);
    if (d.materials.empty()) d.materials.push_back(&fallback);
    transparent.push_back(std::move(d));  // sprites blend (cut-outs, glows)
  }
  // Opaque near to far, so hidden fragments fail the depth test early; blended far to near.
  std::stable_sort(
      opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) { return a.depth < b.depth; });
  std::stable_sort(
      transparent.begin(), transparent.end(), [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });

  // The shadow map covers the part of the view that receives shadows: the
  // slice of the view frustum up to the shadow distance, boxed in the sun's
  // space, its size rounded to whole metres and its centre snapped to whole
  // texels so the edges do not crawl as the camera moves. Its depth range
  // reaches back to the casters in that box.
  shadows_on = shadows_on && !opaque.empty();
  mat4 light(1.0f);
  int shadow_size = 0;
  // Looking from the origin makes this a pure rotation. When the sun is within about 18 degrees of
  // vertical, Z replaces Y as the up vector, because lookAt breaks down when up and direction are
  // parallel.
  const mat4 sun_view = glm::lookAt(vec3(0), sun_dir, std::fabs(sun_dir.y) > 0.95f ? vec3(0, 0, 1) : vec3(0, 1, 0));
  vec3 lo(1e30f), hi(-1e30f);  // the receivers' box in the sun's space
  if (shadows_on) {
    const float dist = std::min(q.shadow_distance, fv.far_clip);
    const mat4 inv = glm::inverse(fv.proj * fv.view);
    // Depth of the shadow distance in clip space along the view axis.
    const vec4 at_dist = fv.proj * vec4(0, 0, -dist, 1);
    // Clip depth is far from linear: with planes at 0.1 and 100, a distance of 40 comes out near
    // 0.997. The clamp covers a shadow distance shorter than the near plane.
    const float zd = std::clamp(at_dist.z / at_dist.w, -1.0f, 1.0f);
    std::array<vec3, 8> corners;
    for (int i = 0; i < 8; ++i) {
      // Bit 0 picks left or right, bit 1 bottom or top, bit 2 near or far, the numbering that
      // clip_to_heights() relies on to find the edges.
      const vec4 ndc((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? zd : -1.0f, 1.0f);
      const vec4 w = inv * ndc;
      corners[static_cast<std::size_t>(i)] = vec3(w) / w.w;
    }
    // Only what lies between the lowest and highest visible surface can
    // receive a shadow: the slice under the ground (half of it, with the
    // camera looking down at the road) is left out of the map.
    vec2 heights(1e30f, -1e30f);
    for (const DrawItem& d : opaque) {
      // Recognises the huge box that world_bounds() returns for a mesh without computed bounds.
      // With the heights opened this wide, clip_to_heights() keeps all eight corners.
      if (d.bounds.max.x - d.bounds.min.x > 1e20f) {
        heights = vec2(-1e30f, 1e30f);  // something of unknown extent is visible: keep the whole slice
        break;
      }
      heights = vec2(std::min(heights.x, d.bounds.min.y), std::max(heights.y, d.bounds.max.y));
    }
    const std::vector<vec3> receivers = clip_to_heights(corners, heights.x, heights.y);
    for (const vec3& p : receivers) {
      const vec3 ls = vec3(sun_view * vec4(p, 1.0f));
      lo = glm::min(lo, ls);
      hi = glm::max(hi, ls);
    }
    // Nothing visible within the shadow distance: no map this frame.
    if (receivers.empty()) shadows_on = false;
  }
  if (shadows_on) {
    shadow_size = std::min(q.shadow_size, kShadowSize);
    im.resize_shadow(shadow_size);
    // One metre of margin, then rounding up, keeps the size steady while the box varies a little:
    // an extent of 37.3 gives a side of 39. The margin also covers the shift of up to one texel
    // from the snapping below.
    const float side = std::ceil(std::max(hi.x - lo.x, hi.y - lo.y) + 1.0f);
    const float texel = side / static_cast<float>(shadow_size);
    vec2 centre = (vec2(lo) + vec2(hi)) * 0.5f;
    // With texels of 0.05, a centre at 1.23 snaps to 1.20, so the map moves in whole texels and a
    // still object falls on the same ones each frame.
    centre = glm::floor(centre / texel) * texel;
    const vec2 bmin = centre - side * 0.5f, bmax = centre + side * 0.5f;
    float zmin = lo.z, zmax = hi.z;
    for (const DrawItem& d : casters) {
      const Bounds& b = d.bounds;
      if (b.max.x - b.min.x > 1e20f) continue;  // unknown extent: no depth range to take from it
      vec3 cmin(1e30f), cmax(-1e30f);
      for (int i = 0; i < 8; ++i) {
        const vec3 c((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z);
        const vec3 ls = vec3(sun_view * vec4(c, 1));
        cmin = glm::min(cmin, ls);
        cmax = glm::max(cmax, ls);
      }
      // Light travels along z here, so a caster beside the square cannot shade anything in it.
      // Counting it would only stretch the depth range and cost precision.
      if (cmax.x < bmin.x || cmin.x > bmax.x || cmax.y < bmin.y || cmin.y > bmax.y) continue;
      zmin = std::min(zmin, cmin.z);
      zmax = std::max(zmax, cmax.z);
    }
    // The light looks down -Z of sun_view: near and far planes from the depth range.
    const mat4 proj = glm::ortho(bmin.x, bmax.x, bmin.y, bmax.y, -zmax - 1.0f, -zmin + 1.0f);
    light = proj * sun_view;
  }

  GLint prev_fbo = 0;
  // Remembered because the shadow pass and the scaled target both bind framebuffers of their own.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &prev_fbo);
  if (shadows_on) {
    const Frustum light_frustum(light);
    glBindFramebuffer(GL_FRAMEBUFFER, im.shadow_fbo);
    glViewport(0, 0, shadow_size, shadow_size);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths slightly away from the sun, so that a lit surface does not shade
    // itself through rounding. It works together with the bias in the shader's shadow().
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(im.depth.id);
    ++stats_.state_changes;
    const GLint mvp_loc = im.depth.loc("u_mvp");
    const GpuMesh* bound = nullptr;
    // Solids cast from their faces towards the sun alone (the nearest to it
    // along every ray), which halves what the map rasterises. The light's
    // view is not mirrored: front faces turn counter-clockwise.
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    // Mirrors GL's culling switch, which was turned off above; the two have to start out equal for
    // the toggle below to be right.
    bool culling = false;
    for (const DrawItem& d : casters) {
      if (!light_frustum.intersects(d.bounds)) continue;
      if (d.cull != culling) {
        culling = d.cull;
        if (culling) glEnable(GL_CULL_FACE);
        else glDisable(GL_CULL_FACE);
        ++stats_.state_changes;
      }
      const mat4 mvp = light * d.model;
      glUniformMatrix4fv(mvp_loc, 1, GL_FALSE, glm::value_ptr(mvp));
      if (bound != d.mesh) {
        glBindVertexArray(d.mesh->vao);
        bound = d.mesh;
        ++stats_.state_changes;
      }
      // Draws the whole index buffer in one call, since depth needs no materials and so no split
      // into submeshes.
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d.mesh->triangles * 3), GL_UNSIGNED_INT, nullptr);
      ++stats_.draw_calls;
      ++stats_.shadow_draw_calls;
      stats_.triangles += static_cast<int>(d.mesh->triangles);
    }
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
  }
  if (scaled) {
    im.scaled_target(width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, im.scaled_fbo);
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prev_fbo));
  }

  glViewport(0, 0, width, height);
  const vec4 clear = fv.sky ? env->sky_horizon : fv.clear;
  glClearColor(clear.r, clear.g, clear.b, 1.0f);
  // glClear obeys the depth mask, so depth writes must be on or the old depths would stay.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // Thin props and planes are seen from both sides; closed solids show only
  // the faces turned towards the camera.
  glDisable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // the mirrored view (see frame_view)
  bool culling = false;
  // The nearest lights whose reach touches the view (one wholly outside it
  // lights no visible fragment), and the shader variant that holds them.
  std::vector<const Light*> lights;
  // Asks for all lights and applies the limit after the view test, so a close light that reaches
  // nothing visible does not use up a place.
  for (const Light* l : nearest_point_lights(rt, fv.eye, rt.find_all<Light>().size())) {
    // kMaxPointLights must not exceed the eight elements of the shader's light arrays, nor the 32
    // bits of the reach mask below.
    if (lights.size() >= std::min(q.max_lights, kMaxPointLights)) break;
    const vec3 c = l->node().position();
    const float r = std::max(0.01f, l->range);
    if (view_frustum.intersects(Bounds{c - vec3(r), c + vec3(r)})) lights.push_back(l);
  }
  Impl::Variant& var = im.variant(shadows_on, q.fog, q.shadow_taps);
  Program& p = var.program;
  const Impl::MainLocs& ml = var.ml;
  glUseProgram(p.id);
  ++stats_.state_changes;
  glUniformMatrix4fv(p.loc("u_viewproj"), 1, GL_FALSE, glm::value_ptr(viewproj));
  // Clip space of the sun's box to the shadow map's texture space.
  const mat4 to_texture = glm::translate(mat4(1), vec3(0.5f)) * glm::scale(mat4(1), vec3(0.5f));
  const mat4 light_texture = to_texture * light;
  glUniformMatrix4fv(p.loc("u_light"), 1, GL_FALSE, glm::value_ptr(light_texture));
  glUniform3fv(p.loc("u_sun_dir"), 1, glm::value_ptr(sun_dir));
  glUniform3fv(p.loc("u_sun"), 1, glm::value_ptr(sun));
  glUniform3fv(p.loc("u_ambient"), 1, glm::value_ptr(vec3(env->ambient)));
  glUniform3fv(p.loc("u_eye"), 1, glm::value_ptr(fv.eye));
  const vec3 fog = fv.sky ? vec3(env->fog_color) : vec3(fv.clear);
  glUniform3fv(p.loc("u_fog"), 1, glm::value_ptr(fog));
  // The range goes in as a reciprocal: fog from 50 to 250 gives 0.005, and a fragment 150 away is
  // half fogged. The lower limit prevents a division by zero when start and end meet.
  glUniform2f(p.loc("u_fog_range"), env->fog_start, 1.0f / std::max(env->fog_end - env->fog_start, 1e-3f));
  glUniform1f(p.loc("u_texel"), 1.0f / static_cast<float>(std::max(1, shadow_size)));
  glUniform1i(p.loc("u_tex"), 0);
  glUniform1i(p.loc("u_shadow"), 1);
  // The shadow map stays on unit 1 for the whole pass. Unit 0 is made active again because the
  // material textures are bound to whichever unit is active.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, im.shadow_tex);
  glActiveTexture(GL_TEXTURE0);
  // Per draw: the frame's lights whose reach touches the object's box.
  struct LightSlot {
    // The position, with the range in w; the range is turned into its reciprocal only when it is
    // uploaded.
    vec4 pos;
    vec3 col;
  };
  std::vector<LightSlot> light_slots;
  for (const Light* l : lights)
    light_slots.push_back({vec4(l->node().position(), std::max(0.01f, l->range)), vec3(l->color) * l->intensity});
  // A program keeps its uniforms from the last frame, so the count is reset to match bound_lights
  // starting at zero. Otherwise the first object without lights would be lit by old ones.
  glUniform1i(ml.nlights, 0);
  std::uint32_t bound_lights = 0;

  // Binds only what changes from one draw to the next.
  const GpuMesh* bound_mesh = nullptr;
  const Material* bound_material = nullptr;
  // Matches no real texture, so the first draw always binds its own, whatever the uploads above
  // left bound.
  GLuint bound_texture = ~0u;
  // Draws a list in its given order. The trackers above are shared by the opaque and the blended
  // call, so whatever changes GL state between them has to update the trackers too.
  auto draw_items = [&](const std::vector<DrawItem>& items, bool may_cull) {
    for (const DrawItem& d : items) {
      if ((may_cull && d.cull) != culling) {
        culling = may_cull && d.cull;
        if (culling) glEnable(GL_CULL_FACE);
        else glDisable(GL_CULL_FACE);
        ++stats_.state_changes;
      }
      glUniformMatrix4fv(ml.model, 1, GL_FALSE, glm::value_ptr(d.model));
      const mat3 nmat = glm::transpose(glm::inverse(mat3(d.model)));
      glUniformMatrix3fv(ml.nmat, 1, GL_FALSE, glm::value_ptr(nmat));
      if (bound_mesh != d.mesh) {
        glBindVertexArray(d.mesh->vao);
        bound_mesh = d.mesh;
        ++stats_.state_changes;
      }
      std::uint32_t reach = 0;  // bit i: light i reaches this object
      for (std::size_t i = 0; i < light_slots.size(); ++i) {
        const vec3 c(light_slots[i].pos);
        const float r = light_slots[i].pos.w;
        // The point of the box closest to the light, or the light itself when it is inside. A
        // light at x = 10 with range 3 reaches a box ending at x = 8, because 2 squared is at most
        // 3 squared.
        const vec3 nearest = glm::clamp(c, d.bounds.min, d.bounds.max);
        if (d.bounds.max.x < d.bounds.min.x || glm::dot(nearest - c, nearest - c) <= r * r) reach |= 1u << i;
      }
      // Consecutive objects touched by the same set of lights need no new upload. The chosen
      // lights are packed to the front of the arrays, since the shader loops from 0 to the count.
      if (reach != bound_lights) {
        vec4 lpos[kMaxPointLights];
        vec3 lcol[kMaxPointLights];
        int n = 0;
        for (std::size_t i = 0; i < light_slots.size(); ++i)
          if (reach & (1u << i)) {
            lpos[n] = vec4(vec3(light_slots[i].pos), 1.0f / light_slots[i].pos.w);
            lcol[n] = light_slots[i].col;
            ++n;
          }
        glUniform1i(ml.nlights, n);
        if (n > 0) {
          glUniform4fv(ml.lpos, n, glm::value_ptr(lpos[0]));
          glUniform3fv(ml.lcol, n, glm::value_ptr(lcol[0]));
        }
        bound_lights = reach;
        ++stats_.state_changes;
      }
      for (std::size_t i = 0; i < d.mesh->ranges.size(); ++i) {
        // The last material serves any further ranges. The list is never empty here, because the
        // code that builds the items puts in a fallback.
        const Material* m = d.materials[std::min(i, d.materials.size() - 1)];
        if (m != bound_material) {
          glUniform4fv(ml.color, 1, glm::value_ptr(m->color));
          glUniform1i(ml.unlit, m->unlit ? 1 : 0);
          bound_material = m;
          ++stats_.state_changes;
          const GLuint tex = im.texture(m->main_texture);
          if (tex != bound_texture) {
            glBindTexture(GL_TEXTURE_2D, tex);
            bound_texture = tex;
            ++stats_.state_changes;
          }
        }
        const auto& r = d.mesh->ranges[i];
        // With an index buffer bound, the last argument is a byte offset: a range starting at
        // index 36 begins at byte 144.
        glDrawElements(GL_TRIANGLES,
                       static_cast<GLsizei>(r.count),
                       GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<std::uintptr_t>(r.first) * sizeof(std::uint32_t)));
        ++stats_.draw_calls;
        stats_.triangles += static_cast<int>(r.count / 3);
      }
    }
  };
  draw_items(opaque, true);
  // The sky triangle runs counter-clockwise on screen while front faces are set to clockwise, so
  // with culling left on it would vanish. The tracker is reset along with the switch.
  glDisable(GL_CULL_FACE);
  culling = false;
  // The sky after the opaque scene, on the far plane, so its gradient is
  // shaded only where no geometry covers it.
  if (fv.sky) {
    // The sky lies at depth 1, exactly the cleared value, which GL_LESS would reject. The usual
    // test is restored below.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glUseProgram(im.sky.id);
    ++stats_.state_changes;
    const mat4 inv = glm::inverse(viewproj);
    glUniformMatrix4fv(im.sky.loc("u_inv"), 1, GL_FALSE, glm::value_ptr(inv));
    glUniform3fv(im.sky.loc("u_eye"), 1, glm::value_ptr(fv.eye));
    glUniform3fv(im.sky.loc("u_top"), 1, glm::value_ptr(vec3(env->sky_top)));
    glUniform3fv(im.sky.loc("u_hor"), 1, glm::value_ptr(vec3(env->sky_horizon)));
    glUniform3fv(im.sky.loc("u_sun_dir"), 1, glm::value_ptr(sun_dir));
    glUniform3fv(im.sky.loc("u_sun"), 1, glm::value_ptr(sun));
    // A core profile needs a vertex array bound for any draw, even one that reads no attributes.
    glBindVertexArray(im.empty_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.draw_calls;
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    // The scene program still holds its uniforms, so the material and light trackers stay right.
    // Only the vertex array has changed, which is why bound_mesh alone is cleared.
    glUseProgram(p.id);
    glBindVertexArray(0);
    bound_mesh = nullptr;
    stats_.state_changes += 2;
  }

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Blended surfaces are still tested against the opaque depths but write none, so one cannot hide
  // another that is drawn after it.
  glDepthMask(GL_FALSE);
  // Blended solids keep their far side: it shows through the near one.
  draw_items(transparent, false);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glFrontFace(GL_CCW);
  glBindVertexArray(0);
  if (scaled) {
    // Up to the window's size; the interface is drawn over it at full resolution.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, im.scaled_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(prev_fbo));
    // Copies colour only; the depth buffer of the scaled scene does not reach the window. Linear
    // filtering smooths the enlargement, and GL permits it only for colour blits.
    glBlitFramebuffer(0, 0, width, height, 0, 0, full_width, full_height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prev_fbo));
    glViewport(0, 0, full_width, full_height);
  }
  stats_.meshes_cached = im.meshes.size();
  stats_.textures_cached = im.textures.size();
}

}  // namespace eng
