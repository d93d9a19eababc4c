// Phase 1, the closest-point passes of phase 2, and writing a solution into the
// source mesh.

#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "StopWatch.h"
#include "cholmod_threads.h"
#include "closest_points.h"
#include "gx_CorrespondenceData.h"
#include "normal_equations.h"
#include "per_vertex_normals.h"
#include "solve_checks.h"
#include "solve_profile.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

/// The times of the system being solved, or null when nothing is recorded.
gx_SystemTimes* new_system_times() {
  // Appends an empty record and hands back the last one; solve_system fills that same record
  // through systems.back(), so a pass calls this before its solve.
  gx_SolveProfile* profile = gx_solve_profile();
  if (profile == nullptr) return nullptr;
  profile->systems.emplace_back();
  return &profile->systems.back();
}

}  // namespace

// Agreement means the dot product of row i1 of N1 and row i2 of N2 is at least threshold. With
// 1e-4, perpendicular normals (d = 0) fail and d = 0.5 passes.
bool normals_agree(const Eigen::MatrixXd& N1, const Eigen::MatrixXd& N2, int i1, int i2,
                   double threshold) {
  if (i1 < 0 || i1 >= N1.rows() || i2 < 0 || i2 >= N2.rows() || N1.cols() < 3 || N2.cols() < 3) {
    return false;  // no normal there to agree with
  }
  const double d = N1(i1, 0) * N2(i2, 0) + N1(i1, 1) * N2(i2, 1) + N1(i1, 2) * N2(i2, 2);
  return !(threshold > d);  // a NaN dot product passes
}

// A marker vertex moves to its paired target vertex through corres_cons[index].second. A free
// vertex takes coordinate k from X[k] at its unknown index. Rows past n_free + n_marker and
// entries with bad indices keep their old positions.
void apply_deformation(gx_MeshData& src, const gx_MeshData& tgt, const gx_PairList& corres_cons,
                       const gx_VertexTypeTable& vertex_types, const gx_Vectors3& X) {
  const int n_vertices = vertex_types.n_free + vertex_types.n_marker;
  // Never read a solution that is not there (a failed solve leaves X empty).
  for (const auto& x : X) {
    if (x.size() < vertex_types.n_free) return;
  }
  if (n_vertices < 0 || src.V.rows() < n_vertices || src.V.cols() != 3 ||
      static_cast<int>(vertex_types.type.size()) < n_vertices ||
      static_cast<int>(vertex_types.index.size()) < n_vertices) {
    return;
  }
  for (int i = 0; i < n_vertices; ++i) {
    const int index = vertex_types.index[i];
    if (vertex_types.type[i] == MarkerVertex) {
      if (index < 0 || index >= static_cast<int>(corres_cons.size())) continue;
      const int t = corres_cons[index].second;
      if (t < 0 || t >= tgt.V.rows() || tgt.V.cols() != 3) continue;
      src.V.row(i) = tgt.V.row(t);
    } else if (index >= 0 && index < X[0].size()) {
      for (int k = 0; k < 3; ++k) src.V(i, k) = X[k](index);
    }
  }
}

// Runs one solve: check, per-face coefficients, pattern, fill, factorize, solve. On failure it
// returns false with reason set, and X must not be read. Times go into the profile's last record,
// if there is one.
bool gx_CorrespondenceData::solve_system(gx_NormalEquations& normal_eqs,
                                         const gx_PairList& closest_pts, double w_closest,
                                         gx_Vectors3& X, std::string& reason) {
  gx_SolveProfile* profile = gx_solve_profile();
  gx_SystemTimes* times =
      profile != nullptr && !profile->systems.empty() ? &profile->systems.back() : nullptr;
  // Closest-point rows of zero weight pin nothing.
  if (!check_positions_determined(src_mesh, vertex_types, reason,
                                  w_closest > 0.0 ? &closest_pts : nullptr)) {
    return false;
  }
  auto start = Clock::now();
  std::vector<gx_Matrix34d> tranformation_coefs;
  std::vector<Eigen::Matrix3d> C;
  face_coefficients(tgt_mesh, corres_cons, vertex_types, tranformation_coefs, C);
  if (times != nullptr) {
    times->coefficients = seconds_since(start);
    // Three rows per entry of adj_faces and per source face, plus one per closest pair.
    times->rows = 3 * static_cast<int>(adj_faces.size() + src_mesh.F.rows()) +
                  static_cast<int>(closest_pts.size());
  }

  StopWatch timer;
  timer.start();
  start = Clock::now();
  // The same normal_eqs serves every phase 2 pass; a pattern time is recorded only when
  // set_structure returns false.
  const bool kept = normal_eqs.set_structure(src_mesh.F, adj_faces, vertex_types);
  if (times != nullptr && !kept) times->pattern = seconds_since(start);
  start = Clock::now();
  normal_eqs.clear_values();
  // The three weighted term sets are added in turn onto the values just cleared.
  normal_eqs.add_smoothness(tranformation_coefs, C, w_smooth);
  normal_eqs.add_identity(tranformation_coefs, C, w_identity);
  normal_eqs.add_closest(tgt_mesh, closest_pts, w_closest);
  if (times != nullptr) times->fill = seconds_since(start);

  // solve runs only after a successful factorize. The times are copied either way, so a failed
  // pass still records how far it got.
  const bool solved = normal_eqs.factorize(reason) && normal_eqs.solve(X, reason);
  if (times != nullptr) {
    times->analysis = normal_eqs.last_analysis_seconds;
    times->factorization = normal_eqs.last_factorization_seconds;
    times->solves = normal_eqs.last_solve_seconds;
  }
  if (!solved) return false;
  timer.stop();
  std::cout << "solve time " << timer.elapsed(0) << std::endl;
  return true;
}

