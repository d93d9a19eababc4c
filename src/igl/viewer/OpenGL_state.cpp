/*
 * Holds the GPU copies of one ViewerData mesh and its overlay lines and points, and draws them.
 * init must run first, with a current OpenGL context, to link three programs and create the vertex
 * arrays and buffers. set_data then uploads only the parts whose dirty bits are set and clears
 * data.dirty, and each draw_* call draws from the counts recorded at upload. free releases every
 * object and returns to the uninitialized state, in which every method but init returns at once.
 */
#include "OpenGL_state.h"

#include <iostream>
#include <string>
#include <vector>

#include "ViewerData.h"

namespace igl {
namespace viewer {

namespace {

// Attribute locations, bound before linking.
enum : GLuint { kPosition = 0, kNormal = 1, kAmbient = 2, kDiffuse = 3, kSpecular = 4, kColor = 1 };

// Passes eye-space position and normal on, so lighting happens in eye space, and Ka, Kd, Ks pass
// through unchanged. Its fragment shader returns fixed_color as is when its alpha is positive;
// otherwise it blends from plain Kd at lighting_factor 0 to the lit colour at 1.
const char* kMeshVertex = R"(#version 150
uniform mat4 model;
uniform mat4 view;
uniform mat4 proj;
in vec3 position;
in vec3 normal;
in vec3 Ka;
in vec3 Kd;
in vec3 Ks;
out vec3 position_eye;
out vec3 normal_eye;
out vec3 ka;
out vec3 kd;
out vec3 ks;
void main() {
  vec4 p = view * model * vec4(position, 1.0);
  position_eye = p.xyz;
  normal_eye = mat3(view * model) * normal;
  ka = Ka;
  kd = Kd;
  ks = Ks;
  gl_Position = proj * p;
}
)";

// Lighting uses the normals as given: where a normal points away from the
// light only the ambient colour remains, so inverted normals show as a mesh lit
// from behind.
const char* kMeshFragment = R"(#version 150
uniform vec3 light_position_eye;
uniform float lighting_factor;
uniform vec4 fixed_color;
in vec3 position_eye;
in vec3 normal_eye;
in vec3 ka;
in vec3 kd;
in vec3 ks;
out vec4 out_color;
void main() {
  if (fixed_color.a > 0.0) {
    out_color = fixed_color;
    return;
  }
  float len = length(normal_eye);
  vec3 n = len > 0.0 ? normal_eye / len : vec3(0.0, 0.0, 1.0);
  vec3 l = normalize(light_position_eye - position_eye);
  float nl = dot(n, l);
  vec3 r = reflect(-l, n);
  vec3 v = normalize(-position_eye);
  float specular_term = nl > 0.0 ? pow(max(dot(r, v), 0.0), 35.0) : 0.0;
  nl = max(nl, 0.0);
  vec3 lit = ka + kd * nl + ks * specular_term;
  out_color = vec4(mix(kd, lit, lighting_factor), 1.0);
}
)";

// Overlay lines get no lighting: each vertex carries its own colour.
const char* kLinesVertex = R"(#version 150
uniform mat4 model;
uniform mat4 view;
uniform mat4 proj;
in vec3 position;
in vec3 color;
out vec3 color_frag;
void main() {
  gl_Position = proj * view * model * vec4(position, 1.0);
  color_frag = color;
}
)";

// A point is depth-tested as the front of a ball of its on-screen radius: it
// is moved toward the camera by that radius (along the line of sight, so it
// stays on the same pixel), and the surface around its vertex does not cut
// the disc, while the mesh still hides points on its far side.
const char* kPointsVertex = R"(#version 150
uniform mat4 model;
uniform mat4 view;
uniform mat4 proj;
uniform float point_size;
uniform float viewport_height;
in vec3 position;
in vec3 color;
out vec3 color_frag;
void main() {
  vec4 p = view * model * vec4(position, 1.0);
  float w = (proj * p).w;
  float radius = point_size * w / (proj[1][1] * max(viewport_height, 1.0));
  bool orthographic = proj[3][3] == 1.0;
  vec3 towards_eye = orthographic ? vec3(0.0, 0.0, 1.0) : -normalize(p.xyz);
  if (!orthographic && length(p.xyz) <= radius) towards_eye = vec3(0.0);
  p.xyz += radius * towards_eye;
  gl_Position = proj * p;
  gl_PointSize = point_size;
  color_frag = color;
}
)";

