// Times a whole correspondence solve, stage by stage, on real and generated
// mesh pairs: the solver's own path (gx_CorrespondenceData::solve) or, with
// --literal, the plain path (triplets -> A -> Aᵀ -> AᵀA, a new CHOLMOD
// analysis and factorization for every system) built from the same row
// builders.
//
//   solver_bench [--case cat-lion|25k|100k|200k|300k|400k] [--literal] [--blas-threads N]
//                [--cholmod-threads N] [--runs R] [--compare] [--busy N]
//
// --compare runs both paths once and prints the largest vertex difference
// relative to the bounding-box diagonal. Peak memory is that of the process,
// so compare the paths in separate runs. --busy N runs the solves beside N
// processes that keep a core busy each (as on a machine shared with other
// work). Each run's CPU time is that of the whole process, all threads.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <Eigen/CholmodSupport>
#include <Eigen/SparseCore>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "../tests/correspondence/generated_meshes.h"
#include "cholmod_threads.h"
#include "closest_points.h"
#include "corres_cons_file.h"
#include "gx_CorrespondenceData.h"
#include "per_face_normals.h"
#include "per_vertex_normals.h"
#include "readOBJ.h"
#include "solve_profile.h"

extern "C" {
// These are OpenBLAS's C entry points, declared here with C linkage.
void openblas_set_num_threads(int num_threads);
int openblas_get_num_threads(void);
}

namespace {

using Clock = std::chrono::steady_clock;
// The steady clock gives wall time that does not jump when the system clock is changed.
double since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

/// User and system time of the whole process (every thread), in seconds.
double process_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Seconds and microseconds are added separately for user and system time.
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

/// Processes that keep one core busy each for the life of the object.
class BusyProcesses {
 public:
  explicit BusyProcesses(int count) {
    for (int i = 0; i < count; ++i) {
      // A failed fork returns a negative value and is not recorded, so count() can be below the
      // number asked for.
      const pid_t pid = fork();
      if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the bench
        // The volatile counter keeps the compiler from removing the endless loop, so the child
        // never returns into the bench's code.
        volatile unsigned long spin = 0;
        for (;;) spin = spin + 1;
      }
      if (pid > 0) children.push_back(pid);
    }
  }
  ~BusyProcesses() {
    // Every child is killed first and then all are reaped, so they stop together and leave no
    // zombies.
    for (const pid_t pid : children) kill(pid, SIGKILL);
    for (const pid_t pid : children) waitpid(pid, nullptr, 0);
  }
  BusyProcesses(const BusyProcesses&) = delete;
  BusyProcesses& operator=(const BusyProcesses&) = delete;
  int count() const { return static_cast<int>(children.size()); }

 private:
  std::vector<pid_t> children;
};

struct Input {
  std::string name;
  gx_MeshData src, tgt;
  gx_PairList pairs;
};

bool load_case(const std::string& name, Input& in) {
  in.name = name;
  if (name == "cat-lion") {
    const std::string dir = std::string(CT_SHARED_DATA_DIR) + "/cat-lion/";
    if (!igl::readOBJ(dir + "cat-reference.obj", in.src.V, in.src.F) ||
        !igl::readOBJ(dir + "lion-reference.obj", in.tgt.V, in.tgt.F) ||
        !read_cons_pairs((dir + "cat-lion.cons").c_str(), in.pairs)) {
      std::fprintf(stderr, "%s: cannot read the cat-lion data\n", dir.c_str());
      return false;
    }
    return true;
  }
  // about 30·f² unknowns for a geodesic sphere of frequency f
  int frequency = 0;
  // With about 30·f² unknowns, these frequencies give 30·29² = 25 230, 30·58² = 100 920, 30·82² =
  // 201 720, 30·100² = 300 000 and 30·115² = 396 750.
  if (name == "25k") frequency = 29;
  if (name == "100k") frequency = 58;
  if (name == "200k") frequency = 82;
  if (name == "300k") frequency = 100;
  if (name == "400k") frequency = 115;
  if (frequency == 0) {
    std::fprintf(stderr, "unknown case '%s' (cat-lion, 25k, 100k, 200k, 300k, 400k)\n",
                 name.c_str());
    return false;
  }
  using namespace generated_meshes;
  const AffineMap map = example_map();
  const double height = 0.05;
  in.src = geodesic_sphere(frequency);
  // The target is built at nine tenths of the source's frequency, using integer division (29 gives
  // 26), so the two meshes differ in size.
  in.tgt = mapped(geodesic_sphere(frequency * 9 / 10), map, height);
  in.pairs = markers_to_nearest(in.src, in.tgt, map, height, 20);
  return true;
}

