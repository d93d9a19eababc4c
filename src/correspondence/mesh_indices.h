#pragma once
// Index tests that let the stage functions meet indices from outside a mesh
// without reading outside its matrices.

#include <Eigen/Core>

#include "gx_CorrespondenceData.h"

/// True when f is a row of mesh.F, both matrices have three columns and the
/// three corners of face f are rows of mesh.V.
inline bool face_in_mesh(const gx_MeshData& mesh, Eigen::Index f) {
  if (f < 0 || f >= mesh.F.rows() || mesh.F.cols() != 3 || mesh.V.cols() != 3) return false;
  for (int c = 0; c < 3; ++c) {
    const int v = mesh.F(f, c);
    if (v < 0 || v >= mesh.V.rows()) return false;
  }
  return true;
}

/// True when v has an entry in both vectors of the table.
inline bool vertex_in_table(const gx_VertexTypeTable& table, int v) {
  return v >= 0 && static_cast<std::size_t>(v) < table.type.size() &&
         static_cast<std::size_t>(v) < table.index.size();
}
