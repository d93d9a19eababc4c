// The least-squares rows of a system (smoothness, identity, closest point) as
// triplets and right-hand sides, and the plain normal-equation solve over them.
// The solve of gx_CorrespondenceData::solve goes through gx_NormalEquations
// instead, which fills the same normal equations without building A.

#include <Eigen/CholmodSupport>
#include <Eigen/SparseCore>
#include <iostream>
#include <string>

#include "StopWatch.h"
#include "cholmod_threads.h"
#include "degenerate_faces.h"
#include "gx_CorrespondenceData.h"
#include "mesh_indices.h"

namespace {

/// Slot unknowns of face f: the free vertices' columns, -1 for a marker vertex
/// (and for a corner that the table does not hold), then the face's extra vertex.
void slot_unknowns(const Eigen::MatrixXi& F, const gx_VertexTypeTable& vertex_types, int f,
                   int v_ind[4]) {
  const bool readable = f >= 0 && f < F.rows() && F.cols() == 3;
  for (int p = 0; p < 3; ++p) {
    const int v = readable ? F(f, p) : -1;
    v_ind[p] = vertex_in_table(vertex_types, v) && vertex_types.type[v] == FreeVertex
                   ? vertex_types.index[v]
                   : -1;
  }
  v_ind[3] = vertex_types.n_free + f;
}

/// Grows each right-hand side (keeping its entries) to hold `rows` rows.
void fit_rhs(gx_Vectors3& b, int rows) {
  for (auto& v : b) {
    if (v.size() < rows) v.conservativeResize(rows);
  }
}

/// The face's matrices are in both lists (otherwise it counts as degenerate).
bool has_coefs(const std::vector<gx_Matrix34d>& tranformation_coefs,
               const std::vector<Eigen::Matrix3d>& C, int f) {
  return f >= 0 && static_cast<std::size_t>(f) < tranformation_coefs.size() &&
         static_cast<std::size_t>(f) < C.size();
}

/// Every entry lies inside the rows by n system and every right-hand side has
/// one entry per row; otherwise one line says what does not fit.
bool system_fits(const gx_Triplets& trips, const gx_Vectors3& b, int rows, int n) {
  const std::string system = std::to_string(rows) + " by " + std::to_string(n) + " system";
  if (rows < 0 || n < 0) {
    std::cout << "solve_least_squares: no " << system << std::endl;
    return false;
  }
  for (int k = 0; k < 3; ++k) {
    if (b[k].size() != rows) {
      std::cout << "solve_least_squares: right-hand side " << k << " has " << b[k].size()
                << " entries for the " << rows << " rows" << std::endl;
      return false;
    }
  }
  for (const auto& t : trips) {
    if (t.row() < 0 || t.row() >= rows || t.col() < 0 || t.col() >= n) {
      std::cout << "solve_least_squares: the entry (" << t.row() << ", " << t.col()
                << ") lies outside the " << system << std::endl;
      return false;
    }
  }
  return true;
}

}  // namespace

void add_row_coef(std::vector<std::pair<int, double>>& row_coefs, int column, double value) {
  for (auto& entry : row_coefs) {
    if (entry.first == column) {
      entry.second += value;
      return;
    }
  }
  row_coefs.emplace_back(column, value);
}

int gx_CorrespondenceData::add_smoothness_rows(const gx_PairList& adj_faces,
                                               const gx_VertexTypeTable& vertex_types,
                                               const std::vector<gx_Matrix34d>& tranformation_coefs,
                                               const std::vector<Eigen::Matrix3d>& C,
                                               gx_Triplets& trips, gx_Vectors3& b, double w,
                                               int row) const {
  if (row < 0) return row;
  fit_rhs(b, row + 3 * static_cast<int>(adj_faces.size()));
  std::vector<std::pair<int, double>> row_coefs;
  row_coefs.reserve(8);
  int v_ind1[4], v_ind2[4];
  for (const auto& pair : adj_faces) {
    const int f1 = pair.first, f2 = pair.second;
    // A degenerate face has no deformation gradient to compare: its pairs
    // keep their rows, but empty (no entries, zero right-hand side). So does
    // a pair naming a face without matrices.
    if (!has_coefs(tranformation_coefs, C, f1) || !has_coefs(tranformation_coefs, C, f2) ||
        coefs_mark_degenerate_face(tranformation_coefs[f1]) ||
        coefs_mark_degenerate_face(tranformation_coefs[f2])) {
      for (int j = 0; j < 3; ++j, ++row) {
        for (int k = 0; k < 3; ++k) b[k](row) = 0.0;
      }
      continue;
    }
    const gx_Matrix34d& Q1 = tranformation_coefs[f1];
    const gx_Matrix34d& Q2 = tranformation_coefs[f2];
    slot_unknowns(src_mesh.F, vertex_types, f1, v_ind1);
    slot_unknowns(src_mesh.F, vertex_types, f2, v_ind2);
    for (int j = 0; j < 3; ++j, ++row) {
      row_coefs.clear();
      for (int p = 0; p < 4; ++p) {
        if (v_ind1[p] != -1) add_row_coef(row_coefs, v_ind1[p], w * Q1(j, p));
        if (v_ind2[p] != -1) add_row_coef(row_coefs, v_ind2[p], (-w) * Q2(j, p));
      }
      for (const auto& entry : row_coefs) trips.emplace_back(row, entry.first, entry.second);
      for (int k = 0; k < 3; ++k) b[k](row) = w * (C[f1](j, k) - C[f2](j, k));
    }
  }
  return row;
}

