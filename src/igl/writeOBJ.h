#pragma once
#include <Eigen/Core>
#include <string>

namespace igl {

/// Writes "v x y z" lines, then "f a b c" lines with 1-based indices; the
/// coordinates are written with enough digits to read back the same doubles.
/// @return false, after one line on standard error, when the file cannot be written.
bool writeOBJ(const std::string& path, const Eigen::MatrixXd& V, const Eigen::MatrixXi& F);

}  // namespace igl