// Lines and points share this plain colour output, so lines need no depth offset of their own.
const char* kLinesFragment = R"(#version 150
in vec3 color_frag;
out vec4 out_color;
void main() { out_color = vec4(color_frag, 1.0); }
)";

// gl_PointCoord runs over [0, 1] across the point's square, so discarding beyond 0.5 from the
// centre draws round points.
const char* kPointsFragment = R"(#version 150
in vec3 color_frag;
out vec4 out_color;
void main() {
  if (length(gl_PointCoord - vec2(0.5)) > 0.5) discard;
  out_color = vec4(color_frag, 1.0);
}
)";

// Returns 0 on failure. The info log is cut to 511 characters and its newlines become spaces, so
// the report stays one line of standard error.
GLuint compile(GLenum type, const char* source, const char* name) {
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    char log[512] = {0};
    glGetShaderInfoLog(shader, sizeof(log) - 1, nullptr, log);
    std::string line(log);
    for (char& c : line) if (c == '\n') c = ' ';
    std::cerr << "OpenGL_state: " << name << " shader does not compile: " << line << "\n";
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// A linked program, or 0 (reported) when it fails.
GLuint link_program(const char* name, const char* vertex, const char* fragment,
                    const std::vector<std::pair<GLuint, const char*>>& attributes) {
  // Both stages compile before the check, so errors in both are reported in one run.
  GLuint vs = compile(GL_VERTEX_SHADER, vertex, name);
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, name);
  if (vs == 0 || fs == 0) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  // Attribute locations only take effect at link time, so they are bound before glLinkProgram; the
  // draws rely on these fixed numbers instead of querying them.
  for (const auto& a : attributes) glBindAttribLocation(program, a.first, a.second);
  glBindFragDataLocation(program, 0, "out_color");
  glLinkProgram(program);
  // The shaders are still attached, so deleting them here only flags them; they are released with
  // the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    std::cerr << "OpenGL_state: " << name << " shader program does not link\n";
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

using RowMatrixXf = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using RowMatrixXu = Eigen::Matrix<GLuint, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

void upload(GLenum target, GLuint buffer, const void* data, std::size_t bytes) {
  glBindBuffer(target, buffer);
  // Each upload reallocates the buffer's storage; a size of 0 passes no pointer and leaves an
  // empty buffer.
  glBufferData(target, static_cast<GLsizeiptr>(bytes), bytes ? data : nullptr, GL_DYNAMIC_DRAW);
}

void upload_rows(GLuint buffer, const RowMatrixXf& M) {
  // Row-major storage puts x, y, z of each row next to each other, matching the 3-float stride in
  // attribute; 2 rows give 6 floats, or 24 bytes.
  upload(GL_ARRAY_BUFFER, buffer, M.data(), sizeof(float) * static_cast<std::size_t>(M.size()));
}

// glVertexAttribPointer records the buffer bound at that moment in the vertex array, so the buffer
// can later be refilled without touching the vertex array again. The vertex array is left bound.
void attribute(GLuint vao, GLuint buffer, GLuint location) {
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glVertexAttribPointer(location, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
  glEnableVertexAttribArray(location);
}

// Rows of M for the corners of every face, in face order (3 #F rows).
RowMatrixXf per_corner(const Eigen::MatrixXd& M, const Eigen::MatrixXi& F) {
  // Face f fills rows 3f to 3f + 2, so face 1 fills rows 3, 4, 5. Every index in F must be a row
  // of M.
  RowMatrixXf out(F.rows() * 3, 3);
  for (Eigen::Index f = 0; f < F.rows(); ++f)
    for (int c = 0; c < 3; ++c) out.row(3 * f + c) = M.row(F(f, c)).cast<float>();
  return out;
}

// Row f of M repeated for the three corners of face f.
RowMatrixXf per_face(const Eigen::MatrixXd& M) {
  RowMatrixXf out(M.rows() * 3, 3);
  for (Eigen::Index f = 0; f < M.rows(); ++f)
    for (int c = 0; c < 3; ++c) out.row(3 * f + c) = M.row(f).cast<float>();
  return out;
}

// The rows of a per-vertex matrix, or zeros when it does not match the mesh.
RowMatrixXf vertex_rows(const Eigen::MatrixXd& M, Eigen::Index n) {
  // Columns past the third are dropped. Zero normals make the fragment shader fall back to (0, 0,
  // 1), and zero materials draw black.
  if (M.rows() != n || M.cols() < 3) return RowMatrixXf::Zero(n, 3);
  return M.leftCols(3).cast<float>();
}

}  // namespace

// Makes no OpenGL calls, so it can be built before a context exists.
OpenGL_state::OpenGL_state()
    : initialized(false),
      vao_mesh(0), vao_overlay_lines(0), vao_overlay_points(0),
      shader_mesh(0), shader_overlay_lines(0), shader_overlay_points(0),
      vbo_V(0), vbo_V_normals(0), vbo_V_ambient(0), vbo_V_diffuse(0), vbo_V_specular(0), vbo_F(0),
      vbo_lines_V(0), vbo_lines_C(0), vbo_points_V(0), vbo_points_C(0),
      n_faces(0), n_lines(0), n_points(0),
      normals_inverted_(false) {}

void OpenGL_state::init() {
  // A second call keeps the existing objects instead of leaking new ones.
  if (initialized) return;
  shader_mesh = link_program("mesh", kMeshVertex, kMeshFragment,
                             {{kPosition, "position"}, {kNormal, "normal"}, {kAmbient, "Ka"},
                              {kDiffuse, "Kd"}, {kSpecular, "Ks"}});
  shader_overlay_lines = link_program("overlay line", kLinesVertex, kLinesFragment,
                                      {{kPosition, "position"}, {kColor, "color"}});
  shader_overlay_points = link_program("overlay point", kPointsVertex, kPointsFragment,
                                       {{kPosition, "position"}, {kColor, "color"}});

  glGenVertexArrays(1, &vao_mesh);
  glGenVertexArrays(1, &vao_overlay_lines);
  glGenVertexArrays(1, &vao_overlay_points);
  GLuint* buffers[] = {&vbo_V, &vbo_V_normals, &vbo_V_ambient, &vbo_V_diffuse, &vbo_V_specular,
                       &vbo_F, &vbo_lines_V, &vbo_lines_C, &vbo_points_V, &vbo_points_C};
  for (GLuint* b : buffers) glGenBuffers(1, b);

  attribute(vao_mesh, vbo_V, kPosition);
  attribute(vao_mesh, vbo_V_normals, kNormal);
  attribute(vao_mesh, vbo_V_ambient, kAmbient);
  attribute(vao_mesh, vbo_V_diffuse, kDiffuse);
  attribute(vao_mesh, vbo_V_specular, kSpecular);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, vbo_F);  // part of vao_mesh's state
  attribute(vao_overlay_lines, vbo_lines_V, kPosition);
  attribute(vao_overlay_lines, vbo_lines_C, kColor);
  attribute(vao_overlay_points, vbo_points_V, kPosition);
  attribute(vao_overlay_points, vbo_points_C, kColor);
  // The vertex array is unbound first, so the element buffer stays recorded in vao_mesh.
  // GL_ARRAY_BUFFER is not vertex-array state and can be cleared afterwards.
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  // Nothing draws until set_data uploads data.
  n_faces = n_lines = n_points = 0;
  initialized = true;
}

