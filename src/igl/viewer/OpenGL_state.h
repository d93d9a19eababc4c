#pragma once
#include <GL/glew.h>
#include <cstdint>

namespace igl {
namespace viewer {

class ViewerData;

/// GPU side of one ViewerData: vertex arrays, buffers and the shaders for the
/// lit mesh, the overlay lines and the overlay points ("#version 150").
class OpenGL_state {
 public:
  OpenGL_state();
  /// Creates the GL objects; needs a current OpenGL 3.2 core context. A shader
  /// that does not compile is reported in one line on standard error and its
  /// part is then not drawn.
  void init();
  /// Deletes the GL objects (safe to call twice, or without init).
  void free();
  /// Uploads the buffers whose bits are set in data.dirty, then clears those bits.
  /// The normals are uploaded negated when invert_normals is set (and again
  /// whenever that setting differs from the last upload). Does nothing before init.
  void set_data(ViewerData& data, bool invert_normals);

  /// Draw calls on the uploaded buffers. The caller (ViewerCore::draw) has made
  /// the matching program current and set its uniforms; nothing is drawn
  /// before init or for an empty buffer.
  void draw_mesh();
  void draw_overlay_lines();
  void draw_overlay_points();

  bool initialized;
  GLuint vao_mesh, vao_overlay_lines, vao_overlay_points;
  GLuint shader_mesh, shader_overlay_lines, shader_overlay_points;
  GLuint vbo_V, vbo_V_normals, vbo_V_ambient, vbo_V_diffuse, vbo_V_specular, vbo_F;
  GLuint vbo_lines_V, vbo_lines_C, vbo_points_V, vbo_points_C;
  int n_faces, n_lines, n_points;

 private:
  void upload_mesh(ViewerData& data, bool invert_normals, std::uint32_t bits);
  void upload_lines(const ViewerData& data);
  void upload_points(const ViewerData& data);

  bool normals_inverted_;  // the invert_normals of the last normal upload
};

}  // namespace viewer
}  // namespace igl
