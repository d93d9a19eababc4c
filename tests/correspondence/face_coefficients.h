#pragma once
// The per-face matrices of a solver object at its current source positions.

#include <vector>

#include "gx_CorrespondenceData.h"

struct Coefs {
  std::vector<Eigen::Matrix3d> sinvlist, C;
  std::vector<gx_Matrix34d> Q;
};

inline Coefs coefs_of(const gx_CorrespondenceData& d) {
  Coefs c;
  d.compute_sinvlist(c.sinvlist);
  d.compute_transformation_coefs(d.tgt_mesh, d.corres_cons, d.vertex_types, c.sinvlist, c.Q, c.C);
  return c;
}
