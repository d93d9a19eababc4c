#pragma once
#include <Eigen/Core>

namespace igl {

/// @param[out] N  #F by 3 unit normals along (v1-v0) x (v2-v0); a zero row for
///                a zero-area face
void per_face_normals(const Eigen::MatrixXd& V, const Eigen::MatrixXi& F, Eigen::MatrixXd& N);

}  // namespace igl
