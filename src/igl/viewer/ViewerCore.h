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
  /// The defaults listed with the members below; viewport (0, 0, 0, 0) and
  /// identity matrices until the first resize and draw.
  ViewerCore();

  /// V #V by 3. model_translation = minus the centre of V's bounding box and
  /// model_zoom = 2 / (its longest side), so the box spans [-1, 1] along its
  /// longest side. An empty V (or one without 3 columns) changes nothing; when
  /// all points coincide only the translation is set.
  void align_camera_center(const Eigen::MatrixXd& V);
  /// view: look-at from camera_eye to camera_center with camera_up.
  /// model: scaling by camera_zoom * model_zoom, then the trackball rotation,
  /// applied to points already moved by model_translation.
  /// proj: perspective (or orthographic) from camera_view_angle, camera_dnear,
  /// camera_dfar and the viewport's aspect ratio (1 for an empty viewport).
  void compute_matrices();
  /// glClearColor(background_color) and clear of colour and depth.
  void clear_framebuffers();
  /// Uploads the dirty buffers of data, sets the GL viewport to `viewport`,
  /// recomputes the matrices when update_matrices is true and draws the mesh,
  /// then its overlay lines and points.
  void draw(ViewerData& data, OpenGL_state& opengl, bool update_matrices = true);

  /// Turns the trackball to the nearest of the 24 axis-aligned orientations.
  void snap_to_canonical_quaternion();

  // Colours and sizes
  Eigen::Vector4f background_color;  ///< default (0.3, 0.3, 0.5, 1)
  Eigen::Vector3f line_color;  ///< wireframe colour, default black
  float point_size;  ///< pixels, default 30
  float line_width;  ///< default 1 (core profiles draw wider lines as 1)
  Eigen::Vector3f light_position;  ///< eye coordinates, default (0, 0.3, 0)
  float lighting_factor;  ///< 0: flat diffuse colour, 1 (default): fully lit

  // Camera
  Eigen::Quaternionf trackball_angle;  ///< default identity
  float camera_zoom;                   ///< default 1 (wheel)
  float model_zoom;                    ///< default 1 (align_camera_center)
  Eigen::Vector3f model_translation;   ///< default 0
  float camera_view_angle;  ///< degrees, default 45
  float camera_dnear;       ///< default 1
  float camera_dfar;        ///< default 100
  Eigen::Vector3f camera_eye;     ///< default (0, 0, 5)
  Eigen::Vector3f camera_center;  ///< default 0
  Eigen::Vector3f camera_up;      ///< default (0, 1, 0)

  // Display toggles
  bool show_faces;      ///< default true
  bool show_lines;      ///< wireframe, default true
  bool show_overlay;    ///< overlay lines and points, default true
  bool orthographic;    ///< default false
  bool invert_normals;  ///< default false

  /// Redraw continuously instead of waiting for events; default false.
  bool is_animating;

  /// (x, y, width, height) in framebuffer pixels, origin bottom left.
  Eigen::Vector4f viewport;
  Eigen::Matrix4f view;
  Eigen::Matrix4f model;
  Eigen::Matrix4f proj;
};

}  // namespace viewer
}  // namespace igl
