#pragma once
// The closest-point search of the deformation passes.

#include <Eigen/Core>
#include <nanoflann.hpp>

#include "gx_CorrespondenceData.h"

/// k-d tree over the rows of a #points by 3 matrix (squared Euclidean distance).
using gx_PointTree = nanoflann::KDTreeEigenMatrixAdaptor<Eigen::MatrixXd, 3, nanoflann::metric_L2>;

/// Appends, for every free source vertex i in ascending order, the pair (i, t)
/// with t the first of its three nearest target vertices (nearest first) for
/// which normals_agree(sN, tN, i, t, 1e-4) holds; a vertex without such a
/// neighbour gets no pair.
/// @param[in] tree  tree over the target vertices (built); null: no target vertices
/// @param[in] tN    #target vertices by 3 normals
/// @param[in] sN    #source vertices by 3 normals at the current positions
void find_closest_points(const gx_PointTree* tree, const Eigen::MatrixXd& tN,
                         const gx_MeshData& src, const gx_VertexTypeTable& vertex_types,
                         const Eigen::MatrixXd& sN, gx_PairList& closest_pts);
