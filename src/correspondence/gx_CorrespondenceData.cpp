// Records, set-up and saving of the correspondence solver.

#include "gx_CorrespondenceData.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iostream>
#include <string>

#include "corres_cons_file.h"
#include "readOBJ.h"
#include "writeOBJ.h"

namespace {

// Ascending by first element; equal first elements keep their order.
void stable_sort_by_first(gx_PairList& pairs) {
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const std::pair<int, int>& a, const std::pair<int, int>& b) {
                     return a.first < b.first;
                   });
}

// read_corres_cons with the reason of a failure kept for the caller.
bool read_corres_cons_file(const char* path, gx_PairList& pairs, gx_ConsFileError& error) {
  if (!read_cons_pairs(path, pairs, &error)) {
    if (!error.cannot_open) std::cout << error.message(path) << std::endl;
    return false;
  }
  stable_sort_by_first(pairs);
  return true;
}

// Number of target vertices that bounds the marker targets, or -1 while no
// target mesh has been given.
int target_bound(const gx_MeshData& tgt) {
  return tgt.V.rows() > 0 ? static_cast<int>(tgt.V.rows()) : -1;
}

}  // namespace

gx_CorrespondenceData::gx_CorrespondenceData() = default;

gx_CorrespondenceData::gx_CorrespondenceData(const char* src_file, const char* tgt_file,
                                             const char* cons_file) {
  const bool src_ok = igl::readOBJ(src_file, src_mesh.V, src_mesh.F);
  if (!src_ok) std::cout << "can't read the source mesh file " << src_file << std::endl;
  const bool tgt_ok = igl::readOBJ(tgt_file, tgt_mesh.V, tgt_mesh.F);
  if (!tgt_ok) std::cout << "can't read the target mesh file " << tgt_file << std::endl;
  if (!src_ok || !tgt_ok) {
    // No solve can run on half a pair of meshes.
    src_mesh = gx_MeshData();
    tgt_mesh = gx_MeshData();
  }

  gx_ConsFileError error;
  if (!read_corres_cons_file(cons_file, corres_cons, error)) {
    // A malformed file has already been reported with its line and reason.
    if (error.cannot_open) std::cout << "can't open the corres_cons file\n" << std::flush;
    std::exit(1);
  }

  classify_vertices(static_cast<int>(src_mesh.V.rows()), corres_cons, vertex_types,
                    target_bound(tgt_mesh));
  adjacent_face_pairs(src_mesh.F, adj_faces);
}

gx_CorrespondenceData::~gx_CorrespondenceData() = default;

void gx_CorrespondenceData::set_corres_cons(const gx_PairList& pairs) {
  corres_cons = pairs;
  stable_sort_by_first(corres_cons);
}

void gx_CorrespondenceData::set_mesh(const Eigen::MatrixXd& V, const Eigen::MatrixXi& F,
                                     bool is_source) {
  if (is_source) {
    src_mesh.V = V;
    src_mesh.F = F;
    classify_vertices(static_cast<int>(src_mesh.V.rows()), corres_cons, vertex_types,
                      target_bound(tgt_mesh));
    adjacent_face_pairs(src_mesh.F, adj_faces);
    return;
  }
  tgt_mesh.V = V;
  tgt_mesh.F = F;
  // Markers whose target vertex lies outside the new target are dropped again.
  if (src_mesh.V.rows() > 0)
    classify_vertices(static_cast<int>(src_mesh.V.rows()), corres_cons, vertex_types,
                      static_cast<int>(tgt_mesh.V.rows()));
}

void gx_CorrespondenceData::set_w_closest_end(double w) { w_closest_end = w; }

bool gx_CorrespondenceData::load_corres_cons(const char* path) {
  return read_corres_cons(path != nullptr ? path : "corres.cons", corres_cons);
}

void gx_CorrespondenceData::save(const char* mesh_file) {
  if (mesh_file == nullptr) return;
  if (igl::writeOBJ(mesh_file, src_mesh.V, src_mesh.F))
    std::cout << "the deformaed model has been saved to file " << mesh_file << "\n" << std::flush;
}

bool read_corres_cons(const char* path, gx_PairList& pairs) {
  gx_ConsFileError error;
  return read_corres_cons_file(path, pairs, error);
}

void classify_vertices(int n_vertices, const gx_PairList& pairs, gx_VertexTypeTable& table,
                       int n_target_vertices) {
  const int n = std::max(n_vertices, 0);
  table.type.assign(n, FreeVertex);
  table.index.assign(n, -1);

  // Markers first: the first usable pair of each source vertex wins.
  int n_marker = 0;
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    const int source = pairs[k].first;
    const int target = pairs[k].second;
    if (source < 0 || source >= n || target < 0) continue;
    if (n_target_vertices >= 0 && target >= n_target_vertices) continue;
    if (table.type[source] == MarkerVertex) continue;
    table.type[source] = MarkerVertex;
    table.index[source] = static_cast<int>(k);
    ++n_marker;
  }

  // Then the free vertices, numbered in ascending vertex order.
  int n_free = 0;
  for (int v = 0; v < n; ++v)
    if (table.type[v] == FreeVertex) table.index[v] = n_free++;

  table.n_free = n_free;
  table.n_marker = n_marker;
}

namespace {

/// (low vertex, high vertex, face, corner) of one face corner's edge.
using EdgeEntry = std::array<int, 4>;

/// One entry per face corner, sorted lexicographically: the entries of one
/// undirected edge stand together, ordered by face and then corner.
void sorted_edge_entries(const Eigen::MatrixXi& F, std::vector<EdgeEntry>& entries) {
  const int rows = static_cast<int>(F.rows());
  const int cols = static_cast<int>(F.cols());
  entries.reserve(static_cast<std::size_t>(rows) * cols);
  for (int f = 0; f < rows; ++f) {
    for (int i = 0; i < cols; ++i) {
      const int a = F(f, i);
      const int b = F(f, (i + 1) % cols);
      entries.push_back({std::min(a, b), std::max(a, b), f, i});
    }
  }
  std::sort(entries.begin(), entries.end());
}

}  // namespace

void build_edge_list(const Eigen::MatrixXi& F, std::vector<std::vector<int>>& TTT) {
  std::vector<EdgeEntry> entries;
  sorted_edge_entries(F, entries);
  TTT.reserve(TTT.size() + entries.size());
  for (const EdgeEntry& e : entries) TTT.emplace_back(e.begin(), e.end());
  std::sort(TTT.begin(), TTT.end());
}

// Same edge list as build_edge_list, held flat: no allocation per face corner.
void adjacent_face_pairs(const Eigen::MatrixXi& F, gx_PairList& pairs) {
  std::vector<EdgeEntry> TTT;
  sorted_edge_entries(F, TTT);
  pairs.reserve(pairs.size() + static_cast<std::size_t>(F.rows()) * 3 / 2);
  for (std::size_t i = 1; i < TTT.size(); ++i) {
    const EdgeEntry& r1 = TTT[i - 1];
    const EdgeEntry& r2 = TTT[i];
    if (r1[0] == r2[0] && r1[1] == r2[1] && r1[2] != r2[2]) pairs.emplace_back(r1[2], r2[2]);
  }
  stable_sort_by_first(pairs);
}
