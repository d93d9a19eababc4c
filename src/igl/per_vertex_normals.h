#pragma once
#include <Eigen/Core>

namespace igl {

enum PerVertexNormalsWeightingType {
  PER_VERTEX_NORMALS_WEIGHTING_TYPE_UNIFORM = 0,
  PER_VERTEX_NORMALS_WEIGHTING_TYPE_AREA = 1,
  PER_VERTEX_NORMALS_WEIGHTING_TYPE_DEFAULT = PER_VERTEX_NORMALS_WEIGHTING_TYPE_UNIFORM,
};

/// @param[in]  V  #V by 3 positions
/// @param[in]  F  #F by 3 vertex indices
/// @param[out] N  #V by 3: the normalised sum of the unit normals of the faces
///                around each vertex (uniform: weight 1 each; area: weight
///                twice the face area); a NaN row for a vertex in no face or
///                whose face normals sum to zero, so every row when F has no
///                rows (0 by 3 or 0 by 0). Faces with an index outside V are
///                skipped.
void per_vertex_normals(const Eigen::MatrixXd& V, const Eigen::MatrixXi& F,
                        PerVertexNormalsWeightingType weighting, Eigen::MatrixXd& N);

}  // namespace igl
