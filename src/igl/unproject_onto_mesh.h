#pragma once
#include <Eigen/Core>

namespace igl {

/// Casts the ray through the screen point pos (pixels, origin bottom left) and
/// finds the nearest face it hits (either side).
/// @param[in]  model, proj  the camera's 4 by 4 matrices
/// @param[in]  viewport     (x, y, width, height)
/// @param[in]  V            #V by 3 positions
/// @param[in]  F            #F by 3 vertex indices; a face naming a vertex
///                          outside V is skipped
/// @param[out] fid          the hit face
/// @param[out] bc           barycentric weights (1-u-v, u, v) of the hit
/// @return false (fid and bc untouched) when the ray hits nothing, the
///         viewport is empty or proj * model is singular; a face of zero area
///         is never hit
bool unproject_onto_mesh(const Eigen::Vector2f& pos, const Eigen::Matrix4f& model,
                         const Eigen::Matrix4f& proj, const Eigen::Vector4f& viewport,
                         const Eigen::MatrixXd& V, const Eigen::MatrixXi& F, int& fid,
                         Eigen::Vector3f& bc);

}  // namespace igl
