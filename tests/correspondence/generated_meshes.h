#pragma once
// Generated mesh pairs for the solver's tests and its bench: geodesic spheres
// of any frequency, and targets made from them by a known map.

#include <Eigen/Core>
#include <Eigen/Geometry>
#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "gx_CorrespondenceData.h"

namespace generated_meshes {

/// Geodesic sphere of radius 1: every face of an icosahedron cut into
/// frequency² triangles, the points pushed onto the sphere. 10·f²+2 vertices,
/// 20·f² faces, outward orientation, one closed component.
inline gx_MeshData geodesic_sphere(int frequency) {
  const double t = (1.0 + std::sqrt(5.0)) / 2.0;
  const double ico_v[12][3] = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0},
                               {0, -1, t}, {0, 1, t}, {0, -1, -t}, {0, 1, -t},
                               {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
  const int ico_f[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                            {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                            {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                            {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  const int n = frequency;
  std::vector<Eigen::Vector3d> points;
  std::map<std::array<int, 3>, int> shared;  // corners and edge points, by their grid key
  auto point_id = [&](const int corner[3], const int weight[3]) {
    std::array<int, 3> key;
    int nonzero = 0, last = -1;
    for (int c = 0; c < 3; ++c) {
      if (weight[c] != 0) ++nonzero, last = c;
    }
    bool is_shared = true;
    if (nonzero == 1) {
      key = {corner[last], -1, 0};
    } else if (nonzero == 2) {
      int a = -1, b = -1;
      for (int c = 0; c < 3; ++c) {
        if (weight[c] == 0) continue;
        if (a < 0)
          a = c;
        else
          b = c;
      }
      if (corner[a] > corner[b]) std::swap(a, b);
      key = {corner[a], corner[b], weight[b]};
    } else {
      is_shared = false;
    }
    if (is_shared) {
      const auto found = shared.find(key);
      if (found != shared.end()) return found->second;
    }
    Eigen::Vector3d p = Eigen::Vector3d::Zero();
    for (int c = 0; c < 3; ++c) {
      p += weight[c] *
           Eigen::Vector3d(ico_v[corner[c]][0], ico_v[corner[c]][1], ico_v[corner[c]][2]);
    }
    points.push_back(p.normalized());
    const int id = static_cast<int>(points.size()) - 1;
    if (is_shared) shared.emplace(key, id);
    return id;
  };
  std::vector<std::array<int, 3>> faces;
  for (const auto& face : ico_f) {
    // grid point (i, j): i steps towards corner 1, j towards corner 2
    std::vector<std::vector<int>> grid(n + 1);
    for (int i = 0; i <= n; ++i) {
      grid[i].resize(n + 1 - i);
      for (int j = 0; i + j <= n; ++j) {
        const int weight[3] = {n - i - j, i, j};
        grid[i][j] = point_id(face, weight);
      }
    }
    for (int i = 0; i < n; ++i) {
      for (int j = 0; i + j < n; ++j) {
        faces.push_back({grid[i][j], grid[i + 1][j], grid[i][j + 1]});
        if (i + j < n - 1) faces.push_back({grid[i + 1][j], grid[i + 1][j + 1], grid[i][j + 1]});
      }
    }
  }
  gx_MeshData mesh;
  mesh.V.resize(static_cast<Eigen::Index>(points.size()), 3);
  for (std::size_t v = 0; v < points.size(); ++v) mesh.V.row(v) = points[v].transpose();
  mesh.F.resize(static_cast<Eigen::Index>(faces.size()), 3);
  for (std::size_t f = 0; f < faces.size(); ++f) {
    mesh.F.row(f) << faces[f][0], faces[f][1], faces[f][2];
  }
  return mesh;
}

/// A rigid motion after a non-uniform scale: p -> R·diag(scale)·p + shift.
struct AffineMap {
  Eigen::Matrix3d linear;
  Eigen::Vector3d shift;
  Eigen::Vector3d operator()(const Eigen::Vector3d& p) const { return linear * p + shift; }
};

inline AffineMap example_map() {
  const Eigen::Matrix3d R =
      Eigen::AngleAxisd(0.7, Eigen::Vector3d(1.0, 2.0, 0.5).normalized()).toRotationMatrix();
  return {R * Eigen::Vector3d(1.3, 0.8, 1.1).asDiagonal(), Eigen::Vector3d(0.5, -0.2, 0.3)};
}

/// Radial bumps of the given height on a point of the unit sphere.
inline Eigen::Vector3d bumped(const Eigen::Vector3d& p, double height) {
  const double r = 1.0 + height * std::sin(3.0 * p.x()) * std::cos(2.0 * p.y()) * std::cos(p.z());
  return r * p;
}

/// The mesh with every vertex moved by map(bumped(v, height)).
inline gx_MeshData mapped(const gx_MeshData& mesh, const AffineMap& map, double height) {
  gx_MeshData out = mesh;
  for (Eigen::Index v = 0; v < mesh.V.rows(); ++v) {
    out.V.row(v) = map(bumped(mesh.V.row(v).transpose(), height)).transpose();
  }
  return out;
}

/// Marker pairs for `count` source vertices spread over the mesh: each source
/// vertex with the target vertex nearest to its image under the same map.
inline gx_PairList markers_to_nearest(const gx_MeshData& src, const gx_MeshData& tgt,
                                      const AffineMap& map, double height, int count) {
  gx_PairList pairs;
  const Eigen::Index n = src.V.rows();
  for (int m = 0; m < count; ++m) {
    const int v = static_cast<int>((n * m) / count + (n / count) / 2);
    const Eigen::RowVector3d image = map(bumped(src.V.row(v).transpose(), height)).transpose();
    Eigen::Index best = 0;
    (tgt.V.rowwise() - image).rowwise().squaredNorm().minCoeff(&best);
    pairs.emplace_back(v, static_cast<int>(best));
  }
  return pairs;
}

/// A solver set up to deform a sphere of the given frequency onto a bumped,
/// stretched sphere of frequency - 1, with 12 markers: 30·f² unknowns, ten
/// closest-point passes.
inline gx_CorrespondenceData sphere_onto_bumped_sphere(int frequency) {
  const double height = 0.1;
  const gx_MeshData src = geodesic_sphere(frequency);
  const gx_MeshData tgt = mapped(geodesic_sphere(frequency - 1), example_map(), height);
  gx_CorrespondenceData d;
  d.set_corres_cons(markers_to_nearest(src, tgt, example_map(), height, 12));
  d.set_mesh(src.V, src.F, true);
  d.set_mesh(tgt.V, tgt.F, false);
  return d;
}

/// Length of the diagonal of the bounding box of the rows of V.
inline double bounding_box_diagonal(const Eigen::MatrixXd& V) {
  return (V.colwise().maxCoeff() - V.colwise().minCoeff()).norm();
}

}  // namespace generated_meshes