int gx_CorrespondenceData::add_identity_rows(const gx_VertexTypeTable& vertex_types,
                                             const std::vector<gx_Matrix34d>& tranformation_coefs,
                                             const std::vector<Eigen::Matrix3d>& C,
                                             gx_Triplets& trips, gx_Vectors3& b, double w,
                                             int row) const {
  if (row < 0) return row;
  const int n_faces = static_cast<int>(src_mesh.F.rows());
  fit_rhs(b, row + 3 * n_faces);
  int v_ind[4];
  for (int f = 0; f < n_faces; ++f) {
    if (!has_coefs(tranformation_coefs, C, f) ||
        coefs_mark_degenerate_face(tranformation_coefs[f])) {
      // Only the face's extra vertex is held (at the origin; it is not kept),
      // so that its column does not vanish from the system.
      trips.emplace_back(row, vertex_types.n_free + f, w);
      for (int j = 0; j < 3; ++j, ++row) {
        for (int k = 0; k < 3; ++k) b[k](row) = 0.0;
      }
      continue;
    }
    const gx_Matrix34d& Q = tranformation_coefs[f];
    slot_unknowns(src_mesh.F, vertex_types, f, v_ind);
    const Eigen::Matrix3d c_I = (Eigen::Matrix3d::Identity() + C[f]) * w;
    for (int j = 0; j < 3; ++j, ++row) {
      for (int p = 0; p < 4; ++p) {
        if (v_ind[p] != -1) trips.emplace_back(row, v_ind[p], w * Q(j, p));
      }
      for (int k = 0; k < 3; ++k) b[k](row) = c_I(j, k);
    }
  }
  return row;
}

int gx_CorrespondenceData::add_closest_rows(const gx_MeshData& tgt_mesh,
                                            const gx_VertexTypeTable& vertex_types,
                                            const gx_PairList& closest_pts, gx_Triplets& trips,
                                            gx_Vectors3& b, double w, int row) const {
  if (row < 0) return row;
  fit_rhs(b, row + static_cast<int>(closest_pts.size()));
  for (const auto& pair : closest_pts) {
    const int v = pair.first, t = pair.second;
    // A pair of a vertex that is not free, or of a target vertex that is
    // not there, keeps its row, but empty.
    if (vertex_in_table(vertex_types, v) && vertex_types.type[v] == FreeVertex &&
        tgt_mesh.V.cols() == 3 && t >= 0 && t < tgt_mesh.V.rows()) {
      trips.emplace_back(row, vertex_types.index[v], w);
      for (int k = 0; k < 3; ++k) b[k](row) = w * tgt_mesh.V(t, k);
    } else {
      for (int k = 0; k < 3; ++k) b[k](row) = 0.0;
    }
    ++row;
  }
  return row;
}

int gx_CorrespondenceData::build_base_rows(const gx_MeshData& tgt_mesh,
                                           const gx_PairList& corres_cons,
                                           const gx_VertexTypeTable& vertex_types,
                                           const gx_PairList& adj_faces, gx_Triplets& trips,
                                           gx_Vectors3& b, double w_smooth,
                                           double w_identity) const {
  std::vector<gx_Matrix34d> tranformation_coefs;
  std::vector<Eigen::Matrix3d> C;
  face_coefficients(tgt_mesh, corres_cons, vertex_types, tranformation_coefs, C);
  int row =
      add_smoothness_rows(adj_faces, vertex_types, tranformation_coefs, C, trips, b, w_smooth, 0);
  row = add_identity_rows(vertex_types, tranformation_coefs, C, trips, b, w_identity, row);
  return row;
}

int gx_CorrespondenceData::build_rows_with_closest(
    const gx_MeshData& tgt_mesh, const gx_PairList& corres_cons,
    const gx_VertexTypeTable& vertex_types, const gx_PairList& adj_faces,
    const gx_PairList& closest_pts, gx_Triplets& trips, gx_Vectors3& b, double w_smooth,
    double w_identity, double w) const {
  const int row = build_base_rows(tgt_mesh, corres_cons, vertex_types, adj_faces, trips, b,
                                  w_smooth, w_identity);
  return add_closest_rows(tgt_mesh, vertex_types, closest_pts, trips, b, w, row);
}

bool gx_CorrespondenceData::solve_least_squares(const gx_Triplets& trips, const gx_Vectors3& b,
                                                int rows, gx_Vectors3& X) const {
  const int n = vertex_types.n_free + static_cast<int>(src_mesh.F.rows());
  if (!system_fits(trips, b, rows, n)) return false;
  gx_CholmodThreadScope cholmod_threads(gx_cholmod_threads_of_call(n));
  Eigen::SparseMatrix<double> A(rows, n);
  A.setFromTriplets(trips.begin(), trips.end());

  StopWatch timer;
  timer.start();
  const Eigen::SparseMatrix<double> At = A.transpose();
  Eigen::SparseMatrix<double> AtA = At * A;

  Eigen::CholmodDecomposition<Eigen::SparseMatrix<double>> solver;
  solver.cholmod().print = 0;  // failures are reported by the caller, in one line
  AtA.makeCompressed();
  solver.compute(AtA);
  if (solver.info() != Eigen::Success) return false;

  gx_Vectors3 solution;
  for (int k = 0; k < 3; ++k) {
    solution[k].resize(n);
    solution[k] = solver.solve(At * b[k]);
    // A singular system that the factorization let through shows here.
    if (solver.info() != Eigen::Success || !solution[k].allFinite()) return false;
  }
  X = std::move(solution);
  timer.stop();
  std::cout << "solve time " << timer.elapsed(0) << std::endl;
  return true;
}
