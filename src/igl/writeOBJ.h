#pragma once
#include <Eigen/Core>
#include <string>

namespace igl {

/// Writes "v x y z" lines, then "f a b c" lines with 1-based indices; the
/// coordinates are written with enough digits to read back the same doubles.
/// @param[in] V  #V by 3 vertex positions (non-finite values are written as
///               nan or inf, with one warning line on standard error)
/// @param[in] F  #F by 3 vertex indices, 0-based; an empty V and F give an empty file
/// @return false, after one line on standard error, when the file cannot be
///         written, or (without creating the file) when V or F does not have
///         3 columns or F holds an index outside 0 .. #V-1.
bool writeOBJ(const std::string& path, const Eigen::MatrixXd& V, const Eigen::MatrixXi& F);

}  // namespace igl
