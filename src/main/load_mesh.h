#pragma once
#include <Eigen/Core>

#include <string>

/// Reads a triangle mesh with the reader that the extension after the last '.'
/// of `name` names: "off"/"OFF", "obj"/"OBJ" or "ply"/"PLY" (exact case).
/// @param[out] V  #V by 3 vertex positions
/// @param[out] F  #F by 3 vertex indices, 0-based
/// @return false for a name without a dot (after the line "Error: No file
///         extension found in :name"), for any other extension (mixed case and
///         empty included, silently) and when the reader fails (it prints why).
bool load_mesh(std::string name, Eigen::MatrixXd& V, Eigen::MatrixXi& F);
