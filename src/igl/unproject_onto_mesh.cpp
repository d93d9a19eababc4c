/*
 * Picks the face under a screen point: proj * model is inverted once, the pixel is unprojected at
 * depth 0 and depth 1 to get a ray in the mesh's space, and every face is tested against that ray,
 * keeping the smallest t. The ray starts at the near point and dir spans to the far point, so t is
 * 0 at the near plane and 1 at the far plane. Hits in front of the near point are dropped, while
 * hits past the far plane are still kept.
 */
#include "unproject_onto_mesh.h"

#include <Eigen/Geometry>
#include <Eigen/LU>
#include <cmath>
#include <limits>

namespace igl {

namespace {

// The point of the window position (x, y, depth in [0, 1]) in the space that
// `model` maps from; false when proj * model cannot be inverted.
bool unproject_point(const Eigen::Vector3d& win, const Eigen::Matrix4d& inverse,
                     const Eigen::Vector4d& viewport, Eigen::Vector3d& out) {
  // Window coordinates to normalized device coordinates in [-1, 1]; with viewport (0, 0, 800,
  // 600), x = 400 gives (400 - 0) / 800 * 2 - 1 = 0, and depth 0 and 1 become -1 and 1.
  Eigen::Vector4d ndc((win.x() - viewport(0)) / viewport(2) * 2.0 - 1.0,
                      (win.y() - viewport(1)) / viewport(3) * 2.0 - 1.0, win.z() * 2.0 - 1.0,
                      1.0);
  const Eigen::Vector4d p = inverse * ndc;
  // A w of zero or non-finite has no point in the model space to divide back to.
  if (p.w() == 0.0 || !std::isfinite(p.w())) return false;
  out = p.head<3>() / p.w();
  return out.allFinite();
}

// Moeller-Trumbore, both sides. Writes t, u, v on a hit at t >= 0.
bool ray_triangle(const Eigen::Vector3d& origin, const Eigen::Vector3d& dir,
                  const Eigen::Vector3d& a, const Eigen::Vector3d& b, const Eigen::Vector3d& c,
                  double& t, double& u, double& v) {
  const Eigen::Vector3d e1 = b - a;
  const Eigen::Vector3d e2 = c - a;
  // A face of zero area (coinciding or collinear corners) is never hit.
  const double area2 = e1.cross(e2).norm();
  // The limit scales with the edge lengths, so the test does not depend on the mesh's units; the
  // negated comparison also rejects NaN areas.
  if (!(area2 > 1e-12 * e1.norm() * e2.norm())) return false;
  const Eigen::Vector3d p = dir.cross(e2);
  const double det = e1.dot(p);
  // Ray parallel to the face's plane.
  if (!(std::abs(det) > 1e-14 * e1.norm() * p.norm())) return false;
  const double inv_det = 1.0 / det;
  const Eigen::Vector3d s = origin - a;
  u = s.dot(p) * inv_det;
  // Rejecting u early skips the second cross product for most faces.
  if (u < 0.0 || u > 1.0) return false;
  const Eigen::Vector3d q = s.cross(e1);
  v = dir.dot(q) * inv_det;
  if (v < 0.0 || u + v > 1.0) return false;
  // t is measured in lengths of dir, not in model units.
  t = e2.dot(q) * inv_det;
  return t >= 0.0 && std::isfinite(t);
}

}  // namespace

bool unproject_onto_mesh(const Eigen::Vector2f& pos, const Eigen::Matrix4f& model,
                         const Eigen::Matrix4f& proj, const Eigen::Vector4f& viewport,
                         const Eigen::MatrixXd& V, const Eigen::MatrixXi& F, int& fid,
                         Eigen::Vector3f& bc) {
  if (V.cols() != 3 || F.cols() != 3 || F.rows() == 0) return false;
  const Eigen::Vector4d vp = viewport.cast<double>();
  if (!(vp(2) > 0.0) || !(vp(3) > 0.0)) return false;

  const Eigen::Matrix4d pm = proj.cast<double>() * model.cast<double>();
  Eigen::Matrix4d inverse;
  bool invertible = false;
  double det = 0.0;
  // With threshold 0.0 only an exactly zero determinant fails; the finite check that follows
  // catches inverses that overflowed.
  pm.computeInverseAndDetWithCheck(inverse, det, invertible, 0.0);
  if (!invertible || !inverse.allFinite()) return false;

  Eigen::Vector3d near_point, far_point;
  const Eigen::Vector2d p = pos.cast<double>();
  if (!unproject_point(Eigen::Vector3d(p.x(), p.y(), 0.0), inverse, vp, near_point) ||
      !unproject_point(Eigen::Vector3d(p.x(), p.y(), 1.0), inverse, vp, far_point)) {
    return false;
  }
  const Eigen::Vector3d dir = far_point - near_point;
  // Near and far points that coincide give no direction to cast along.
  if (!(dir.norm() > 0.0)) return false;

  const Eigen::Index n = V.rows();
  // The strict t < best_t keeps the lowest-numbered face when two faces tie at the same t.
  double best_t = std::numeric_limits<double>::infinity();
  int best_face = -1;
  double best_u = 0.0, best_v = 0.0;
  for (Eigen::Index f = 0; f < F.rows(); ++f) {
    const int i0 = F(f, 0), i1 = F(f, 1), i2 = F(f, 2);
    // A face that names a vertex outside V cannot be hit.
    if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= n || i1 >= n || i2 >= n) continue;
    double t, u, v;
    if (ray_triangle(near_point, dir, V.row(i0).transpose(), V.row(i1).transpose(),
                     V.row(i2).transpose(), t, u, v) &&
        t < best_t) {
      best_t = t;
      best_face = static_cast<int>(f);
      best_u = u;
      best_v = v;
    }
  }
  if (best_face < 0) return false;
  fid = best_face;
  // Corner 0 of the face gets weight 1 - u - v, corner 1 gets u and corner 2 gets v; u = 0.2 and v
  // = 0.3 give (0.5, 0.2, 0.3).
  bc = Eigen::Vector3f(static_cast<float>(1.0 - best_u - best_v), static_cast<float>(best_u),
                       static_cast<float>(best_v));
  return true;
}

}  // namespace igl
