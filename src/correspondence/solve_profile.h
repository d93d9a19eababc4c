#pragma once
// Stage times of a solve, for measurements (the solver bench). The solver
// records into the profile that gx_solve_profile() points to, and records
// nothing while it points nowhere (the default).

#include <vector>

/// Seconds spent in the stages of one least-squares system.
struct gx_SystemTimes {
  int rows = 0;                 ///< rows of the system
  double normals = 0.0;         ///< source vertex normals of the pass (phase 2)
  double closest_search = 0.0;  ///< k-nearest search and normal test (phase 2)
  double coefficients = 0.0;    ///< face frames and coefficient matrices
  double pattern = 0.0;         ///< pattern of the normal equations (when built)
  double fill = 0.0;            ///< filling AᵀA and Aᵀb from the rows
  double analysis = 0.0;        ///< symbolic analysis (when not kept)
  double factorization = 0.0;   ///< numeric factorization
  double solves = 0.0;          ///< the three solves
  double apply = 0.0;           ///< writing the solution into the source
};

/// Stage times of one solve.
struct gx_SolveProfile {
  std::vector<gx_SystemTimes> systems;   ///< phase 1, then one per pass
  double target_tree_and_normals = 0.0;  ///< k-d tree and normals of the target
  double triangle_correspondence = 0.0;
  double total = 0.0;  ///< the whole solve
  /// In: BLAS threads to use; 0 lets the solver choose, below 0 leaves the
  /// BLAS as it is. Out: the count asked for.
  int blas_threads = 0;
  int blas_threads_used = 0;
  /// In: threads for CHOLMOD's own parallel loops: 0 lets the solver choose,
  /// 1 runs them on one thread, above 1 with the team CHOLMOD was built with,
  /// below 0 leaves the caller's setting. Out: the count asked for.
  int cholmod_threads = 0;
  int cholmod_threads_used = 0;
};

/// The profile that the solver records into; null records nothing.
gx_SolveProfile*& gx_solve_profile();
