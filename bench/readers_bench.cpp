// Speed of the mesh file readers and of the OBJ writer on a mesh of about one
// million triangles, in every format the readers take.
#include "igl/readOBJ.h"
#include "igl/readOFF.h"
#include "igl/readPLY.h"
#include "igl/writeOBJ.h"

#include <benchmark/benchmark.h>

#include <Eigen/Core>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A wavy grid: 708 x 708 vertices, 999 698 triangles, coordinates that need
// all 17 digits.
void make_grid(Eigen::MatrixXd& V, Eigen::MatrixXi& F)
{
  // The divisor is n - 1.0 rather than n - 1, so the division is done in double; i = 0 gives x = 0
  // and i = 707 gives exactly x = 1.
  const int n = 708;
  V.resize(n * n, 3);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const double x = i / (n - 1.0);
      const double y = j / (n - 1.0);
      // Vertex (i, j) goes to row i * n + j, so the rows run along j first; z stays within ±0.1.
      V.row(i * n + j) << x, y, 0.1 * std::sin(7 * x) * std::cos(5 * y);
    }
  }
  // Each of the (n-1)² grid cells becomes two triangles, so 2 · 707 · 707 = 999 698 rows, and f
  // ends exactly at F.rows().
  F.resize(2 * (n - 1) * (n - 1), 3);
  int f = 0;
  for (int i = 0; i + 1 < n; ++i) {
    for (int j = 0; j + 1 < n; ++j) {
      const int a = i * n + j;
      // For the cell at corner a, a + n is the next i and a + 1 is the next j; for example, the
      // cell a = 0 gives (0, 708, 1) and (1, 708, 709), which share the edge 1–708.
      F.row(f++) << a, a + n, a + 1;
      F.row(f++) << a + 1, a + n, a + n + 1;
    }
  }
}

// Writes text lines with a printf format per vertex coordinate.
void write_text(const std::string& path, const std::string& head, const Eigen::MatrixXd& V,
                const Eigen::MatrixXi& F, const char* vertex_format, const char* face_format)
{
  // Any failure ends the process, since no benchmark can run without its file.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::fprintf(stderr, "%s: cannot write the benchmark file\n", path.c_str());
    std::exit(1);
  }
  std::fputs(head.c_str(), file);
  // vertex_format must take three doubles and face_format three ints, which are the element types
  // of V and F.
  for (Eigen::Index v = 0; v < V.rows(); ++v) std::fprintf(file, vertex_format, V(v, 0), V(v, 1), V(v, 2));
  for (Eigen::Index f = 0; f < F.rows(); ++f) std::fprintf(file, face_format, F(f, 0), F(f, 1), F(f, 2));
  std::fclose(file);
}

// The header declares float coordinates and uchar/int face lists; both the ASCII and the binary
// PLY use it, so the two files differ only in encoding.
std::string ply_head(const char* format, const Eigen::MatrixXd& V, const Eigen::MatrixXi& F)
{
  return std::string("ply\nformat ") + format + " 1.0\nelement vertex " + std::to_string(V.rows()) +
         "\nproperty float x\nproperty float y\nproperty float z\nelement face " + std::to_string(F.rows()) +
         "\nproperty list uchar int vertex_indices\nend_header\n";
}

// Binary little endian PLY with float coordinates and uchar/int faces, the
// usual layout of such files. The benchmark hosts are little endian.
void write_binary_ply(const std::string& path, const Eigen::MatrixXd& V, const Eigen::MatrixXi& F)
{
  std::ofstream out(path, std::ios::binary);
  out << ply_head("binary_little_endian", V, F);
  for (Eigen::Index v = 0; v < V.rows(); ++v) {
    // Coordinates are narrowed to float to match the header, so this file holds fewer digits than
    // the OBJ and OFF files.
    const float xyz[3] = {static_cast<float>(V(v, 0)), static_cast<float>(V(v, 1)), static_cast<float>(V(v, 2))};
    out.write(reinterpret_cast<const char*>(xyz), sizeof xyz);
  }
  for (Eigen::Index f = 0; f < F.rows(); ++f) {
    const unsigned char n = 3;
    const std::int32_t corners[3] = {F(f, 0), F(f, 1), F(f, 2)};
    // Each face record is 13 bytes (the count byte, then three int32), written field by field so
    // no padding enters; each vertex record is 12 bytes.
    out.write(reinterpret_cast<const char*>(&n), 1);
    out.write(reinterpret_cast<const char*>(corners), sizeof corners);
  }
}