void set_up(const Input& in, gx_CorrespondenceData& data) {
  data.set_corres_cons(in.pairs);
  data.set_mesh(in.src.V, in.src.F, true);
  data.set_mesh(in.tgt.V, in.tgt.F, false);
}

/// Keeps the solver's progress lines off the bench's report.
class QuietStdout {
 public:
  QuietStdout() {
    // Buffered output is flushed before fd 1 moves, so lines already printed still reach the
    // terminal.
    std::fflush(stdout);
    saved = dup(1);
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    close(null_fd);
  }
  ~QuietStdout() {
    // Both the iostream and the stdio buffers are flushed while fd 1 still points to /dev/null, so
    // the solver's pending output does not appear once fd 1 is restored.
    std::cout << std::flush;
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
  }

 private:
  int saved;
};

/// Stage times of one system, in the bench's own columns.
struct Row {
  int rows = 0;
  double build = 0, assembly = 0, ata = 0, pattern = 0, analysis = 0, factor = 0, solves = 0;
  double normals_search = 0, apply = 0;
  // sum includes apply, which has no column of its own in the report.
  double sum() const {
    return build + assembly + ata + pattern + analysis + factor + solves + normals_search + apply;
  }
};

struct Run {
  std::vector<Row> systems;
  double tree_normals = 0, correspondence = 0, total = 0;
  double cpu = 0;  ///< process CPU time of the whole solve
  bool ok = true;
  // This holds a copy of the source vertices after the solve; --compare measures the difference
  // between the two paths with it.
  Eigen::MatrixXd V;
};

// ---- the plain path -------------------------------------------------------

bool literal_system(gx_CorrespondenceData& d, const gx_PairList* closest, double w, Row& row) {
  // The row count is three per adj_faces entry and three per source face, plus one per closest
  // pair; it sizes b and the reserve, while A is sized by the count the builders actually return.
  const int rows = 3 * static_cast<int>(d.adj_faces.size() + d.src_mesh.F.rows()) +
                   (closest != nullptr ? static_cast<int>(closest->size()) : 0);
  gx_Triplets trips;
  gx_Vectors3 b;
  for (auto& v : b) v.resize(rows);
  auto t = Clock::now();
  // The reserve falls inside the timed row build.
  trips.reserve(8 * static_cast<std::size_t>(rows));
  const int made =
      closest == nullptr
          ? d.build_base_rows(d.tgt_mesh, d.corres_cons, d.vertex_types, d.adj_faces, trips, b,
                              d.w_smooth, d.w_identity)
          : d.build_rows_with_closest(d.tgt_mesh, d.corres_cons, d.vertex_types, d.adj_faces,
                                      *closest, trips, b, d.w_smooth, d.w_identity, w);
  row.build = since(t);
  row.rows = made;

  // The unknowns are the free vertices plus one per source face, which is the same count main
  // prints.
  const int n = d.vertex_types.n_free + static_cast<int>(d.src_mesh.F.rows());
  t = Clock::now();
  Eigen::SparseMatrix<double> A(made, n);
  A.setFromTriplets(trips.begin(), trips.end());
  row.assembly = since(t);
  // Swapping with an empty vector frees the triplets before AᵀA is formed, which lowers peak
  // memory.
  gx_Triplets().swap(trips);

  t = Clock::now();
  // Aᵀ is kept because the right-hand sides Aᵀb are formed with it after factorization.
  const Eigen::SparseMatrix<double> At = A.transpose();
  Eigen::SparseMatrix<double> AtA = At * A;
  AtA.makeCompressed();
  row.ata = since(t);

  Eigen::CholmodDecomposition<Eigen::SparseMatrix<double>> solver;
  // Setting print to 0 silences CHOLMOD's own messages.
  solver.cholmod().print = 0;
  t = Clock::now();
  solver.analyzePattern(AtA);
  row.analysis = since(t);
  t = Clock::now();
  solver.factorize(AtA);
  row.factor = since(t);
  // On failure, the row keeps the times measured up to the factorization, and solves and apply are
  // not run.
  if (solver.info() != Eigen::Success) return false;
  gx_Vectors3 X;
  t = Clock::now();
  // All three coordinate right-hand sides share one factorization of AᵀA.
  for (int k = 0; k < 3; ++k) X[k] = solver.solve(At * b[k]);
  row.solves = since(t);
  t = Clock::now();
  apply_deformation(d.src_mesh, d.tgt_mesh, d.corres_cons, d.vertex_types, X);
  row.apply = since(t);
  return true;
}

