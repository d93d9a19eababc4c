// Face frames, inverse frames and the deformation-gradient coefficients of the
// source faces.

#include <Eigen/Geometry>
#include <Eigen/LU>
#include <algorithm>
#include <cmath>

#include "degenerate_faces.h"
#include "gx_CorrespondenceData.h"
#include "mesh_indices.h"

// Twice the area is the length of e1 x e2, and the longest edge is the largest of e1, e2 and e2 -
// e1; column 2 is not read. For example, legs of 1 and 1 give twice_area 1 against 1e-10 * 2, so
// the face is usable.
bool face_frame_is_degenerate(const Eigen::Matrix3d& frame) {
  const Eigen::Vector3d e1 = frame.col(0);
  const Eigen::Vector3d e2 = frame.col(1);
  const double twice_area = e1.cross(e2).norm();
  const double longest_sqr =
      std::max(std::max(e1.squaredNorm(), e2.squaredNorm()), (e2 - e1).squaredNorm());
  // Written so that a NaN makes the face degenerate.
  return !(twice_area > gx_degenerate_face_ratio * longest_sqr);
}

void gx_CorrespondenceData::face_frame(int f, Eigen::Matrix3d& frame) const {
  if (!face_in_mesh(src_mesh, f)) {
    frame.setZero();  // no face there: a degenerate frame
    return;
  }
  const Eigen::Vector3d v1 = src_mesh.V.row(src_mesh.F(f, 0)).transpose();
  const Eigen::Vector3d v2 = src_mesh.V.row(src_mesh.F(f, 1)).transpose();
  const Eigen::Vector3d v3 = src_mesh.V.row(src_mesh.F(f, 2)).transpose();
  const Eigen::Vector3d e1 = v2 - v1;
  const Eigen::Vector3d e2 = v3 - v1;
  const Eigen::Vector3d n = e1.cross(e2);
  // s is sqrt(|n|), so n / s has length sqrt(|n|), on the scale of an edge. For example, |n| = 4
  // gives s = 2 and a third column of length 2.
  const double s = std::sqrt(n.norm());
  frame.col(0) = e1;
  frame.col(1) = e2;
  // The fourth vertex sits at sqrt(|n|) along the normal; a zero-area face has
  // no normal and gets a zero column instead of 0/0.
  if (s > 0.0) {
    frame.col(2) = n / s;
  } else {
    frame.col(2).setZero();
  }
}

void gx_CorrespondenceData::compute_sinvlist(std::vector<Eigen::Matrix3d>& sinvlist) const {
  const int n_faces = static_cast<int>(src_mesh.F.rows());
  sinvlist.resize(n_faces);
  Eigen::Matrix3d frame;
  for (int f = 0; f < n_faces; ++f) {
    face_frame(f, frame);
    // The test comes before inverse(), so a near-singular frame is never inverted; its zero matrix
    // is the degenerate mark the row builders read.
    if (face_frame_is_degenerate(frame)) {
      sinvlist[f].setZero();
    } else {
      sinvlist[f] = frame.inverse();
    }
  }
}

void gx_CorrespondenceData::compute_transformation_coefs(
    const gx_MeshData& tgt_mesh, const gx_PairList& corres_cons,
    const gx_VertexTypeTable& vertex_types, const std::vector<Eigen::Matrix3d>& sinvlist,
    std::vector<gx_Matrix34d>& tranformation_coefs, std::vector<Eigen::Matrix3d>& C) const {
  const int n_faces = static_cast<int>(src_mesh.F.rows());
  tranformation_coefs.reserve(n_faces);
  tranformation_coefs.resize(n_faces);
  C.resize(n_faces);
  const bool faces_readable = src_mesh.F.cols() == 3;
  const bool targets_readable = tgt_mesh.V.cols() == 3;
  const int n_pairs = static_cast<int>(corres_cons.size());
  for (int f = 0; f < n_faces; ++f) {
    // resize keeps entries from an earlier call, so each face is cleared before it is filled or
    // skipped.
    tranformation_coefs[f].setZero();
    C[f].setZero();
    // A face without an inverse frame, or whose corners or markers lead
    // outside the table, the pairs or the target, is left zero: degenerate.
    if (!faces_readable || f >= static_cast<int>(sinvlist.size())) continue;
    const Eigen::Matrix3d& S = sinvlist[f];
    gx_Matrix34d Q = gx_Matrix34d::Zero();
    Eigen::Matrix3d K = Eigen::Matrix3d::Zero();
    Eigen::Vector3d full_columns[3];
    for (int j = 0; j < 3; ++j) full_columns[0](j) = -((S(0, j) + S(1, j)) + S(2, j));
    full_columns[1] = S.row(0).transpose();
    full_columns[2] = S.row(1).transpose();
    bool readable = true;
    for (int p = 0; p < 3 && readable; ++p) {
      const int v = src_mesh.F(f, p);
      if (!vertex_in_table(vertex_types, v)) {
        readable = false;
      } else if (vertex_types.type[v] == FreeVertex) {
        Q.col(p) = full_columns[p];
      } else {
        // index holds the marker's position in corres_cons, and its target vertex is read from
        // there. Q keeps a zero column for this slot, and the known target position goes into K as
        // the outer product of the coefficients and the target row, with a minus sign.
        const int i = vertex_types.index[v];
        const int t = i >= 0 && i < n_pairs ? corres_cons[i].second : -1;
        readable = targets_readable && t >= 0 && t < tgt_mesh.V.rows();
        if (readable) K.noalias() -= full_columns[p] * tgt_mesh.V.row(t);
      }
    }
    if (!readable) continue;
    // Column 3 is written only after every corner was read, so a face with unreadable corners
    // keeps a zero column 3 and reads as degenerate.
    Q.col(3) = S.row(2).transpose();
    tranformation_coefs[f] = Q;
    C[f] = K;
  }
}

void gx_CorrespondenceData::face_coefficients(const gx_MeshData& tgt_mesh,
                                              const gx_PairList& corres_cons,
                                              const gx_VertexTypeTable& vertex_types,
                                              std::vector<gx_Matrix34d>& tranformation_coefs,
                                              std::vector<Eigen::Matrix3d>& C) const {
  std::vector<Eigen::Matrix3d> sinvlist;
  // The inverse frames are rebuilt from the current source positions on every call, because each
  // solve step moves src_mesh.
  compute_sinvlist(sinvlist);
  compute_transformation_coefs(tgt_mesh, corres_cons, vertex_types, sinvlist, tranformation_coefs,
                               C);
}
