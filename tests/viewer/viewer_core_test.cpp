// The camera computed on the CPU: matrices, fitting, snapping and the mouse
// camera moves, against values worked out by hand.

#include <igl/viewer/ViewerCore.h>
#include <igl/viewer/camera_drag.h>

#include <gtest/gtest.h>

#include <cmath>

using igl::viewer::ViewerCore;

namespace {

const double kTan = std::tan(M_PI / 8.0);  // half of the default 45 degree view angle

Eigen::Vector2f to_window(const ViewerCore& c, const Eigen::Vector3f& p) {
  Eigen::Vector4f q = c.proj * c.view * c.model * p.homogeneous();
  q /= q.w();
  return Eigen::Vector2f(c.viewport(0) + c.viewport(2) * (q.x() + 1) / 2,
                         c.viewport(1) + c.viewport(3) * (q.y() + 1) / 2);
}

TEST(ViewerCore, Defaults) {
  ViewerCore c;
  EXPECT_TRUE(c.background_color.isApprox(Eigen::Vector4f(0.3f, 0.3f, 0.5f, 1.0f)));
  EXPECT_FLOAT_EQ(c.point_size, 30.0f);
  EXPECT_FLOAT_EQ(c.camera_zoom, 1.0f);
  EXPECT_FLOAT_EQ(c.model_zoom, 1.0f);
  EXPECT_TRUE(c.model_translation.isZero());
  EXPECT_FALSE(c.is_animating);
  EXPECT_FALSE(c.orthographic);
}

TEST(ViewerCore, MatricesAgainstHandComputedValues) {
  ViewerCore c;
  c.viewport << 0, 0, 200, 100;  // aspect 2
  c.camera_zoom = 1.5f;
  c.model_zoom = 2.0f;           // scale 3
  c.trackball_angle = Eigen::Quaternionf(Eigen::AngleAxisf(float(M_PI / 2), Eigen::Vector3f::UnitZ()));
  c.model_translation << 1, 2, 3;
  c.compute_matrices();

  Eigen::Matrix4f view = Eigen::Matrix4f::Identity();
  view(2, 3) = -5;  // eye at (0, 0, 5) looking at the origin
  EXPECT_TRUE(c.view.isApprox(view, 1e-6f)) << c.view;

  // Scale 3, a quarter turn about z, then the translation (1, 2, 3):
  // model * p = 3 R (p + t), R (x, y, z) = (-y, x, z).
  Eigen::Matrix4f model;
  model << 0, -3, 0, -6,  //
      3, 0, 0, 3,         //
      0, 0, 3, 9,         //
      0, 0, 0, 1;
  EXPECT_TRUE(c.model.isApprox(model, 1e-6f)) << c.model;

  // Frustum with near 1, far 100, half height tan(22.5 deg), half width twice that.
  Eigen::Matrix4f proj = Eigen::Matrix4f::Zero();
  proj(0, 0) = float(1.0 / (2.0 * kTan));
  proj(1, 1) = float(1.0 / kTan);
  proj(2, 2) = float(-101.0 / 99.0);
  proj(2, 3) = float(-200.0 / 99.0);
  proj(3, 2) = -1;
  EXPECT_TRUE(c.proj.isApprox(proj, 1e-6f)) << c.proj;

  // The point that the translation moves to the origin lands in the middle.
  EXPECT_TRUE(to_window(c, Eigen::Vector3f(-1, -2, -3)).isApprox(Eigen::Vector2f(100, 50), 1e-5f));

  // Orthographic: the box seen at the eye's distance 5, the same aspect.
  c.orthographic = true;
  c.compute_matrices();
  const double h = kTan * 5.0;
  Eigen::Matrix4f ortho = Eigen::Matrix4f::Identity();
  ortho(0, 0) = float(1.0 / (2.0 * h));
  ortho(1, 1) = float(1.0 / h);
  ortho(2, 2) = float(-2.0 / 99.0);
  ortho(2, 3) = float(-101.0 / 99.0);
  EXPECT_TRUE(c.proj.isApprox(ortho, 1e-6f)) << c.proj;

  // An empty viewport falls back to aspect 1 instead of dividing by zero.
  c.viewport.setZero();
  c.compute_matrices();
  EXPECT_TRUE(c.proj.allFinite());
  EXPECT_FLOAT_EQ(c.proj(0, 0), c.proj(1, 1));
}

TEST(ViewerCore, AlignCameraCenterFitsTheBoundingBox) {
  ViewerCore c;
  Eigen::MatrixXd V(3, 3);
  V << -1, 0, 2,  //
      3, 1, 2,    //
      0, 0.5, 2;
  c.align_camera_center(V);
  EXPECT_TRUE(c.model_translation.isApprox(Eigen::Vector3f(-1, -0.5f, -2)));
  EXPECT_FLOAT_EQ(c.model_zoom, 0.5f);  // longest side 4 becomes 2

  // An empty V changes nothing; coinciding points only move the centre.
  c.align_camera_center(Eigen::MatrixXd(0, 3));
  EXPECT_TRUE(c.model_translation.isApprox(Eigen::Vector3f(-1, -0.5f, -2)));
  EXPECT_FLOAT_EQ(c.model_zoom, 0.5f);
  c.align_camera_center(Eigen::RowVector3d(7, 8, 9));
  EXPECT_TRUE(c.model_translation.isApprox(Eigen::Vector3f(-7, -8, -9)));
  EXPECT_FLOAT_EQ(c.model_zoom, 0.5f);
}

TEST(ViewerCore, SnapsToTheNearestAxisAlignedOrientation) {
  ViewerCore c;
  c.trackball_angle = Eigen::Quaternionf(Eigen::AngleAxisf(1.3f, Eigen::Vector3f::UnitX()));
  c.snap_to_canonical_quaternion();
  const Eigen::Quaternionf quarter(Eigen::AngleAxisf(float(M_PI / 2), Eigen::Vector3f::UnitX()));
  EXPECT_NEAR(std::abs(c.trackball_angle.dot(quarter)), 1.0f, 1e-6f);

  c.trackball_angle = Eigen::Quaternionf(Eigen::AngleAxisf(0.3f, Eigen::Vector3f(1, 1, 1).normalized()));
  c.snap_to_canonical_quaternion();
  EXPECT_NEAR(std::abs(c.trackball_angle.w()), 1.0f, 1e-6f);
}

TEST(CameraDrag, TrackballTurnsTheModelWithTheCursor) {
  const Eigen::Quaternionf start = Eigen::Quaternionf::Identity();
  // From the middle to the right: a turn about +y that brings the front (+z) right.
  const Eigen::Quaternionf q = igl::viewer::trackball(200, 200, start, 100, 100, 150, 100);
  const Eigen::Vector3f front = q * Eigen::Vector3f::UnitZ();
  EXPECT_GT(front.x(), 0.1f);
  EXPECT_NEAR(front.y(), 0.0f, 1e-6f);
  // Upward on the screen (smaller y from the top): the front goes up.
  const Eigen::Vector3f up_front =
      igl::viewer::trackball(200, 200, start, 100, 100, 100, 50) * Eigen::Vector3f::UnitZ();
  EXPECT_GT(up_front.y(), 0.1f);
  // No move or no viewport: no turn.
  EXPECT_TRUE(igl::viewer::trackball(200, 200, q, 10, 10, 10, 10).isApprox(q));
  EXPECT_TRUE(igl::viewer::trackball(0, 0, q, 10, 10, 50, 10).isApprox(q));
}

TEST(CameraDrag, TranslationKeepsThePointUnderTheCursor) {
  ViewerCore c;
  c.viewport << 0, 0, 400, 300;
  c.model_zoom = 0.25f;
  c.model_translation << 1, -2, 0.5f;
  c.trackball_angle = Eigen::Quaternionf(Eigen::AngleAxisf(0.4f, Eigen::Vector3f(1, 2, 0).normalized()));
  const float depth = igl::viewer::translation_drag_depth(c);

  // The model point under the cursor at the press (top-left pixel coordinates).
  c.compute_matrices();
  const Eigen::Matrix4f inverse = (c.proj * c.view * c.model).inverse();
  const Eigen::Vector4f ndc((120.0f / 400) * 2 - 1, ((300.0f - 80) / 300) * 2 - 1, depth * 2 - 1, 1);
  Eigen::Vector4f grabbed = inverse * ndc;
  grabbed /= grabbed.w();

  c.model_translation = igl::viewer::drag_translation(c, c.model_translation, depth, 120, 80, 170, 60);
  c.compute_matrices();
  EXPECT_TRUE(to_window(c, grabbed.head<3>()).isApprox(Eigen::Vector2f(170, 300 - 60), 1e-3f));
}

TEST(CameraDrag, WheelZoomsInTenPercentPerStep) {
  EXPECT_FLOAT_EQ(igl::viewer::scroll_zoom(1.0f, 1.0f), 1.1f);
  EXPECT_FLOAT_EQ(igl::viewer::scroll_zoom(1.1f, -1.0f), 1.0f);
  EXPECT_FLOAT_EQ(igl::viewer::scroll_zoom(1.0f, -500.0f), 0.01f);
}

}  // namespace
