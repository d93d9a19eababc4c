#include "per_vertex_normals.h"

#include <Eigen/Geometry>

#include "per_face_normals.h"

namespace igl {

void per_vertex_normals(const Eigen::MatrixXd& V, const Eigen::MatrixXi& F,
                        PerVertexNormalsWeightingType weighting, Eigen::MatrixXd& N) {
  Eigen::MatrixXd face_normals;
  per_face_normals(V, F, face_normals);

  const Eigen::Index n_vertices = V.rows();
  N.setZero(n_vertices, V.cols() == 3 ? 3 : 0);
  // No faces at all (0 by 3, or the 0 by 0 of a default-constructed matrix)
  // leaves every vertex in no face: NaN rows below.
  if (V.cols() != 3 || (F.cols() != 3 && F.rows() != 0)) return;
  for (Eigen::Index f = 0; f < F.rows(); ++f) {
    const int i0 = F(f, 0), i1 = F(f, 1), i2 = F(f, 2);
    if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= n_vertices || i1 >= n_vertices || i2 >= n_vertices) {
      continue;
    }
    double weight = 1.0;
    if (weighting == PER_VERTEX_NORMALS_WEIGHTING_TYPE_AREA) {
      const Eigen::RowVector3d p0 = V.row(i0);
      const Eigen::RowVector3d e1 = V.row(i1) - p0;
      const Eigen::RowVector3d e2 = V.row(i2) - p0;
      weight = e1.cross(e2).norm();
    }
    N.row(i0) += weight * face_normals.row(f);
    N.row(i1) += weight * face_normals.row(f);
    N.row(i2) += weight * face_normals.row(f);
  }
  // Plain division, no guard: a zero sum (a vertex in no face) becomes a NaN row.
  for (Eigen::Index v = 0; v < n_vertices; ++v) N.row(v) /= N.row(v).norm();
}

}  // namespace igl