void OpenGL_state::free() {
  if (!initialized) return;
  GLuint* programs[] = {&shader_mesh, &shader_overlay_lines, &shader_overlay_points};
  for (GLuint* p : programs) {
    if (*p) glDeleteProgram(*p);
    *p = 0;
  }
  GLuint* arrays[] = {&vao_mesh, &vao_overlay_lines, &vao_overlay_points};
  for (GLuint* a : arrays) {
    glDeleteVertexArrays(1, a);
    *a = 0;
  }
  GLuint* buffers[] = {&vbo_V, &vbo_V_normals, &vbo_V_ambient, &vbo_V_diffuse, &vbo_V_specular,
                       &vbo_F, &vbo_lines_V, &vbo_lines_C, &vbo_points_V, &vbo_points_C};
  for (GLuint* b : buffers) {
    glDeleteBuffers(1, b);
    *b = 0;
  }
  n_faces = n_lines = n_points = 0;
  initialized = false;
}

void OpenGL_state::set_data(ViewerData& data, bool invert_normals) {
  // Before init the dirty bits are kept, so the data is uploaded on the first call after init.
  if (!initialized) return;
  // A change of the inversion flag forces the normals to be uploaded again. The bits are read
  // after this, so the added bit takes part in this upload.
  if (invert_normals != normals_inverted_) data.dirty |= ViewerData::DIRTY_NORMAL;
  const std::uint32_t bits = data.dirty;
  if (bits & ViewerData::DIRTY_MESH) upload_mesh(data, invert_normals, bits);
  if (bits & ViewerData::DIRTY_OVERLAY_LINES) upload_lines(data);
  if (bits & ViewerData::DIRTY_OVERLAY_POINTS) upload_points(data);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // The bits are cleared even when the mesh was unusable. It then stays hidden until the data is
  // marked dirty again.
  data.dirty = ViewerData::DIRTY_NONE;
}

