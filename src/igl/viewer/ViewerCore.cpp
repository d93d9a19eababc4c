/*
 * Builds the camera matrices and draws one ViewerData through its OpenGL_state. compute_matrices
 * builds the view from camera_eye, center and up, then a perspective or orthographic projection
 * from the viewport aspect and view angle, then a model matrix from the zooms, the trackball
 * rotation and model_translation. draw uploads dirty data, sets the viewport and matrices, and
 * draws filled faces, wireframe, overlay lines and overlay points in that order.
 * align_camera_center and snap_to_canonical_quaternion only change camera state that the next
 * compute_matrices reads.
 */
#include "ViewerCore.h"

#include <GL/glew.h>

#include <cmath>

#include "OpenGL_state.h"
#include "ViewerData.h"

namespace igl {
namespace viewer {

namespace {

const float kPi = 3.14159265358979323846f;

// The rows are side, up and negated forward, translated by the eye. For eye (0,0,5), centre 0 and
// up y: f = (0,0,-1), s = (1,0,0), u = (0,1,0), and m(2,3) = f·eye = -5.
Eigen::Matrix4f look_at(const Eigen::Vector3f& eye, const Eigen::Vector3f& center,
                        const Eigen::Vector3f& up) {
  const Eigen::Vector3f f = (center - eye).normalized();
  const Eigen::Vector3f s = f.cross(up).normalized();
  const Eigen::Vector3f u = s.cross(f);
  Eigen::Matrix4f m = Eigen::Matrix4f::Identity();
  m.block<1, 3>(0, 0) = s.transpose();
  m.block<1, 3>(1, 0) = u.transpose();
  m.block<1, 3>(2, 0) = -f.transpose();
  m(0, 3) = -s.dot(eye);
  m(1, 3) = -u.dot(eye);
  m(2, 3) = f.dot(eye);
  return m;
}

// This is the glFrustum matrix; m(3,2) = -1 sets w to -z for the perspective divide.
Eigen::Matrix4f frustum(float l, float r, float b, float t, float n, float f) {
  Eigen::Matrix4f m = Eigen::Matrix4f::Zero();
  m(0, 0) = 2 * n / (r - l);
  m(1, 1) = 2 * n / (t - b);
  m(0, 2) = (r + l) / (r - l);
  m(1, 2) = (t + b) / (t - b);
  m(2, 2) = -(f + n) / (f - n);
  m(2, 3) = -2 * f * n / (f - n);
  m(3, 2) = -1;
  return m;
}

Eigen::Matrix4f ortho(float l, float r, float b, float t, float n, float f) {
  Eigen::Matrix4f m = Eigen::Matrix4f::Identity();
  m(0, 0) = 2 / (r - l);
  m(1, 1) = 2 / (t - b);
  m(2, 2) = -2 / (f - n);
  m(0, 3) = -(r + l) / (r - l);
  m(1, 3) = -(t + b) / (t - b);
  m(2, 3) = -(f + n) / (f - n);
  return m;
}

void set_matrix(GLuint program, const char* name, const Eigen::Matrix4f& m) {
  // Eigen stores matrices column-major, which matches GL_FALSE (no transpose). A name the program
  // lacks gives location -1, which GL ignores.
  glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, m.data());
}

void set_camera(GLuint program, const ViewerCore& core) {
  // The program is made current first because glUniform writes to the current program.
  glUseProgram(program);
  set_matrix(program, "model", core.model);
  set_matrix(program, "view", core.view);
  set_matrix(program, "proj", core.proj);
}

}  // namespace

ViewerCore::ViewerCore()
    : background_color(0.3f, 0.3f, 0.5f, 1.0f),
      line_color(0.0f, 0.0f, 0.0f),
      point_size(30.0f),
      line_width(1.0f),
      light_position(0.0f, 0.3f, 0.0f),
      lighting_factor(1.0f),
      trackball_angle(Eigen::Quaternionf::Identity()),
      camera_zoom(1.0f),
      model_zoom(1.0f),
      model_translation(Eigen::Vector3f::Zero()),
      camera_view_angle(45.0f),
      camera_dnear(1.0f),
      camera_dfar(100.0f),
      camera_eye(0.0f, 0.0f, 5.0f),
      camera_center(Eigen::Vector3f::Zero()),
      camera_up(0.0f, 1.0f, 0.0f),
      show_faces(true),
      show_lines(true),
      show_overlay(true),
      orthographic(false),
      invert_normals(false),
      is_animating(false),
      viewport(Eigen::Vector4f::Zero()),
      view(Eigen::Matrix4f::Identity()),
      model(Eigen::Matrix4f::Identity()),
      proj(Eigen::Matrix4f::Identity()) {}

void ViewerCore::align_camera_center(const Eigen::MatrixXd& V) {
  // Empty input, or input that is not three columns wide, leaves the camera unchanged.
  if (V.rows() == 0 || V.cols() != 3) return;
  const Eigen::RowVector3d lo = V.colwise().minCoeff();
  const Eigen::RowVector3d hi = V.colwise().maxCoeff();
  const Eigen::RowVector3d centre = 0.5 * (lo + hi);
  // Any NaN or infinite coordinate makes the centre non-finite, and the camera then stays as it
  // is.
  if (!centre.allFinite()) return;
  model_translation = -centre.transpose().cast<float>();
  const double extent = (hi - lo).maxCoeff();
  // The largest box side is scaled to 2 units: a box from 0 to 10 gives translation -5 and zoom
  // 0.2. A single point only recentres.
  if (extent > 0.0) model_zoom = static_cast<float>(2.0 / extent);
}

void ViewerCore::compute_matrices() {
  view = look_at(camera_eye, camera_center, camera_up);

  const float width = viewport(2);
  const float height = viewport(3);
  // Before the first resize the viewport is zero, so the aspect falls back to 1.
  const float aspect = (width > 0.0f && height > 0.0f) ? width / height : 1.0f;
  // This is half the view angle in radians: 45 degrees gives about 0.3927.
  const float half_angle = camera_view_angle / 360.0f * kPi;
  if (orthographic) {
    // The orthographic half-height covers what the perspective view shows at the eye distance:
    // 5·tan(22.5°) ≈ 2.07 by default.
    const float h = std::tan(half_angle) * (camera_eye - camera_center).norm();
    proj = ortho(-h * aspect, h * aspect, -h, h, camera_dnear, camera_dfar);
  } else {
    // The perspective half-height is measured at the near plane: tan(22.5°)·1 ≈ 0.414.
    const float h = std::tan(half_angle) * camera_dnear;
    proj = frustum(-h * aspect, h * aspect, -h, h, camera_dnear, camera_dfar);
  }

  model = Eigen::Matrix4f::Identity();
  model.topLeftCorner<3, 3>() =
      camera_zoom * model_zoom * trackball_angle.normalized().toRotationMatrix();
  // The translation column is (s·R)·t, so model maps x to s·R·(x + t), and model_translation is in
  // mesh coordinates.
  model.topRightCorner<3, 1>() = model.topLeftCorner<3, 3>() * model_translation;
}

void ViewerCore::clear_framebuffers() {
  glClearColor(background_color(0), background_color(1), background_color(2),
               background_color(3));
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void ViewerCore::draw(ViewerData& data, OpenGL_state& opengl, bool update_matrices) {
  // This initialises the GPU state lazily when draw runs before opengl.init.
  if (!opengl.initialized) opengl.init();
  opengl.set_data(data, invert_normals);
  glViewport(static_cast<GLint>(viewport(0)), static_cast<GLint>(viewport(1)),
             static_cast<GLsizei>(viewport(2)), static_cast<GLsizei>(viewport(3)));
  // Passing false keeps matrices that the caller set itself.
  if (update_matrices) compute_matrices();

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);

  if (opengl.shader_mesh && (show_faces || show_lines)) {
    set_camera(opengl.shader_mesh, *this);
    const GLuint program = opengl.shader_mesh;
    glUniform3fv(glGetUniformLocation(program, "light_position_eye"), 1, light_position.data());
    glUniform1f(glGetUniformLocation(program, "lighting_factor"), lighting_factor);
    const GLint fixed_color = glGetUniformLocation(program, "fixed_color");
    if (show_faces) {
      // Pushed back a little so that wireframe and overlays on the surface win.
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(1.0f, 1.0f);
      // Both passes draw the same buffers; only fixed_color differs, all zero for the faces and
      // line_color with alpha 1 for the wireframe.
      glUniform4f(fixed_color, 0.0f, 0.0f, 0.0f, 0.0f);
      opengl.draw_mesh();
      glDisable(GL_POLYGON_OFFSET_FILL);
    }
    if (show_lines) {
      // Line mode redraws the same triangles as outlines and is reset to fill afterwards.
      glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
      glUniform4f(fixed_color, line_color(0), line_color(1), line_color(2), 1.0f);
      opengl.draw_mesh();
      glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
  }

  if (show_overlay) {
    if (opengl.shader_overlay_lines) {
      set_camera(opengl.shader_overlay_lines, *this);
      opengl.draw_overlay_lines();
    }
    if (opengl.shader_overlay_points) {
      set_camera(opengl.shader_overlay_points, *this);
      glUniform1f(glGetUniformLocation(opengl.shader_overlay_points, "point_size"), point_size);
      glUniform1f(glGetUniformLocation(opengl.shader_overlay_points, "viewport_height"),
                  viewport(3));
      // This lets the shader set gl_PointSize for this pass only.
      glEnable(GL_PROGRAM_POINT_SIZE);
      opengl.draw_overlay_points();
      glDisable(GL_PROGRAM_POINT_SIZE);
    }
  }
  // No program is left bound after the frame.
  glUseProgram(0);
}

void ViewerCore::snap_to_canonical_quaternion() {
  // The 24 rotations that map the coordinate axes onto coordinate axes are the
  // unit quaternions whose components are all 0 or +-1 with 1, 2 or 4 of them
  // non-zero, normalised (q and -q give the same rotation).
  const Eigen::Quaternionf q = trackball_angle.normalized();
  Eigen::Quaternionf best = q;
  float best_dot = -1.0f;
  // The loop enumerates all 3^4 choices of -1, 0 or 1 per component. Code 5 gives (1,0,-1,-1),
  // which has three non-zero components and is skipped.
  for (int code = 0; code < 81; ++code) {
    Eigen::Vector4f c;
    int rest = code, nonzero = 0;
    for (int i = 0; i < 4; ++i) {
      c(i) = static_cast<float>(rest % 3 - 1);
      rest /= 3;
      if (c(i) != 0.0f) ++nonzero;
    }
    // An all-zero vector cannot be normalised, and three non-zero components give no axis-aligned
    // rotation.
    if (nonzero == 0 || nonzero == 3) continue;
    c.normalize();
    // Eigen's four-scalar constructor takes w first, so c(0) is w.
    const Eigen::Quaternionf candidate(c(0), c(1), c(2), c(3));
    // The absolute dot product is used because q and -q are the same rotation; the largest value
    // is the closest rotation.
    const float d = std::abs(candidate.dot(q));
    // best_dot starts at -1, so the first candidate is always taken; with the strict comparison,
    // the earliest of equal candidates wins.
    if (d > best_dot) {
      best_dot = d;
      best = candidate;
    }
  }
  trackball_angle = best;
}

}  // namespace viewer
}  // namespace igl
