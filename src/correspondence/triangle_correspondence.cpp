// The solve sequence and the triangle correspondence between the deformed
// source and the target.

#include <chrono>
#include <cstddef>
#include <functional>
#include <limits>
#include <nanoflann.hpp>

#include "blas_threads.h"
#include "cholmod_threads.h"
#include "closest_points.h"
#include "gx_CorrespondenceData.h"
#include "mesh_indices.h"
#include "normal_equations.h"
#include "per_face_normals.h"
#include "solve_checks.h"
#include "solve_profile.h"

namespace {

// A mesh with no faces passes. Otherwise both matrices need three columns and every face index
// must be a row of V, so the centroids and normals below read in range.
bool faces_in_range(const gx_MeshData& mesh) {
  if (mesh.F.rows() == 0) return true;
  if (mesh.F.cols() != 3 || mesh.V.cols() != 3) return false;
  return mesh.F.minCoeff() >= 0 && mesh.F.maxCoeff() < mesh.V.rows();
}

}  // namespace

bool gx_CorrespondenceData::solve() {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  gx_SolveProfile* profile = gx_solve_profile();
  // The count that drives the thread choices adds the free vertices and the source faces.
  const int n_unknowns = vertex_types.n_free + static_cast<int>(src_mesh.F.rows());
  // A profile with a nonzero blas_threads overrides the size-based choice; 0, or no profile, falls
  // back to gx_blas_threads_for.
  const int threads = profile != nullptr && profile->blas_threads != 0
                          ? profile->blas_threads
                          : gx_blas_threads_for(n_unknowns);
  // Both scope objects live until solve returns, so they cover every stage below.
  gx_BlasThreadScope blas_threads(threads);
  if (profile != nullptr) profile->blas_threads_used = threads;
  gx_CholmodThreadScope cholmod_threads(gx_cholmod_threads_of_call(n_unknowns));

  // A schedule of passes that would never end is refused before phase 1
  // changes anything.
  std::string reason;
  if (!check_closest_schedule(*this, reason)) {
    report_solve_failure("phase 2", reason);
    if (profile != nullptr) {
      profile->total = std::chrono::duration<double>(Clock::now() - start).count();
    }
    return false;
  }
  bool solved = false;
  {
    // One set of normal equations for both phases, released before the
    // triangle correspondence.
    gx_NormalEquations normal_eqs;
    // Because of &&, phase 2 runs only when phase 1 succeeded.
    solved = run_phase1(normal_eqs) && run_phase2(normal_eqs);
  }
  if (solved) {
    const auto correspondence_start = Clock::now();
    // match_triangles appends without clearing, so tri_pairs keeps any earlier entries.
    compute_triangle_correspondence();
    if (profile != nullptr) {
      profile->triangle_correspondence =
          std::chrono::duration<double>(Clock::now() - correspondence_start).count();
    }
  }
  if (profile != nullptr) {
    profile->total = std::chrono::duration<double>(Clock::now() - start).count();
  }
  return solved;
}

void gx_CorrespondenceData::compute_triangle_correspondence() {
  triangle_correspondence(src_mesh, tgt_mesh, tri_pairs);
}

void triangle_correspondence(const gx_MeshData& src, const gx_MeshData& tgt,
                             std::vector<gx_CorrespondenceData::gx_TrianglePair>& tri_pairs) {
  match_triangles(src, tgt, tri_pairs);
}

void face_centroid(const gx_MeshData& mesh, int f, double centroid[3]) {
  // A face that face_in_mesh rejects yields three NaNs rather than a read outside F.
  if (!face_in_mesh(mesh, f)) {
    for (int k = 0; k < 3; ++k) centroid[k] = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  const int a = mesh.F(f, 0), b = mesh.F(f, 1), c = mesh.F(f, 2);
  for (int k = 0; k < 3; ++k) centroid[k] = ((mesh.V(a, k) + mesh.V(b, k)) + mesh.V(c, k)) / 3.0;
}

void match_triangles(const gx_MeshData& src, const gx_MeshData& tgt,
                     std::vector<gx_CorrespondenceData::gx_TrianglePair>& tri_pairs) {
  const int n = static_cast<int>(src.F.rows());
  const int n_target_faces = static_cast<int>(tgt.F.rows());
  // An empty or ill-fitting mesh leaves tri_pairs unchanged.
  if (n == 0 || n_target_faces == 0 || !faces_in_range(src) || !faces_in_range(tgt)) return;

  Eigen::MatrixXd triCenters(n, 3);
  double x0[3];
  for (int f = 0; f < n; ++f) {
    face_centroid(src, f, x0);
    triCenters.row(f) << x0[0], x0[1], x0[2];
  }
  // The tree is given std::cref(triCenters), so triCenters must outlive it.
  gx_PointTree centroid_tree(3, std::cref(triCenters), 10);
  centroid_tree.index->buildIndex();

  Eigen::MatrixXd sN, tN;
  igl::per_face_normals(src.V, src.F, sN);
  igl::per_face_normals(tgt.V, tgt.F, tN);
  // A zero target normal passes with no finite source normal: when all source
  // normals are finite, such a face needs no search (it would examine every
  // source face and find nothing).
  const bool source_normals_finite = sN.allFinite();

  std::vector<std::size_t> ret_indexes(5);
  std::vector<double> out_dists_sqr(5);
  for (int t = 0; t < n_target_faces; ++t) {
    if (source_normals_finite && tN.row(t).isZero(0.0)) continue;
    face_centroid(tgt, t, x0);
    const double query_pt[3] = {x0[0], x0[1], x0[2]};
    // Doubling search: it asks for the 5 nearest centroids, then 10, 20, and so on, capped at n,
    // until some of them pass the normal test. For example, n = 30 searches 5, 10, 20 and finally
    // 30.
    for (long long k = 5;; k *= 2) {
      const std::size_t capacity = static_cast<std::size_t>(std::min<long long>(k, n));
      // The buffers only ever grow, so they are reused across target faces.
      if (ret_indexes.size() < capacity) {
        ret_indexes.resize(capacity);
        out_dists_sqr.resize(capacity);
      }
      nanoflann::KNNResultSet<double> resultSet(capacity);
      resultSet.init(ret_indexes.data(), out_dists_sqr.data());
      centroid_tree.index->findNeighbors(resultSet, query_pt, nanoflann::SearchParams(10, 0, true));
      bool appended = false;
      // Every neighbour that passes normals_agree with tolerance 1e-4 is appended with its squared
      // centroid distance, so one target face may get several pairs.
      for (std::size_t i = 0; i < resultSet.size(); ++i) {
        const int s = static_cast<int>(ret_indexes[i]);
        if (normals_agree(sN, tN, s, t, 1e-4)) {
          tri_pairs.push_back({s, t, out_dists_sqr[i]});
          appended = true;
        }
      }
      // A target face that no source face passes with, once all were
      // examined, gets no pair.
      if (appended || k >= n) break;
    }
  }
}