void OpenGL_state::upload_mesh(ViewerData& data, bool invert_normals, std::uint32_t bits) {
  const Eigen::MatrixXi& F = data.F;
  const Eigen::Index nv = data.V.rows();
  // The size check on F comes before minCoeff and maxCoeff, which cannot run on an empty matrix.
  // With 4 vertices, an index of 4 makes the mesh unusable and hides it.
  const bool usable = data.V.cols() == 3 && (F.rows() == 0 || F.cols() == 3) &&
                      (F.size() == 0 || (F.minCoeff() >= 0 && F.maxCoeff() < nv));
  if (!usable) {
    n_faces = 0;
    return;
  }
  const double sign = invert_normals ? -1.0 : 1.0;
  normals_inverted_ = invert_normals;
  n_faces = static_cast<int>(F.rows());
  // vao_mesh must be bound before vbo_F is uploaded, because binding GL_ELEMENT_ARRAY_BUFFER
  // attaches the buffer to whichever vertex array is current.
  glBindVertexArray(vao_mesh);
  // The flat path is taken only when F_material_diffuse has one row per face; otherwise the
  // per-vertex path runs.
  if (data.face_based && data.F_material_diffuse.rows() == F.rows()) {
    // Flat faces: every corner gets its own vertex, so all buffers change together.
    upload_rows(vbo_V, per_corner(data.V, F));
    // Face normals that do not match F become zeros.
    Eigen::MatrixXd normals = data.F_normals.rows() == F.rows()
                                  ? Eigen::MatrixXd(sign * data.F_normals)
                                  : Eigen::MatrixXd::Zero(F.rows(), 3);
    upload_rows(vbo_V_normals, per_face(normals));
    upload_rows(vbo_V_ambient, per_face(data.F_material_ambient));
    upload_rows(vbo_V_diffuse, per_face(data.F_material_diffuse));
    upload_rows(vbo_V_specular, per_face(data.F_material_specular));
    RowMatrixXu indices(F.rows(), 3);
    // Vertices are already duplicated per corner, so the indices just count up; face 2 uses 6, 7,
    // 8.
    for (Eigen::Index i = 0; i < indices.size(); ++i) indices.data()[i] = static_cast<GLuint>(i);
    upload(GL_ELEMENT_ARRAY_BUFFER, vbo_F, indices.data(), sizeof(GLuint) * indices.size());
  } else {
    // The shared-vertex path uploads only the parts whose bits are set, keeping the other buffers
    // as they are.
    if (bits & ViewerData::DIRTY_POSITION) upload_rows(vbo_V, data.V.cast<float>());
    if (bits & ViewerData::DIRTY_NORMAL)
      upload_rows(vbo_V_normals, vertex_rows(sign * data.V_normals, nv));
    if (bits & ViewerData::DIRTY_AMBIENT)
      upload_rows(vbo_V_ambient, vertex_rows(data.V_material_ambient, nv));
    if (bits & ViewerData::DIRTY_DIFFUSE)
      upload_rows(vbo_V_diffuse, vertex_rows(data.V_material_diffuse, nv));
    if (bits & ViewerData::DIRTY_SPECULAR)
      upload_rows(vbo_V_specular, vertex_rows(data.V_material_specular, nv));
    if (bits & ViewerData::DIRTY_FACE) {
      // The cast to unsigned is lossless because usable checked that every index is at least 0.
      RowMatrixXu indices = F.cast<GLuint>();
      upload(GL_ELEMENT_ARRAY_BUFFER, vbo_F, indices.data(), sizeof(GLuint) * indices.size());
    }
  }
  glBindVertexArray(0);
}

