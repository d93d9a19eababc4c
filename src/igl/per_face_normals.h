#pragma once
#include <Eigen/Core>

namespace igl {

/// @param[in]  V  #V by 3 positions
/// @param[in]  F  #F by 3 vertex indices
/// @param[out] N  #F by 3 unit normals along (v1-v0) x (v2-v0); a zero row for
///                a zero-area face (and for a face with an index outside V);
///                a face with non-finite corners gets a non-finite row
void per_face_normals(const Eigen::MatrixXd& V, const Eigen::MatrixXi& F, Eigen::MatrixXd& N);

}  // namespace igl
