#pragma once
#include <Eigen/Core>
#include <Eigen/Geometry>

namespace igl {
namespace viewer {

class ViewerData;
class OpenGL_state;

/// The camera and the drawing settings shared by everything the viewer draws.
/// The matrices are computed on the CPU (compute_matrices), so they can be
/// tested without a window; only draw() and clear_framebuffers() touch OpenGL.
class ViewerCore {
 public:
  ViewerCore();

  /// model_zoom and model_translation such that the bounding box of V fills the
  /// view; an empty V changes nothing.
  void align_camera_center(const Eigen::MatrixXd& V);
  /// view, model and proj from the camera and the viewport's aspect ratio.
  void compute_matrices();
  /// glClearColor(background_color) and clear of colour and depth.
  void clear_framebuffers();
  /// Uploads the dirty buffers of data, sets the GL viewport to `viewport`,
  /// recomputes the matrices when update_matrices is true and draws the mesh,
  /// then its overlay lines and points.
  void draw(ViewerData& data, OpenGL_state& opengl, bool update_matrices = true);

  /// Turns the trackball to the nearest of the canonical views.
  void snap_to_canonical_quaternion();

  // Colours and sizes
  Eigen::Vector4f background_color;  ///< default (0.3, 0.3, 0.5, 1)
  Eigen::Vector3f line_color;
  float point_size;  ///< pixels, default 30
  float line_width;
  Eigen::Vector3f light_position;
  float lighting_factor;

  // Camera
  Eigen::Quaternionf trackball_angle;
  float camera_zoom;
  float model_zoom;
  Eigen::Vector3f model_translation;
  float camera_view_angle;  ///< degrees
  float camera_dnear;
  float camera_dfar;
  Eigen::Vector3f camera_eye;
  Eigen::Vector3f camera_center;
  Eigen::Vector3f camera_up;

  // Display toggles
  bool show_faces;
  bool show_lines;  ///< wireframe
  bool show_overlay;
  bool orthographic;
  bool invert_normals;

  bool is_animating;

  /// (x, y, width, height) in framebuffer pixels, origin bottom left.
  Eigen::Vector4f viewport;
  Eigen::Matrix4f view;
  Eigen::Matrix4f model;
  Eigen::Matrix4f proj;
};

}  // namespace viewer
}  // namespace igl
