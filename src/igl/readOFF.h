#pragma once
#include <Eigen/Core>
#include <string>

namespace igl {

/// Reads a triangle mesh from an OFF file. Polygons with more than three
/// corners are fan-triangulated (vertex numbering unchanged).
/// @param[in]  path  file to read
/// @param[out] V     #V by 3 vertex positions
/// @param[out] F     #F by 3 vertex indices, 0-based
/// @return false on any failure, after one line "path:line: reason" on standard
///         error; V and F are then empty.
bool readOFF(const std::string& path, Eigen::MatrixXd& V, Eigen::MatrixXi& F);

}  // namespace igl