Run literal_solve(gx_CorrespondenceData& d) {
  Run run;
  const double cpu_start = process_cpu_seconds();
  const auto start = Clock::now();
  run.systems.emplace_back();
  run.ok = literal_system(d, nullptr, 0.0, run.systems.back());
  if (run.ok) {
    auto t = Clock::now();
    // The tree and the target normals are built once before the loop and timed as tree_normals.
    gx_PointTree tree(3, std::cref(d.tgt_mesh.V), 10);
    tree.index->buildIndex();
    Eigen::MatrixXd tN, sN;
    igl::per_vertex_normals(d.tgt_mesh.V, d.tgt_mesh.F,
                            igl::PER_VERTEX_NORMALS_WEIGHTING_TYPE_UNIFORM, tN);
    run.tree_normals = since(t);
    gx_PairList closest;
    closest.reserve(d.vertex_types.n_free);
    // The loop stops on the first failed system; for example, begin 1, step 1 and end 4 give w =
    // 1, 2, 3, which makes four systems including the first.
    for (double w = d.w_closest_begin; run.ok && d.w_closest_end > w; w += d.w_closest_step) {
      Row row;
      t = Clock::now();
      closest.clear();
      // Source normals are recomputed on every pass, after the previous system's apply.
      igl::per_vertex_normals(d.src_mesh.V, d.src_mesh.F,
                              igl::PER_VERTEX_NORMALS_WEIGHTING_TYPE_UNIFORM, sN);
      find_closest_points(&tree, tN, d.src_mesh, d.vertex_types, sN, closest);
      row.normals_search = since(t);
      run.ok = literal_system(d, &closest, w, row);
      // The row is pushed even when its system failed, so its partial times stay in the run.
      run.systems.push_back(row);
    }
  }
  if (run.ok) {
    const auto t = Clock::now();
    // Triangle matching runs only when every system succeeded.
    match_triangles(d.src_mesh, d.tgt_mesh, d.tri_pairs);
    run.correspondence = since(t);
  }
  run.total = since(start);
  // RUSAGE_SELF does not count other processes, so the busy processes' CPU is not included.
  run.cpu = process_cpu_seconds() - cpu_start;
  run.V = d.src_mesh.V;
  return run;
}

// ---- the solver's own path ------------------------------------------------

Run fast_solve(gx_CorrespondenceData& d, int blas_threads, int cholmod_threads) {
  gx_SolveProfile profile;
  profile.blas_threads = blas_threads;
  profile.cholmod_threads = cholmod_threads;
  // The profile is a local, so the global pointer is cleared after the solve rather than left
  // pointing at it.
  gx_solve_profile() = &profile;
  Run run;
  const double cpu_start = process_cpu_seconds();
  {
    QuietStdout quiet;
    run.ok = d.solve();
  }
  run.cpu = process_cpu_seconds() - cpu_start;
  gx_solve_profile() = nullptr;
  for (const auto& s : profile.systems) {
    Row row;
    row.rows = s.rows;
    row.build = s.coefficients;
    row.pattern = s.pattern;
    row.ata = s.fill;  // AᵀA and Aᵀb filled straight from the rows
    row.analysis = s.analysis;
    row.factor = s.factorization;
    row.solves = s.solves;
    // Normals and the closest-point search share one column to match the plain path's
    // normals_search; assembly stays 0 on this path, and pattern stays 0 on the plain path.
    row.normals_search = s.normals + s.closest_search;
    row.apply = s.apply;
    run.systems.push_back(row);
  }
  run.tree_normals = profile.target_tree_and_normals;
  run.correspondence = profile.triangle_correspondence;
  run.total = profile.total;
  run.V = d.src_mesh.V;
  return run;
}

