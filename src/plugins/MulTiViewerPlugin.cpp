/*
 * Splits one viewer window into two sub-views drawn with the viewer's single core. post_resize
 * gives each sub-view a viewport. post_draw draws each in turn and records the matrices it used.
 * view_at and pick_vertex use those recorded matrices to map a mouse position to a sub-view and a
 * vertex, so picking reflects the last draw. The core's viewport, zoom and translation are
 * borrowed for each sub-view and restored after drawing.
 */
#include "MulTiViewerPlugin.h"

#include <igl/unproject_onto_mesh.h>
#include <igl/viewer/Viewer.h>
#include <igl/viewer/ViewerMenu.h>

#include <GLFW/glfw3.h>

MulTiViewerPlugin::MulTiViewerPlugin() : show_menu(false), split_ratio(0.5f) {}

MulTiViewerPlugin::~MulTiViewerPlugin() {}

void MulTiViewerPlugin::set_split_ratio(float r) {
  split_ratio = r;
  // A ratio of zero or below leaves the sub-view list as it is.
  if (r <= 0) return;
  subviews.resize(2);
}

void MulTiViewerPlugin::init(igl::viewer::Viewer* _viewer) {
  ViewerPlugin::init(_viewer);
  if (viewer->window != nullptr) glfwSetWindowTitle(viewer->window, "multi-viewer");
  for (subView& sv : subviews) sv.opengl.init();
  if (viewer->ngui != nullptr) viewer->ngui->setVisible(show_menu);
  for (subView& sv : subviews) {
    if (sv.data.V.rows() == 0) continue;
    sv.data.set_colors(Eigen::MatrixXd::Constant(sv.data.V.rows(), 3, 0.5));
  }
}

void MulTiViewerPlugin::post_resize(int w, int h) {
  if (subviews.empty()) return;
  // The product is truncated: w = 1001 and ratio 0.5 give a = 500, so sub-view 1 gets 501 pixels.
  const int a = static_cast<int>(static_cast<float>(w) * split_ratio);
  // This indexes two sub-views, which is safe because a non-empty list always holds exactly two.
  subviews[0].viewport << 0.0f, 0.0f, static_cast<float>(a), static_cast<float>(h);
  subviews[1].viewport << static_cast<float>(a), 0.0f, static_cast<float>(w - a),
      static_cast<float>(h);
}

bool MulTiViewerPlugin::post_draw() {
  igl::viewer::ViewerCore& core = viewer->core;
  const float kept_zoom = core.model_zoom;
  const Eigen::Vector3f kept_translation = core.model_translation;
  const Eigen::Vector4f kept_viewport = core.viewport;
  for (subView& sv : subviews) {
    core.viewport = sv.viewport;
    // align_camera_center changes the model zoom and translation to fit this mesh, which is why
    // they are saved above and restored below.
    core.align_camera_center(sv.data.V);
    core.draw(sv.data, sv.opengl, true);
    // The matrices are kept per sub-view because the next pass overwrites the core's. pick_vertex
    // needs the ones this view was drawn with.
    sv.model = core.model;
    sv.proj = core.proj;
    sv.view = core.view;
  }
  core.viewport = kept_viewport;
  core.model_translation = kept_translation;
  core.model_zoom = kept_zoom;
  return true;
}

bool MulTiViewerPlugin::key_down(int key, int /*modifiers*/) {
  if (key != 'W' && key != 'w') return false;
  show_menu = !show_menu;
  if (viewer != nullptr && viewer->ngui != nullptr) viewer->ngui->setVisible(show_menu);
  return true;
}

void MulTiViewerPlugin::mark_points_dirty(int i) {
  subviews[i].data.dirty |= igl::viewer::ViewerData::DIRTY_OVERLAY_POINTS;
}

int MulTiViewerPlugin::view_at(int x, int y) const {
  if (viewer == nullptr) return -1;
  // Flips y to bottom-up using the window height held in the core's viewport, because sub-view
  // viewports start at the bottom left.
  const int yy = static_cast<int>(viewer->core.viewport(3) - static_cast<float>(y));
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(yy);
  for (size_t i = 0; i < subviews.size(); ++i) {
    const Eigen::Vector4f& vp = subviews[i].viewport;
    // With strict comparisons, the shared border x = a belongs to neither view.
    if (fx > vp(0) && fx < vp(0) + vp(2) && fy > vp(1) && fy < vp(1) + vp(3))
      return static_cast<int>(i);
  }
  return -1;
}

bool MulTiViewerPlugin::pick_vertex(int view, int x, int y, int& vid, int& fid) const {
  if (view < 0 || view >= static_cast<int>(subviews.size())) return false;
  const subView& sv = subviews[view];
  // y is flipped with the sub-view's own height. Both sub-views span the full window height from
  // 0, so this matches the window flip.
  const Eigen::Vector2f pos(static_cast<float>(x), sv.viewport(3) - static_cast<float>(y));
  Eigen::Vector3f bc;
  int hit = -1;
  if (!igl::unproject_onto_mesh(pos, sv.view * sv.model, sv.proj, sv.viewport, sv.data.V,
                                sv.data.F, hit, bc))
    return false;
  // The face index is checked before it is used to index F.
  if (hit < 0 || hit >= sv.data.F.rows()) return false;
  fid = hit;
  // This takes the nearest corner: weights (0.2, 0.7, 0.1) pick corner 1.
  const int k = max_of_three(bc(0), bc(1), bc(2)).first;
  vid = sv.data.F(fid, k);
  return vid >= 0 && vid < sv.data.V.rows();
}

std::pair<int, float> max_of_three(float a, float b, float c) {
  // Example: (3, 3, 1) gives (1, 3), because 3 > 3 is false.
  if (a > b) return a > c ? std::make_pair(0, a) : std::make_pair(2, c);
  return b > c ? std::make_pair(1, b) : std::make_pair(2, c);
}