// Each row holds start x, y, z, end x, y, z and an r, g, b colour; it becomes vertices 2i and 2i +
// 1, both with that colour.
void OpenGL_state::upload_lines(const ViewerData& data) {
  // The count is reset first, so data with fewer than 9 columns draws no lines, though the old
  // buffer contents stay.
  n_lines = 0;
  if (data.lines.cols() < 9) return;
  const Eigen::Index n = data.lines.rows();
  RowMatrixXf P(2 * n, 3), C(2 * n, 3);
  for (Eigen::Index i = 0; i < n; ++i) {
    P.row(2 * i) = data.lines.block(i, 0, 1, 3).cast<float>();
    P.row(2 * i + 1) = data.lines.block(i, 3, 1, 3).cast<float>();
    C.row(2 * i) = C.row(2 * i + 1) = data.lines.block(i, 6, 1, 3).cast<float>();
  }
  upload_rows(vbo_lines_V, P);
  upload_rows(vbo_lines_C, C);
  n_lines = static_cast<int>(n);
}

// Columns 0 to 2 are the position and 3 to 5 the colour; any further columns are ignored.
void OpenGL_state::upload_points(const ViewerData& data) {
  n_points = 0;
  if (data.points.cols() < 6) return;
  upload_rows(vbo_points_V, data.points.leftCols(3).cast<float>());
  upload_rows(vbo_points_C, data.points.middleCols(3, 3).cast<float>());
  n_points = static_cast<int>(data.points.rows());
}

// No program is bound here, so the matching program and its uniforms must already be in use.
void OpenGL_state::draw_mesh() {
  if (!initialized || n_faces == 0) return;
  glBindVertexArray(vao_mesh);
  // GL_UNSIGNED_INT matches the GLuint indices written to vbo_F, with 3 per face.
  glDrawElements(GL_TRIANGLES, 3 * n_faces, GL_UNSIGNED_INT, nullptr);
  glBindVertexArray(0);
}

void OpenGL_state::draw_overlay_lines() {
  if (!initialized || n_lines == 0) return;
  glBindVertexArray(vao_overlay_lines);
  // Each line was uploaded as 2 vertices, so the vertex count is 2 * n_lines.
  glDrawArrays(GL_LINES, 0, 2 * n_lines);
  glBindVertexArray(0);
}

void OpenGL_state::draw_overlay_points() {
  if (!initialized || n_points == 0) return;
  glBindVertexArray(vao_overlay_points);
  glDrawArrays(GL_POINTS, 0, n_points);
  glBindVertexArray(0);
}

}  // namespace viewer
}  // namespace igl
