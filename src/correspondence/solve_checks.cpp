#include "solve_checks.h"

#include <numeric>

namespace {

bool check_mesh(const gx_MeshData& mesh, const char* name, std::string& reason) {
  if (mesh.V.rows() > 0 && mesh.V.cols() != 3) {
    reason = std::string("the ") + name + " vertex matrix has " + std::to_string(mesh.V.cols()) +
             " columns instead of 3";
    return false;
  }
  if (mesh.F.rows() > 0 && mesh.F.cols() != 3) {
    reason = std::string("the ") + name + " face matrix has " + std::to_string(mesh.F.cols()) +
             " columns instead of 3";
    return false;
  }
  for (Eigen::Index v = 0; v < mesh.V.rows(); ++v) {
    if (!mesh.V.row(v).allFinite()) {
      reason = std::string(name) + " vertex " + std::to_string(v) + " has a non-finite coordinate";
      return false;
    }
  }
  const Eigen::Index n_vertices = mesh.V.rows();
  for (Eigen::Index f = 0; f < mesh.F.rows(); ++f) {
    for (int c = 0; c < 3; ++c) {
      const int v = mesh.F(f, c);
      if (v < 0 || v >= n_vertices) {
        reason = std::string(name) + " face " + std::to_string(f) + " names vertex " +
                 std::to_string(v) + ", outside the " + std::to_string(n_vertices) + " " + name +
                 " vertices";
        return false;
      }
    }
  }
  return true;
}

int find_root(std::vector<int>& parent, int v) {
  while (parent[v] != v) {
    parent[v] = parent[parent[v]];
    v = parent[v];
  }
  return v;
}

}  // namespace

bool check_solve_input(const gx_CorrespondenceData& data, std::string& reason) {
  if (!check_mesh(data.src_mesh, "source", reason) ||
      !check_mesh(data.tgt_mesh, "target", reason)) {
    return false;
  }
  const gx_VertexTypeTable& table = data.vertex_types;
  const int n_vertices = static_cast<int>(data.src_mesh.V.rows());
  if (static_cast<int>(table.type.size()) != n_vertices ||
      static_cast<int>(table.index.size()) != n_vertices ||
      table.n_free + table.n_marker != n_vertices || table.n_free < 0) {
    reason = "the vertex classification does not fit the " + std::to_string(n_vertices) +
             " source vertices (set the marker pairs before the source mesh)";
    return false;
  }
  const int n_pairs = static_cast<int>(data.corres_cons.size());
  const int n_target = static_cast<int>(data.tgt_mesh.V.rows());
  for (int v = 0; v < n_vertices; ++v) {
    const int i = table.index[v];
    if (table.type[v] == FreeVertex) {
      if (i < 0 || i >= table.n_free) {
        reason = "source vertex " + std::to_string(v) + " has free number " + std::to_string(i) +
                 ", outside 0.." + std::to_string(table.n_free - 1);
        return false;
      }
    } else if (i < 0 || i >= n_pairs) {
      reason = "marker vertex " + std::to_string(v) + " names marker pair " + std::to_string(i) +
               " of " + std::to_string(n_pairs);
      return false;
    } else if (data.corres_cons[i].second < 0 || data.corres_cons[i].second >= n_target) {
      reason = "marker vertex " + std::to_string(v) + " is paired with target vertex " +
               std::to_string(data.corres_cons[i].second) + ", outside the " +
               std::to_string(n_target) + " target vertices";
      return false;
    }
  }
  for (const auto& pair : data.adj_faces) {
    const int n_faces = static_cast<int>(data.src_mesh.F.rows());
    if (pair.first < 0 || pair.first >= n_faces || pair.second < 0 || pair.second >= n_faces) {
      reason = "the adjacent face pair (" + std::to_string(pair.first) + ", " +
               std::to_string(pair.second) + ") is outside the " + std::to_string(n_faces) +
               " source faces";
      return false;
    }
  }
  return true;
}

bool check_positions_determined(const gx_MeshData& src, const gx_VertexTypeTable& vertex_types,
                                std::string& reason) {
  const int n_vertices = static_cast<int>(vertex_types.type.size());
  if (vertex_types.n_free == 0) return true;
  if (vertex_types.n_marker == 0) {
    reason = "there are no marker pairs, so nothing fixes the position of the source mesh";
    return false;
  }
  std::vector<int> parent(n_vertices);
  std::iota(parent.begin(), parent.end(), 0);
  std::vector<char> in_face(n_vertices, 0);
  for (Eigen::Index f = 0; f < src.F.rows(); ++f) {
    const int a = find_root(parent, src.F(f, 0));
    for (int c = 0; c < 3; ++c) in_face[src.F(f, c)] = 1;
    for (int c = 1; c < 3; ++c) {
      const int b = find_root(parent, src.F(f, c));
      if (a != b) parent[b] = a;
    }
  }
  std::vector<char> anchored(n_vertices, 0);
  for (int v = 0; v < n_vertices; ++v) {
    if (vertex_types.type[v] == MarkerVertex) anchored[find_root(parent, v)] = 1;
  }
  for (int v = 0; v < n_vertices; ++v) {
    if (vertex_types.type[v] != FreeVertex) continue;
    if (!in_face[v]) {
      reason = "free source vertex " + std::to_string(v) +
               " lies in no face, so nothing determines its position";
      return false;
    }
    if (!anchored[find_root(parent, v)]) {
      reason = "the part of the source mesh that holds vertex " + std::to_string(v) +
               " has no marker vertex, so nothing fixes its position";
      return false;
    }
  }
  return true;
}