// ---- report -----------------------------------------------------------------

std::string cholmod_threads_text(int threads) {
  // Zero and negative counts both give the first text.
  if (threads < 1) return "(OpenMP setting as it is)";
  if (threads > 1) return "(CHOLMOD's team as built)";
  return "1";
}

// The vector is taken by value so sorting leaves the caller's order alone; for example, {3,1,2}
// gives 2 and {4,1,3,2} gives (2+3)/2 = 2.5. It must not be empty, which --runs ensures by being
// at least 1.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

double peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // On Linux, ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes of 1024² bytes.
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void report(const std::string& title, const std::vector<Run>& runs) {
  // Every run is assumed to have as many systems as the first run.
  const std::size_t n_systems = runs.front().systems.size();
  auto med = [&](auto get) {
    std::vector<double> v;
    for (const auto& r : runs) v.push_back(get(r));
    return median(v);
  };
  std::printf("%s (median of %zu runs, seconds)\n", title.c_str(), runs.size());
  std::printf("%-7s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s\n", "system", "rows", "rowbuild",
              "assembly", "AtA", "pattern", "analysis", "factor", "solves", "nrm+knn", "sum");
  Row total;
  // The "all" row adds up the per-system medians; it is not the median of the per-run sums.
  for (std::size_t s = 0; s < n_systems; ++s) {
    Row m;
    m.rows = runs.front().systems[s].rows;
    m.build = med([&](const Run& r) { return r.systems[s].build; });
    m.assembly = med([&](const Run& r) { return r.systems[s].assembly; });
    m.ata = med([&](const Run& r) { return r.systems[s].ata; });
    m.pattern = med([&](const Run& r) { return r.systems[s].pattern; });
    m.analysis = med([&](const Run& r) { return r.systems[s].analysis; });
    m.factor = med([&](const Run& r) { return r.systems[s].factor; });
    m.solves = med([&](const Run& r) { return r.systems[s].solves; });
    m.normals_search = med([&](const Run& r) { return r.systems[s].normals_search; });
    m.apply = med([&](const Run& r) { return r.systems[s].apply; });
    std::printf("%-7zu %8d %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f\n", s, m.rows,
                m.build, m.assembly, m.ata, m.pattern, m.analysis, m.factor, m.solves,
                m.normals_search, m.sum());
    total.build += m.build, total.assembly += m.assembly, total.ata += m.ata;
    total.pattern += m.pattern, total.analysis += m.analysis, total.factor += m.factor;
    total.solves += m.solves, total.normals_search += m.normals_search, total.apply += m.apply;
  }
  std::printf("%-7s %8s %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f\n", "all", "",
              total.build, total.assembly, total.ata, total.pattern, total.analysis, total.factor,
              total.solves, total.normals_search, total.sum());
  std::printf("k-d tree + target normals %.3f, triangle correspondence %.3f\n",
              med([](const Run& r) { return r.tree_normals; }),
              med([](const Run& r) { return r.correspondence; }));
  std::printf("total solve %.3f s (runs:", med([](const Run& r) { return r.total; }));
  for (const auto& r : runs) std::printf(" %.3f", r.total);
  std::printf("), peak RSS %.0f MB\n", peak_rss_mb());
  std::printf("process CPU %.3f s (runs:", med([](const Run& r) { return r.cpu; }));
  // A value over 100 % means more than one core was busy on average; for example, 3 s of CPU over
  // 1.5 s of wall time gives 200 %.
  for (const auto& r : runs) std::printf(" %.3f = %.0f %%", r.cpu, 100.0 * r.cpu / r.total);
  std::printf(")\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::string name = "25k";
  bool literal = false, compare = false;
  int runs = 3, blas_threads = 1, cholmod_threads = 0, busy = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but comes last falls through to the usage message; atoi gives 0
    // for text that is not a number.
    if (arg == "--case" && i + 1 < argc)
      name = argv[++i];
    else if (arg == "--literal")
      literal = true;
    else if (arg == "--compare")
      compare = true;
    else if (arg == "--runs" && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--blas-threads" && i + 1 < argc)
      blas_threads = std::atoi(argv[++i]);
    else if (arg == "--cholmod-threads" && i + 1 < argc)
      cholmod_threads = std::atoi(argv[++i]);
    else if (arg == "--busy" && i + 1 < argc)
      busy = std::max(0, std::atoi(argv[++i]));
    else {
      std::fprintf(
          stderr,
          "usage: %s [--case cat-lion|25k|100k|200k|300k|400k] [--literal] [--compare] "
          "[--runs R] [--blas-threads N (0: the solver's own choice, -1: the BLAS default)] "
          "[--cholmod-threads N (0: the solver's own choice, 1: one thread, above 1: CHOLMOD's "
          "team as built, -1: the OpenMP setting as it is)] "
          "[--busy N (processes that keep a core busy each)]\n",
          argv[0]);
      return 2;
    }
  }
  Input in;
  if (!load_case(name, in)) return 1;
  // A throwaway data object is set up here only to count the unknowns.
  const int unknowns = [&] {
    gx_CorrespondenceData d;
    set_up(in, d);
    return d.vertex_types.n_free + static_cast<int>(d.src_mesh.F.rows());
  }();
  std::printf(
      "case %s: %d source vertices, %d source faces, %d target vertices, %d markers, "
      "%d unknowns\n",
      name.c_str(), static_cast<int>(in.src.V.rows()), static_cast<int>(in.src.F.rows()),
      static_cast<int>(in.tgt.V.rows()), static_cast<int>(in.pairs.size()), unknowns);

  // The plain path calls CHOLMOD itself, with the count the solver would use.
  const int literal_cholmod_threads =
      cholmod_threads != 0 ? cholmod_threads : gx_cholmod_threads_for(unknowns);
  // The busy processes start after loading and live until main returns, so they run beside the
  // --compare solves and every timed run.
  const BusyProcesses busy_processes(busy);
  if (busy_processes.count() > 0) {
    std::printf("beside %d busy processes\n", busy_processes.count());
  }

  if (compare) {
    // Each path gets its own data object set up from the same input, so the solve of one does not
    // change the other's starting mesh.
    gx_CorrespondenceData a, b;
    set_up(in, a);
    set_up(in, b);
    // A positive count is used as given, 0 becomes 1, and a negative count leaves the BLAS default
    // alone.
    if (blas_threads >= 0) openblas_set_num_threads(blas_threads > 0 ? blas_threads : 1);
    Run plain;
    {
      const gx_CholmodThreadScope scope(literal_cholmod_threads);
      QuietStdout quiet;
      plain = literal_solve(a);
    }
    const Run fast = fast_solve(b, blas_threads, cholmod_threads);
    if (!plain.ok || !fast.ok) {
      std::printf("a solve failed (plain %d, fast %d)\n", plain.ok, fast.ok);
      return 1;
    }
    const double diagonal = generated_meshes::bounding_box_diagonal(plain.V);
    // This is the largest Euclidean distance between matching rows of the two solved source
    // meshes.
    const double diff = (plain.V - fast.V).rowwise().norm().maxCoeff();
    std::printf(
        "largest vertex difference %.3e = %.3e of the bounding-box diagonal (%.4f); "
        "triangle pairs %zu / %zu\n",
        diff, diff / diagonal, diagonal, a.tri_pairs.size(), b.tri_pairs.size());
    return 0;
  }

  std::vector<Run> results;
  for (int r = 0; r < runs; ++r) {
    // A fresh data object for each run keeps a run from starting on the mesh deformed by the
    // previous one.
    gx_CorrespondenceData d;
    set_up(in, d);
    if (literal) {
      if (blas_threads >= 0) openblas_set_num_threads(blas_threads > 0 ? blas_threads : 1);
      const gx_CholmodThreadScope scope(literal_cholmod_threads);
      QuietStdout quiet;
      results.push_back(literal_solve(d));
    } else {
      results.push_back(fast_solve(d, blas_threads, cholmod_threads));
    }
    if (!results.back().ok) {
      std::printf("the solve failed\n");
      return 1;
    }
  }
  // The CHOLMOD text uses the plain path's count, even for the solver path.
  report(std::string(literal ? "plain path" : "solver path") + ", BLAS threads " +
             (blas_threads > 0 ? std::to_string(blas_threads) : std::string("(solver's choice)")) +
             ", CHOLMOD threads " + cholmod_threads_text(literal_cholmod_threads),
         results);
  return 0;
}
