#include "run_settings.h"

#include "load_mesh.h"

#include <cctype>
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

/// Length of the longest decimal number at the start of `text`: an optional
/// sign, digits with at most one decimal point (at least one digit), and an
/// exponent only when digits follow its 'e' or 'E' and optional sign. 0 when
/// the text does not start with one; hexadecimal, "inf" and "nan" are no
/// decimal numbers ("0x10" starts with the number "0").
size_t decimal_number_length(const char* text) {
  const auto digits_at = [text](size_t i) {
    size_t n = 0;
    while (std::isdigit(static_cast<unsigned char>(text[i + n]))) ++n;
    return n;
  };
  size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  const size_t whole = digits_at(i);
  i += whole;
  size_t fraction = 0;
  if (text[i] == '.') {
    fraction = digits_at(i + 1);
    i += 1 + fraction;
  }
  if (whole + fraction == 0) return 0;
  if (text[i] == 'e' || text[i] == 'E') {
    const size_t sign = (text[i + 1] == '+' || text[i + 1] == '-') ? 1 : 0;
    const size_t exponent = digits_at(i + 1 + sign);
    if (exponent > 0) i += 1 + sign + exponent;
  }
  return i;
}

/// Reads the weight argument as a decimal number: leading white space skipped,
/// the longest leading decimal number taken (rounded to the nearest double,
/// subnormal values included), the rest ignored. False after one line when it
/// holds no decimal number or its value lies beyond the largest double.
bool read_weight(const char* text, double& w) {
  const char* start = text;
  while (std::isspace(static_cast<unsigned char>(*start))) ++start;
  const size_t length = decimal_number_length(start);
  if (length == 0) {
    std::cout << "command line: argument 4 \"" << text
              << "\" (the closest-point weight bound) is not a number" << std::endl;
    return false;
  }
  // Only the number itself goes to strtod, which then reads it as decimal.
  const double value = std::strtod(std::string(start, length).c_str(), nullptr);
  if (!std::isfinite(value)) {
    std::cout << "command line: argument 4 \"" << text
              << "\" (the closest-point weight bound) is outside the range of a double"
              << std::endl;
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
