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
  /// Creates the GL objects; needs a current OpenGL 3.2 core context.
  void init();
  /// Deletes the GL objects (safe to call twice, or without init).
  void free();
  /// Uploads the buffers whose bits are set in data.dirty, then clears those bits.
  void set_data(ViewerData& data, bool invert_normals);

  bool initialized;
  GLuint vao_mesh, vao_overlay_lines, vao_overlay_points;
  GLuint shader_mesh, shader_overlay_lines, shader_overlay_points;
  GLuint vbo_V, vbo_V_normals, vbo_V_ambient, vbo_V_diffuse, vbo_V_specular, vbo_F;
  GLuint vbo_lines_V, vbo_lines_C, vbo_points_V, vbo_points_C;
  int n_faces, n_lines, n_points;
};

}  // namespace viewer
}  // namespace igl
