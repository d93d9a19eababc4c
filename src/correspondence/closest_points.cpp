/*
 * Pairs free source vertices with nearby target vertices whose normals roughly match the source
 * normal, for the closest-point terms of phase 2. Only vertices that have both a type entry and a
 * source row are searched.
 */
#include "closest_points.h"

#include <algorithm>
#include <cstddef>

void find_closest_points(const gx_PointTree* tree, const Eigen::MatrixXd& tN,
                         const gx_MeshData& src, const gx_VertexTypeTable& vertex_types,
                         const Eigen::MatrixXd& sN, gx_PairList& closest_pts) {
  if (tree == nullptr) return;
  std::size_t ret_indexes[3];
  double out_dists_sqr[3];
  // Room for three neighbours; init rebinds the result set to the arrays and empties it, so every
  // vertex starts a fresh search.
  nanoflann::KNNResultSet<double> resultSet(3);
  // Vertices past the source's rows have no position to search from.
  const int n_vertices =
      src.V.cols() == 3
          ? static_cast<int>(std::min<std::size_t>(vertex_types.type.size(), src.V.rows()))
          : 0;
  for (int i = 0; i < n_vertices; ++i) {
    if (vertex_types.type[i] != FreeVertex) continue;
    const double query_pt[3] = {src.V(i, 0), src.V(i, 1), src.V(i, 2)};
    resultSet.init(ret_indexes, out_dists_sqr);
    // Exact search (eps 0) with sorted results, so the break below keeps the nearest agreeing
    // neighbour.
    tree->index->findNeighbors(resultSet, query_pt, nanoflann::SearchParams(10, 0, true));
    for (std::size_t n = 0; n < resultSet.size(); ++n) {
      const int t = static_cast<int>(ret_indexes[n]);
      if (normals_agree(sN, tN, i, t, 1e-4)) {
        closest_pts.emplace_back(i, t);
        break;
      }
    }
  }
}