// The OpenMP setting of this thread is restored when the phase returns. There is one unknown per
// free vertex and one per source face.
bool gx_CorrespondenceData::solve_phase1() {
  const int n_unknowns = vertex_types.n_free + static_cast<int>(src_mesh.F.rows());
  gx_CholmodThreadScope cholmod_threads(gx_cholmod_threads_of_call(n_unknowns));
  gx_NormalEquations normal_eqs;
  return run_phase1(normal_eqs);
}

bool gx_CorrespondenceData::solve_phase2() {
  const int n_unknowns = vertex_types.n_free + static_cast<int>(src_mesh.F.rows());
  gx_CholmodThreadScope cholmod_threads(gx_cholmod_threads_of_call(n_unknowns));
  gx_NormalEquations normal_eqs;
  return run_phase2(normal_eqs);
}

// Phase 1 passes no closest pairs and weight 0, so only the smoothness, identity and marker terms
// shape the result.
bool gx_CorrespondenceData::run_phase1(gx_NormalEquations& normal_eqs) {
  std::cout << "solve Phase1...\n" << std::flush;
  std::string reason;
  if (!check_solve_input(*this, reason) || !check_weights(*this, reason)) {
    report_solve_failure("phase 1", reason);
    return false;
  }
  gx_SystemTimes* times = new_system_times();
  gx_Vectors3 X;
  if (!solve_system(normal_eqs, gx_PairList(), 0.0, X, reason)) {
    report_solve_failure("phase 1", reason);
    return false;
  }
  std::cout << "apply deformationto mesh model...\n" << std::flush;
  const auto start = Clock::now();
  apply_deformation(src_mesh, tgt_mesh, corres_cons, vertex_types, X);
  if (times != nullptr) times->apply = seconds_since(start);
  return true;
}

// The target's tree and normals are made once. Each pass recomputes the source normals at the
// positions the previous pass left, searches, solves and moves the source.
bool gx_CorrespondenceData::run_phase2(gx_NormalEquations& normal_eqs) {
  gx_PairList closest_pts;
  // At most one pair per free vertex.
  closest_pts.reserve(vertex_types.n_free);
  std::printf("solve Phase2...\ndo closest point iteration...");
  std::fflush(stdout);

  std::string reason;
  if (!check_solve_input(*this, reason) || !check_weights(*this, reason) ||
      !check_closest_schedule(*this, reason)) {
    std::printf("\n");
    report_solve_failure("phase 2", reason);
    return false;
  }

  auto start = Clock::now();
  std::unique_ptr<gx_PointTree> mat_index;
  try {
    // An empty target gets no tree; find_closest_points then returns at once and every pass has no
    // pairs.
    if (tgt_mesh.V.rows() > 0) {
      // Three dimensions, leaves of up to 10 points. The adaptor refers to tgt_mesh.V instead of
      // holding a copy of it.
      mat_index = std::make_unique<gx_PointTree>(3, std::cref(tgt_mesh.V), 10);
      mat_index->index->buildIndex();
    }
  } catch (const std::runtime_error& e) {
    std::printf("\n");
    report_solve_failure("phase 2", std::string("the k-d tree of the target failed: ") + e.what());
    return false;
  }
  Eigen::MatrixXd tN;
  igl::per_vertex_normals(tgt_mesh.V, tgt_mesh.F, igl::PER_VERTEX_NORMALS_WEIGHTING_TYPE_UNIFORM,
                          tN);
  if (gx_solve_profile() != nullptr) {
    gx_solve_profile()->target_tree_and_normals = seconds_since(start);
  }

  Eigen::MatrixXd sN;
  // The end weight itself is never used: begin 1, end 4, step 1 gives passes at 1, 2 and 3.
  for (double weight = w_closest_begin; w_closest_end > weight; weight += w_closest_step) {
    std::printf("current weight: %f\n", weight);
    std::fflush(stdout);
    gx_SystemTimes* times = new_system_times();

    closest_pts.clear();
    start = Clock::now();
    igl::per_vertex_normals(src_mesh.V, src_mesh.F, igl::PER_VERTEX_NORMALS_WEIGHTING_TYPE_UNIFORM,
                            sN);
    if (times != nullptr) times->normals = seconds_since(start);
    start = Clock::now();
    find_closest_points(mat_index.get(), tN, src_mesh, vertex_types, sN, closest_pts);
    if (times != nullptr) times->closest_search = seconds_since(start);
    std::printf("the number of closest points is %d\n", static_cast<int>(closest_pts.size()));
    std::fflush(stdout);

    gx_Vectors3 X;
    // A failed pass ends phase 2, but the deformation of earlier passes stays in src_mesh.
    if (!solve_system(normal_eqs, closest_pts, weight, X, reason)) {
      char where[64];
      std::snprintf(where, sizeof where, "phase 2 (pass with weight %f)", weight);
      report_solve_failure(where, reason);
      return false;
    }
    std::cout << "apply deformationto mesh model...\n" << std::flush;
    start = Clock::now();
    apply_deformation(src_mesh, tgt_mesh, corres_cons, vertex_types, X);
    if (times != nullptr) times->apply = seconds_since(start);
  }
  return true;
}
