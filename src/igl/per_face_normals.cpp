#include "per_face_normals.h"

#include <Eigen/Geometry>

namespace igl {

void per_face_normals(const Eigen::MatrixXd& V, const Eigen::MatrixXi& F, Eigen::MatrixXd& N) {
  N.setZero(F.rows(), 3);
  if (V.cols() != 3 || F.cols() != 3) return;
  const Eigen::Index n_vertices = V.rows();
  for (Eigen::Index f = 0; f < F.rows(); ++f) {
    const int i0 = F(f, 0), i1 = F(f, 1), i2 = F(f, 2);
    if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= n_vertices || i1 >= n_vertices || i2 >= n_vertices) {
      continue;  // no normal for a face that names no vertex of V
    }
    const Eigen::RowVector3d p0 = V.row(i0);
    const Eigen::RowVector3d e1 = V.row(i1) - p0;
    const Eigen::RowVector3d e2 = V.row(i2) - p0;
    const Eigen::RowVector3d n = e1.cross(e2);
    const double length = n.norm();
    if (length == 0.0) continue;  // zero area: zero row
    N.row(f) = n / length;        // non-finite corners give a non-finite row
  }
}

}  // namespace igl
