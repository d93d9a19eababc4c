#pragma once
#include <Eigen/Core>
#include <string>

namespace igl {

/// Reads a triangle mesh from a PLY file (ascii, binary_little_endian or
/// binary_big_endian). Polygons with more than three corners are
/// fan-triangulated (vertex numbering unchanged).
/// Reads x, y, z of the element "vertex" and the list vertex_indices (or
/// vertex_index) of the element "face"; every other element and property is
/// skipped, though every value of an ascii body must be a number. Header
/// and ascii lines may end in "\n", "\r\n" or a lone "\r". Errors in binary
/// files name the element and its 0-based index ("path: face 12: reason") in
/// place of a line.
/// A file without a face element gives F 0 by 3; a file without vertices, a
/// face with fewer than 3 corners, an index out of range, a non-finite
/// coordinate and a file shorter than its header announces are failures.
/// @param[in]  path  file to read
/// @param[out] V     #V by 3 vertex positions
/// @param[out] F     #F by 3 vertex indices, 0-based
/// @return false on any failure, after one line "path:line: reason" on standard
///         error; V and F are then empty.
bool readPLY(const std::string& path, Eigen::MatrixXd& V, Eigen::MatrixXi& F);

}  // namespace igl
