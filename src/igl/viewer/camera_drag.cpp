/*
 * Turns mouse drags and wheel steps into new ViewerCore camera values without altering the core
 * passed in. trackball maps the press and current points onto a virtual ball; drag_translation
 * unprojects both at one depth, which the caller takes once with translation_drag_depth at the
 * press and passes, with the press translation, on every move.
 */
#include "camera_drag.h"

#include <Eigen/LU>
#include <algorithm>
#include <cmath>

#include "ViewerCore.h"

namespace igl {
namespace viewer {

namespace {

// A window point (x right, y up from the viewport's corner) on the virtual
// ball: a sphere in the middle, a hyperbolic sheet outside it.
Eigen::Vector3f on_ball(float w, float h, float x, float y_up) {
  // With an 800 by 600 viewport r = 300: the centre (400, 300) maps to (0, 0, 1), and (700, 300)
  // has d2 = 1, so pz = 0.5 before normalising.
  const float r = 0.5f * std::min(w, h);
  const float px = (x - 0.5f * w) / r;
  const float py = (y_up - 0.5f * h) / r;
  const float d2 = px * px + py * py;
  // Both pieces give about 0.707 at d2 = 0.5, so the surface has no step at the edge.
  const float pz = d2 <= 0.5f ? std::sqrt(1.0f - d2) : 0.5f / std::sqrt(d2);
  return Eigen::Vector3f(px, py, pz).normalized();
}

Eigen::Vector3f to_window(const Eigen::Matrix4f& pm, const Eigen::Vector4f& viewport,
                          const Eigen::Vector3f& p) {
  Eigen::Vector4f c = pm * p.homogeneous();
  c /= c.w();
  return Eigen::Vector3f(viewport(0) + viewport(2) * (c.x() + 1.0f) * 0.5f,
                         viewport(1) + viewport(3) * (c.y() + 1.0f) * 0.5f,
                         (c.z() + 1.0f) * 0.5f);
}

Eigen::Vector3f from_window(const Eigen::Matrix4f& inverse, const Eigen::Vector4f& viewport,
                            const Eigen::Vector3f& win) {
  const Eigen::Vector4f ndc((win.x() - viewport(0)) / viewport(2) * 2.0f - 1.0f,
                            (win.y() - viewport(1)) / viewport(3) * 2.0f - 1.0f,
                            win.z() * 2.0f - 1.0f, 1.0f);
  const Eigen::Vector4f p = inverse * ndc;
  return p.head<3>() / p.w();
}

}  // namespace

Eigen::Quaternionf trackball(float w, float h, const Eigen::Quaternionf& down_rotation,
                             int down_x, int down_y, int x, int y) {
  // No area or no motion returns the press rotation unchanged.
  if (!(w > 0.0f) || !(h > 0.0f) || (down_x == x && down_y == y)) return down_rotation;
  const Eigen::Vector3f a = on_ball(w, h, static_cast<float>(down_x), h - down_y);
  const Eigen::Vector3f b = on_ball(w, h, static_cast<float>(x), h - y);
  const Eigen::Vector3f axis = a.cross(b);
  if (!(axis.norm() > 0.0f)) return down_rotation;
  // The angle between the two ball points is doubled: points 30 degrees apart turn the model 60
  // degrees.
  const float angle = 2.0f * std::atan2(axis.norm(), a.dot(b));
  const Eigen::Quaternionf turn(Eigen::AngleAxisf(angle, axis.normalized()));
  return (turn * down_rotation).normalized();
}

float translation_drag_depth(const ViewerCore& core) {
  ViewerCore c = core;
  c.compute_matrices();
  // Depth of the point at -model_translation, which after align_camera_center is the bounding-box
  // centre.
  return to_window(c.proj * c.view * c.model, c.viewport, -c.model_translation).z();
}

Eigen::Vector3f drag_translation(const ViewerCore& core, const Eigen::Vector3f& down_translation,
                                 float depth, int down_x, int down_y, int x, int y) {
  if (!(core.viewport(2) > 0.0f) || !(core.viewport(3) > 0.0f)) return down_translation;
  ViewerCore c = core;
  c.model_translation = down_translation;
  c.compute_matrices();
  const Eigen::Matrix4f inverse = (c.proj * c.view * c.model).inverse();
  const float height = c.viewport(3);
  const Eigen::Vector3f from = from_window(
      inverse, c.viewport,
      Eigen::Vector3f(static_cast<float>(down_x), height - static_cast<float>(down_y), depth));
  const Eigen::Vector3f to = from_window(
      inverse, c.viewport,
      Eigen::Vector3f(static_cast<float>(x), height - static_cast<float>(y), depth));
  // Both points share one depth, so to - from is the cursor's motion at that depth; a non-finite
  // result keeps the press translation.
  const Eigen::Vector3f moved = down_translation + (to - from);
  return moved.allFinite() ? moved : down_translation;
}

float scroll_zoom(float camera_zoom, float delta) {
  // Each wheel step multiplies by 1.1: delta 2 turns 1 into 1.21, delta -1 into about 0.909; the
  // floor is 0.01, and an overflow keeps the old zoom.
  const float zoom = camera_zoom * std::pow(1.1f, delta);
  return std::isfinite(zoom) ? std::max(zoom, 0.01f) : camera_zoom;
}

}  // namespace viewer
}  // namespace igl
