#pragma once
// A viewer plugin that splits the window into side-by-side sub-views, each with
// its own mesh, drawn through the viewer's single camera core.

#include <igl/viewer/OpenGL_state.h>
#include <igl/viewer/ViewerData.h>
#include <igl/viewer/ViewerPlugin.h>

#include <Eigen/Core>

#include <utility>
#include <vector>

/// Two views in one window: sub-view 0 on the left, sub-view 1 on the right.
/// Window coordinates given to view_at and pick_vertex are framebuffer pixels
/// from the top-left corner (as the viewer's current_mouse_x/y); viewports are
/// (x, y, width, height) from the bottom-left corner.
class MulTiViewerPlugin : public igl::viewer::ViewerPlugin {
 public:
  /// One sub-view: its mesh and overlays, its GPU state, its place in the
  /// window and the camera matrices with which it was last drawn.
  struct subView {
    igl::viewer::ViewerData data;      ///< mesh V (#V by 3), F (#F by 3), points (#P by 6)
    igl::viewer::OpenGL_state opengl;  ///< GPU buffers; initialised by init()
    Eigen::Vector4f viewport = Eigen::Vector4f::Zero();  ///< set by post_resize
    Eigen::Matrix4f view = Eigen::Matrix4f::Identity();   ///< set by post_draw
    Eigen::Matrix4f model = Eigen::Matrix4f::Identity();  ///< set by post_draw
    Eigen::Matrix4f proj = Eigen::Matrix4f::Identity();   ///< set by post_draw
  };

  MulTiViewerPlugin();
  ~MulTiViewerPlugin() override;

  /// Stores r; unless r <= 0 the plugin gets exactly two sub-views (those
  /// already there are kept). No range check: the system only sets 0.5.
  void set_split_ratio(float r);

  /// Stores the viewer, titles the window "multi-viewer", initialises each
  /// sub-view's GPU state, shows or hides the menu window as show_menu says
  /// and colours every sub-view's mesh a uniform grey. Needs the GL context.
  void init(igl::viewer::Viewer* _viewer) override;
  /// Splits a w by h window at split_ratio: sub-view 0 gets (0, 0, a, h),
  /// sub-view 1 gets (a, 0, w - a, h), a = (int)(w * split_ratio).
  /// Does nothing without sub-views.
  void post_resize(int w, int h) override;
  /// Draws every sub-view into its viewport, the camera fitted to its mesh,
  /// and keeps the matrices it was drawn with; the core's viewport, model zoom
  /// and model translation are restored afterwards. Always true.
  bool post_draw() override;
  /// W (or w) shows or hides the menu window and returns true; any other key
  /// returns false.
  bool key_down(int key, int modifiers) override;

  /// Flags sub-view i's overlay points for upload at its next draw.
  void mark_points_dirty(int i);
  /// Index of the sub-view strictly inside whose viewport the window point
  /// (x, y) lies; -1 on an edge, outside the window, or without sub-views.
  int view_at(int x, int y) const;
  /// Vertex of sub-view `view`'s mesh under the window point (x, y): the
  /// corner of the hit face with the largest barycentric weight.
  /// @param[out] vid  the vertex (written only when a face is hit)
  /// @param[out] fid  the hit face
  /// @return false when nothing is hit, the view does not exist, or the
  ///         vertex lies outside the mesh
  bool pick_vertex(int view, int x, int y, int& vid, int& fid) const;

  bool show_menu;     ///< whether the viewer's menu window is shown
  float split_ratio;  ///< share of the window width that sub-view 0 gets
  std::vector<subView> subviews;  ///< empty or exactly two
};

/// Index (0, 1 or 2) and value of the largest of a, b, c. Comparisons are
/// strict, so a tie goes to the later index; a NaN never wins a comparison.
std::pair<int, float> max_of_three(float a, float b, float c);
