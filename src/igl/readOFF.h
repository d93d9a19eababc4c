#pragma once
#include <Eigen/Core>
#include <string>

namespace igl {

/// Reads a triangle mesh from an OFF file. Polygons with more than three
/// corners are fan-triangulated (vertex numbering unchanged).
/// The header keyword is OFF, optionally prefixed by ST, C and N (the extra
/// columns they announce, 2 texture coordinates, a colour of 3 or 4 numbers
/// and 3 normal coordinates, are ignored, as are face colours of 1, 3 or 4
/// numbers); the counts may follow it on the same line; '#' starts a comment.
/// Indices are 0-based. Lines may end in "\n", "\r\n" or a lone "\r".
/// A file with vertices and no faces gives F 0 by 3; a file without vertices,
/// fewer vertices or faces than announced, a face with fewer than 3 corners,
/// an index out of range, a non-finite coordinate and a line with more or
/// other values than announced are failures.
/// @param[in]  path  file to read
/// @param[out] V     #V by 3 vertex positions
/// @param[out] F     #F by 3 vertex indices, 0-based
/// @return false on any failure, after one line "path:line: reason" on standard
///         error; V and F are then empty.
bool readOFF(const std::string& path, Eigen::MatrixXd& V, Eigen::MatrixXi& F);

}  // namespace igl
