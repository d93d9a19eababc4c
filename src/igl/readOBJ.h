#pragma once
#include <Eigen/Core>
#include <string>

namespace igl {

/// Reads a triangle mesh from an OBJ file. Polygons with more than three
/// corners are fan-triangulated (vertex numbering unchanged).
/// Only "v" (x y z, then optionally w or a colour r g b, which are ignored)
/// and "f" records are read; a face corner may be i, i/t, i//n or i/t/n with
/// integers t and n (not used), and a negative i counts back from the last
/// vertex read so far; '#' starts a comment; other records are skipped. Lines
/// may end in "\n", "\r\n" or a lone "\r".
/// A file with vertices and no faces gives F 0 by 3; a file without vertices,
/// a face with fewer than 3 corners, an index 0 or out of range, a non-finite
/// coordinate, anything else after x y z and a malformed corner are failures.
/// @param[in]  path  file to read
/// @param[out] V     #V by 3 vertex positions
/// @param[out] F     #F by 3 vertex indices, 0-based
/// @return false on any failure, after one line "path:line: reason" on standard
///         error; V and F are then empty.
bool readOBJ(const std::string& path, Eigen::MatrixXd& V, Eigen::MatrixXi& F);

}  // namespace igl