// The mesh and its files, made once and removed at exit.
struct Files {
  Files()
  {
    make_grid(V, F);
    // The process id in the folder name keeps runs made at the same time from sharing files.
    dir = fs::temp_directory_path() / ("readers_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    obj = (dir / "grid.obj").string();
    obj_6 = (dir / "grid_6digits.obj").string();
    off = (dir / "grid.off").string();
    ply_ascii = (dir / "grid_ascii.ply").string();
    ply_binary = (dir / "grid_binary.ply").string();
    // The library's own writer produces the file that both 17-digit OBJ benchmarks read.
    if (!igl::writeOBJ(obj, V, F)) std::exit(1);
    // Six decimals, as many exporters write OBJ; OBJ counts vertices from 1.
    const Eigen::MatrixXi F1 = F.array() + 1;
    write_text(obj_6, "", V, F1, "v %.6f %.6f %.6f\n", "f %d %d %d\n");
    // OFF counts vertices from 0, so this file takes F rather than F1; the header gives the
    // vertex, face and edge counts, with edges as 0.
    write_text(off, "OFF\n" + std::to_string(V.rows()) + " " + std::to_string(F.rows()) + " 0\n", V, F,
               "%.17g %.17g %.17g\n", "3 %d %d %d\n");
    // 9 significant digits are enough for a float to read back to the same value, which matches
    // the float properties in the header.
    write_text(ply_ascii, ply_head("ascii", V, F), V, F, "%.9g %.9g %.9g\n", "3 %d %d %d\n");
    write_binary_ply(ply_binary, V, F);
  }
  ~Files()
  {
    // The error_code overload does not throw, so a failed removal cannot escape the destructor
    // while the program exits.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  Eigen::MatrixXd V;
  Eigen::MatrixXi F;
  fs::path dir;
  std::string obj, obj_6, off, ply_ascii, ply_binary;
};

Files& files()
{
  // The local static is built on the first call, inside the first benchmark that runs, and is
  // destroyed after main returns; this is what removes the folder.
  static Files instance;
  return instance;
}

using Reader = bool (*)(const std::string&, Eigen::MatrixXd&, Eigen::MatrixXi&);

// With `reuse_outputs`, V and F keep their memory from one read to the next
// (a program that reloads a mesh); without, every read fills new matrices (a
// program that loads a mesh once). The file buffer is new on every read.
void run_reader(benchmark::State& state, Reader reader, const std::string& path, bool reuse_outputs)
{
  // The size is read once, outside the timed loop.
  const std::uintmax_t bytes = fs::file_size(path);
  Eigen::MatrixXd V;
  Eigen::MatrixXi F;
  Eigen::Index vertices = 0;
  Eigen::Index triangles = 0;
  for (auto _ : state) {
    // These are declared inside the loop, so without reuse_outputs their allocation and release
    // are part of each timed iteration.
    Eigen::MatrixXd V_new;
    Eigen::MatrixXi F_new;
    Eigen::MatrixXd& V_out = reuse_outputs ? V : V_new;
    Eigen::MatrixXi& F_out = reuse_outputs ? F : F_new;
    if (!reader(path, V_out, F_out)) {
      state.SkipWithError("the reader failed");
      return;
    }
    // These calls keep the compiler from treating the results of the read as unused.
    benchmark::DoNotOptimize(V_out.data());
    benchmark::DoNotOptimize(F_out.data());
    vertices = V_out.rows();
    triangles = F_out.rows();
  }
  // Only the sizes from the last iteration are checked, against the generated mesh: 501 264
  // vertices and 999 698 triangles.
  if (vertices != files().V.rows() || triangles != files().F.rows()) state.SkipWithError("wrong mesh size");
  // Bytes per read times the number of iterations lets the library report throughput.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  // kIsRate divides by the elapsed time, so the counter is in vertices per second.
  state.counters["vertices/s"] = benchmark::Counter(static_cast<double>(vertices) * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
  state.counters["file MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_readOBJ_17_digits(benchmark::State& state) { run_reader(state, igl::readOBJ, files().obj, true); }
void BM_readOBJ_17_digits_new_outputs(benchmark::State& state) { run_reader(state, igl::readOBJ, files().obj, false); }
void BM_readOBJ_6_digits(benchmark::State& state) { run_reader(state, igl::readOBJ, files().obj_6, true); }
void BM_readOFF(benchmark::State& state) { run_reader(state, igl::readOFF, files().off, true); }
void BM_readPLY_ascii(benchmark::State& state) { run_reader(state, igl::readPLY, files().ply_ascii, true); }
void BM_readPLY_binary_little_endian(benchmark::State& state)
{
  run_reader(state, igl::readPLY, files().ply_binary, true);
}
void BM_readPLY_binary_little_endian_new_outputs(benchmark::State& state)
{
  run_reader(state, igl::readPLY, files().ply_binary, false);
}

// Every iteration overwrites the same file, and the size of the last write is what the throughput
// is based on.
void BM_writeOBJ(benchmark::State& state)
{
  const Files& f = files();
  const std::string path = (f.dir / "written.obj").string();
  for (auto _ : state) {
    if (!igl::writeOBJ(path, f.V, f.F)) {
      state.SkipWithError("the writer failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(path)));
  state.counters["vertices/s"] = benchmark::Counter(static_cast<double>(f.V.rows()) * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

BENCHMARK(BM_readOBJ_17_digits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_readOBJ_17_digits_new_outputs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_readOBJ_6_digits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_readOFF)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_readPLY_ascii)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_readPLY_binary_little_endian)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_readPLY_binary_little_endian_new_outputs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_writeOBJ)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
