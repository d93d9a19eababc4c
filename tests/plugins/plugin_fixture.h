#pragma once
// Shared set-up of the plugin tests: a viewer that is never launched, a
// picking plugin with two small meshes, and camera matrices computed on the CPU
// the way the plugin's post_draw computes them, so that picking works without
// an OpenGL context.

#include <corres_pick_plugin.h>
#include <igl/viewer/Viewer.h>

#include <gtest/gtest.h>

#include <Eigen/Core>

#include <string>

/// An n by n grid of vertices over [-s, s]^2 in the plane z, two triangles per
/// cell, counter-clockwise seen from +z (the default camera's side).
inline void make_grid(int n, double s, double z, Eigen::MatrixXd& V, Eigen::MatrixXi& F) {
  V.resize(n * n, 3);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      V.row(j * n + i) << -s + 2 * s * i / (n - 1), -s + 2 * s * j / (n - 1), z;
  F.resize(2 * (n - 1) * (n - 1), 3);
  int f = 0;
  for (int j = 0; j + 1 < n; ++j)
    for (int i = 0; i + 1 < n; ++i) {
      const int a = j * n + i, b = a + 1, c = a + n, d = c + 1;
      F.row(f++) << a, b, d;
      F.row(f++) << a, d, c;
    }
}

/// A unique path for a temporary file of the running test.
inline std::string temp_path(const std::string& suffix) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  return ::testing::TempDir() + name + "_" + suffix;
}

class PickFixture : public ::testing::Test {
 protected:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 800;

  void SetUp() override {
    make_grid(5, 1.0, 0.0, V0, F0);   // 25 source vertices
    make_grid(4, 2.0, 0.5, V1, F1);   // 16 target vertices
    plugin.subviews[0].data.set_mesh(V0, F0);
    plugin.subviews[1].data.set_mesh(V1, F1);
    plugin.viewer = &viewer;
    viewer.plugins.push_back(&plugin);
    viewer.resize(kWidth, kHeight);
    fit_cameras();
  }

  /// What post_draw does to the matrices, without drawing.
  void fit_cameras() {
    igl::viewer::ViewerCore& core = viewer.core;
    const Eigen::Vector4f kept_viewport = core.viewport;
    const Eigen::Vector3f kept_translation = core.model_translation;
    const float kept_zoom = core.model_zoom;
    for (MulTiViewerPlugin::subView& sv : plugin.subviews) {
      core.viewport = sv.viewport;
      core.align_camera_center(sv.data.V);
      core.compute_matrices();
      sv.view = core.view;
      sv.model = core.model;
      sv.proj = core.proj;
    }
    core.viewport = kept_viewport;
    core.model_translation = kept_translation;
    core.model_zoom = kept_zoom;
  }

  /// Window point (top-left origin) of the given position in a view, rounded.
  Eigen::Vector2i window_point(int view, const Eigen::Vector3d& p) const {
    const MulTiViewerPlugin::subView& sv = plugin.subviews[view];
    const Eigen::Vector4f clip =
        sv.proj * sv.view * sv.model * Eigen::Vector4f(float(p(0)), float(p(1)), float(p(2)), 1.f);
    const float nx = clip(0) / clip(3), ny = clip(1) / clip(3);
    const float wx = sv.viewport(0) + (nx + 1) / 2 * sv.viewport(2);
    const float wy = sv.viewport(1) + (ny + 1) / 2 * sv.viewport(3);
    return Eigen::Vector2i(int(std::lround(wx)), int(std::lround(kHeight - wy)));
  }

  /// Puts the mouse on vertex vid of a view (moved a little toward the mesh's
  /// centre, so that a vertex on the border is still hit).
  void mouse_on(int view, int vid) {
    const Eigen::MatrixXd& V = plugin.subviews[view].data.V;
    const Eigen::Vector3d centre = V.colwise().mean();
    const Eigen::Vector3d p = V.row(vid).transpose() * 0.97 + centre * 0.03;
    const Eigen::Vector2i w = window_point(view, p);
    viewer.current_mouse_x = w(0);
    viewer.current_mouse_y = w(1);
  }

  /// Sends a key straight to the plugin (as the viewer does after the callback).
  bool key(int code) { return plugin.key_down(code, 0); }

  /// The key press with the mouse on a vertex of a view.
  bool key_on(int code, int view, int vid) {
    mouse_on(view, vid);
    return key(code);
  }

  const Eigen::MatrixXd& points(int view) const { return plugin.subviews[view].data.points; }

  /// Row r of a view's points as (x y z r g b).
  Eigen::RowVectorXd point_row(int view, int vid, double r, double g, double b) const {
    Eigen::RowVectorXd row(6);
    const Eigen::MatrixXd& V = plugin.subviews[view].data.V;
    row << V(vid, 0), V(vid, 1), V(vid, 2), r, g, b;
    return row;
  }

  igl::viewer::Viewer viewer;
  corres_pick_plugin plugin;
  Eigen::MatrixXd V0, V1;
  Eigen::MatrixXi F0, F1;
};

/// Colours of the overlay points.
inline Eigen::RowVector3d red() { return Eigen::RowVector3d(1, 0, 0); }
inline Eigen::RowVector3d yellow() { return Eigen::RowVector3d(1, 1, 0); }
inline Eigen::RowVector3d blue() { return Eigen::RowVector3d(0, 0, 1); }
