#include "run_settings.h"

#include "load_mesh.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>

std::string src_file = "E:\\Hesk\\Ulvane\\horse_ref.obj";
std::string tgt_file = "E:\\Hesk\\Ulvane\\camel_ref.obj";
std::string cons_file = "E:\\Hesk\\Ulvane\\horse_camel.cons";
double w_closest_end = 100.0;
Eigen::MatrixXd V_src;
Eigen::MatrixXi F_src;
Eigen::MatrixXd V_tgt;
Eigen::MatrixXi F_tgt;
const char* const out_file = "out.obj";

namespace {

/// Reads the weight argument with strtod rules (leading blanks skipped, the
/// longest leading number taken, the rest ignored); false after one line when
/// it holds no number, overflows or underflows a double, or is inf or nan.
bool read_weight(const char* text, double& w) {
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text, &end);
  if (end == text) {
    std::cout << "command line: argument 4 \"" << text
              << "\" (the closest-point weight bound) is not a number" << std::endl;
    return false;
  }
  if (errno == ERANGE) {
    std::cout << "command line: argument 4 \"" << text
              << "\" (the closest-point weight bound) is outside the range of a double"
              << std::endl;
    return false;
  }
  if (!std::isfinite(value)) {
    std::cout << "command line: argument 4 \"" << text
              << "\" (the closest-point weight bound) is not a finite number" << std::endl;
    return false;
  }
  w = value;
  return true;
}

}  // namespace

bool read_command_line(int argc, const char* const* argv) {
  const int n_args = argc - 1;
  if (n_args >= 3) {
    double w = w_closest_end;
    if (n_args >= 4 && !read_weight(argv[4], w)) return false;
    src_file = argv[1];
    tgt_file = argv[2];
    cons_file = argv[3];
    w_closest_end = w;
  } else if (n_args == 2) {
    src_file = argv[1];
    tgt_file = argv[2];
    cons_file = "corres.cons";
  } else {
    std::cout << "the command format should be : programName src_file tgt_file cons_file\n";
  }
  return true;
}

void print_run_settings() {
  std::cout << src_file << "\t" << tgt_file << "\t" << cons_file << "\t" << w_closest_end << "\n"
            << std::flush;
}

bool load_meshes() {
  if (load_mesh(src_file, V_src, F_src) && load_mesh(tgt_file, V_tgt, F_tgt)) return true;
  std::cout << "read model failed!\n" << std::flush;
  return false;
}
