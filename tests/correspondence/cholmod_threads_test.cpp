// CHOLMOD's own parallel loops run on the calling thread alone in every call
// of the project into CHOLMOD, and the caller's OpenMP setting comes back
// afterwards.
//
// CHOLMOD's supernodal factorization starts OpenMP teams of a size fixed when
// it was built; their threads stay in the process once started. So each call
// runs in a fresh process (a death-test child), and the test counts the
// process's threads before and after it.

#include "cholmod_threads.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>

#include "cholmod_helpers.h"
#include "generated_meshes.h"
#include "gx_CorrespondenceData.h"
#include "solve_profile.h"

extern "C" {
void omp_set_max_active_levels(int max_levels);
int omp_get_max_active_levels(void);
}

namespace {

/// The caller's own setting: nested teams allowed, so CHOLMOD's loops would
/// start their whole team unless the call holds them to one thread.
constexpr int kCallersLevels = 2;

int thread_count() {
  DIR* dir = opendir("/proc/self/task");
  if (dir == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(dir);
  return count;
}

/// 12k unknowns, enough for CHOLMOD's supernodal factorization (from about
/// 10k on), and two closest-point passes.
gx_CorrespondenceData sphere_setup() {
  gx_CorrespondenceData d = generated_meshes::sphere_onto_bumped_sphere(20);
  d.set_w_closest_end(12.0);
  return d;
}

bool solve_literal_rows(gx_CorrespondenceData& d) {
  gx_Triplets trips;
  gx_Vectors3 b;
  const int max_rows = 3 * static_cast<int>(d.adj_faces.size() + d.src_mesh.F.rows());
  for (auto& v : b) v.resize(max_rows);
  const int rows = d.build_base_rows(d.tgt_mesh, d.corres_cons, d.vertex_types, d.adj_faces, trips,
                                     b, d.w_smooth, d.w_identity);
  gx_Vectors3 X;
  return d.solve_least_squares(trips, b, rows, X);
}

/// Differences along the edges of an n by n grid plus one row that holds the
/// first node: AᵀA is the grid's Laplacian with one anchored node.
cholmod_sparse* grid_differences(int n) {
  cholmod_triplet* T = chol_new_triplet(1, static_cast<size_t>(n) * n, 4 * n * n);
  int row = 0;
  chol_triplet_add(T, row++, 0, 1.0);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const int node = i * n + j;
      for (const int next : {j + 1 < n ? node + 1 : -1, i + 1 < n ? node + n : -1}) {
        if (next < 0) continue;
        chol_triplet_add(T, row, node, 1.0);
        chol_triplet_add(T, row++, next, -1.0);
      }
    }
  }
  cholmod_sparse* A = chol_triplet_to_sparse(T);
  chol_free_triplet(&T);
  return A;
}

bool helper_least_squares(cholmod_dense* (*least_squares)(cholmod_sparse*, cholmod_dense*)) {
  chol_start();
  cholmod_sparse* A = grid_differences(150);
  cholmod_dense* y = chol_zeros(A->nrow, 1);
  for (size_t k = 0; k < A->nrow; ++k) static_cast<double*>(y->x)[k] = 1.0 + 0.5 * (k % 3);
  cholmod_dense* x = least_squares(A, y);
  const bool ok = x != nullptr;
  chol_free_dense(&x);
  chol_free_dense(&y);
  chol_free_sparse(&A);
  chol_finish();
  return ok;
}

/// Runs the call with the caller's setting in place and ends the process:
/// status 0 when it succeeded, no thread appeared and the setting is back;
/// otherwise 1, with what was seen on standard error.
[[noreturn]] void run_in_this_process(const std::function<bool()>& call) {
  std::fflush(stdout);
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::_Exit(2);  // progress lines
  omp_set_max_active_levels(kCallersLevels);
  const int before = thread_count();
  const bool ok = call();
  const int after = thread_count();
  const int levels = omp_get_max_active_levels();
  std::fprintf(stderr, "call %s; threads before %d, after %d; max active levels %d (set %d)\n",
               ok ? "succeeded" : "failed", before, after, levels, kCallersLevels);
  std::fflush(stderr);
  std::_Exit(ok && before == after && levels == kCallersLevels ? 0 : 1);
}

struct Call {
  const char* name;
  std::function<bool()> run;
};

const Call kCalls[] = {
    {"solve", [] { return sphere_setup().solve(); }},
    {"solve_phase1", [] { return sphere_setup().solve_phase1(); }},
    {"solve_phase2", [] { return sphere_setup().solve_phase2(); }},
    {"solve_least_squares",
     [] {
       gx_CorrespondenceData d = sphere_setup();
       return solve_literal_rows(d);
     }},
    // The solve profile asks the solver to choose.
    {"solve_with_profile",
     [] {
       gx_SolveProfile profile;
       gx_solve_profile() = &profile;
       const bool ok = sphere_setup().solve() && profile.cholmod_threads_used == 1;
       gx_solve_profile() = nullptr;
       return ok;
     }},
    {"chol_least_squares", [] { return helper_least_squares(chol_least_squares); }},
    // UMFPACK's own factorization has no OpenMP loops; the call must still
    // leave the caller's setting as it found it.
    {"umf_least_squares", [] { return helper_least_squares(umf_least_squares); }},
};

void PrintTo(const Call& call, std::ostream* os) { *os << call.name; }

class CholmodThreads : public ::testing::TestWithParam<Call> {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(CholmodThreads, TheCallStartsNoThreadAndRestoresTheCallersSetting) {
  EXPECT_EXIT(run_in_this_process(GetParam().run), ::testing::ExitedWithCode(0), "threads before");
}

INSTANTIATE_TEST_SUITE_P(EveryCallIntoCholmod, CholmodThreads, ::testing::ValuesIn(kCalls),
                         [](const testing::TestParamInfo<Call>& info) {
                           return std::string(info.param.name);
                         });

TEST(CholmodThreadScope, SetsTheCountForItsLifeAndRestoresTheCallersSetting) {
  struct Case {
    int callers_levels;
    int threads;
    int levels_inside;
  };
  const Case cases[] = {
      {kCallersLevels, 1, 0},  // one thread
      {0, 1, 0},
      {0, 4, 1},  // CHOLMOD's own team, where the caller allowed none
      {kCallersLevels, 4, kCallersLevels},
      {kCallersLevels, 0, kCallersLevels},  // below 1: the setting stays
      {0, -1, 0},
  };
  const int at_start = omp_get_max_active_levels();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "caller " << c.callers_levels << ", threads " << c.threads);
    omp_set_max_active_levels(c.callers_levels);
    {
      const gx_CholmodThreadScope scope(c.threads);
      EXPECT_EQ(omp_get_max_active_levels(), c.levels_inside);
    }
    EXPECT_EQ(omp_get_max_active_levels(), c.callers_levels);
  }
  omp_set_max_active_levels(at_start);
}

}  // namespace
