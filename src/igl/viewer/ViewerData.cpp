/*
 * Holds one view's mesh, normals, material colours and overlay points and lines as Eigen matrices,
 * and checks each input's shape before changing anything; a refused input prints one line to
 * standard error and leaves all data as it was. Each accepted mutator ORs into `dirty` the bits of
 * the buffers it changed, so the renderer re-uploads only those. A switch between per-vertex and
 * per-face colours marks the whole mesh dirty because the uploaded layout changes.
 */
#include "ViewerData.h"

#include <iostream>

#include "per_face_normals.h"
#include "per_vertex_normals.h"

namespace igl {
namespace viewer {

namespace {

// The colours a new mesh is drawn in: a warm gold.
const Eigen::RowVector3d kDefaultDiffuse(0.9, 0.72, 0.3);
// Ambient is this share of the diffuse colour: the default diffuse (0.9, 0.72, 0.3) gives ambient
// (0.18, 0.144, 0.06).
const double kAmbientShare = 0.2;
const Eigen::RowVector3d kSpecular(0.3, 0.3, 0.3);

// n copies of the row as an n by 3 matrix; n = 0 gives 0 by 3, so an empty mesh gets empty colour
// matrices of the right width.
Eigen::MatrixXd repeat_row(const Eigen::RowVector3d& row, Eigen::Index n) {
  return row.replicate(n, 1);
}

// First face whose index lies outside [0, n), or -1.
Eigen::Index first_bad_face(const Eigen::MatrixXi& F, Eigen::Index n) {
  // Reads columns 0 to 2 only, so F must have 3 columns, which set_mesh checks first. With n = 4,
  // face (0, 1, 4) is reported; an empty F yields -1.
  for (Eigen::Index f = 0; f < F.rows(); ++f) {
    for (int c = 0; c < 3; ++c) {
      if (F(f, c) < 0 || F(f, c) >= n) return f;
    }
  }
  return -1;
}

// The colour rows of C for `n` items: C itself, or its one row repeated.
Eigen::MatrixXd colour_rows(const Eigen::MatrixXd& C, Eigen::Index n) {
  // Columns past the third, such as an alpha, are dropped; C needs at least 3 columns, which every
  // caller checks.
  if (C.rows() == 1) return C.leftCols(3).replicate(n, 1);
  return C.leftCols(3);
}

}  // namespace

ViewerData::ViewerData() : face_based(false), dirty(DIRTY_ALL) { clear(); }

void ViewerData::clear() {
  // Emptied matrices keep their column counts, so later block writes and conservativeResize calls
  // find the widths they expect.
  V.resize(0, 3);
  F.resize(0, 3);
  F_normals.resize(0, 3);
  V_normals.resize(0, 3);
  V_material_ambient.resize(0, 3);
  V_material_diffuse.resize(0, 3);
  V_material_specular.resize(0, 3);
  face_based = false;
  F_material_ambient.resize(0, 3);
  F_material_diffuse.resize(0, 3);
  F_material_specular.resize(0, 3);
  lines.resize(0, 9);
  points.resize(0, 6);
  dirty |= DIRTY_ALL;
}

void ViewerData::set_mesh(const Eigen::MatrixXd& _V, const Eigen::MatrixXi& _F) {
  // An F with no rows passes with any column count; it becomes 0 by 3 below.
  if (_V.cols() != 3 || (_F.rows() > 0 && _F.cols() != 3)) {
    std::cerr << "ViewerData::set_mesh: V is " << _V.rows() << " by " << _V.cols() << " and F "
              << _F.rows() << " by " << _F.cols() << ", both need 3 columns; mesh unchanged\n";
    return;
  }
  // Indices are checked before anything is assigned, so a bad face leaves the old mesh intact.
  const Eigen::Index bad = first_bad_face(_F, _V.rows());
  if (bad >= 0) {
    std::cerr << "ViewerData::set_mesh: face " << bad << " (" << _F(bad, 0) << " " << _F(bad, 1)
              << " " << _F(bad, 2) << ") names a vertex outside the " << _V.rows()
              << " vertices; mesh unchanged\n";
    return;
  }
  const Eigen::MatrixXi F3 = _F.rows() > 0 ? _F : Eigen::MatrixXi(0, 3);
  // Same vertex and face counts on a non-empty mesh, as in each frame of an animation: colours,
  // face_based and overlays stay, and only positions, faces and normals are re-uploaded.
  if (_V.rows() == V.rows() && F3.rows() == F.rows() && V.rows() > 0) {
    V = _V;
    F = F3;
    compute_normals();
    dirty |= DIRTY_POSITION | DIRTY_FACE | DIRTY_NORMAL;
    return;
  }
  // Different sizes reset everything; uniform_colors must run after V is assigned because it sizes
  // the colour rows by V.rows().
  clear();
  V = _V;
  F = F3;
  compute_normals();
  uniform_colors(kAmbientShare * kDefaultDiffuse.transpose(), kDefaultDiffuse.transpose(),
                 kSpecular.transpose());
  dirty |= DIRTY_MESH;
}

void ViewerData::set_vertices(const Eigen::MatrixXd& _V) {
  if (_V.rows() != V.rows() || _V.cols() != 3) {
    std::cerr << "ViewerData::set_vertices: " << _V.rows() << " by " << _V.cols()
              << " positions for a mesh of " << V.rows() << " vertices; positions unchanged\n";
    return;
  }
  V = _V;
  compute_normals();
  dirty |= DIRTY_POSITION | DIRTY_NORMAL;
}

void ViewerData::set_colors(const Eigen::MatrixXd& C) {
  // Modes are tried as one row, then per vertex, then per face: with #V = 8 and #F = 12 a 12-row C
  // is per face. An empty C is refused even for an empty mesh.
  const bool one = C.rows() == 1;
  const bool per_vertex = !one && C.rows() == V.rows();
  const bool per_face = !one && !per_vertex && C.rows() == F.rows();
  if (C.cols() < 3 || (!one && !per_vertex && !per_face) || C.rows() == 0) {
    std::cerr << "ViewerData::set_colors: " << C.rows() << " by " << C.cols()
              << " colours fit neither 1 row, the " << V.rows() << " vertices nor the "
              << F.rows() << " faces (3 columns); colours unchanged\n";
    return;
  }
  if (per_face) {
    // Per-face colours leave the V_material_* matrices as they were.
    F_material_diffuse = C.leftCols(3);
    F_material_ambient = kAmbientShare * F_material_diffuse;
    F_material_specular = repeat_row(kSpecular, F.rows());
    // The layout of the uploaded mesh changes with the colour mode.
    if (!face_based) dirty |= DIRTY_MESH;
    face_based = true;
  } else {
    // A single row also lands here, repeated over all vertices, and ends per-face mode.
    V_material_diffuse = colour_rows(C, V.rows());
    V_material_ambient = kAmbientShare * V_material_diffuse;
    V_material_specular = repeat_row(kSpecular, V.rows());
    if (face_based) dirty |= DIRTY_MESH;
    face_based = false;
  }
  dirty |= DIRTY_AMBIENT | DIRTY_DIFFUSE | DIRTY_SPECULAR;
}

void ViewerData::uniform_colors(const Eigen::Vector3d& ambient, const Eigen::Vector3d& diffuse,
                                const Eigen::Vector3d& specular) {
  V_material_ambient = repeat_row(ambient.transpose(), V.rows());
  V_material_diffuse = repeat_row(diffuse.transpose(), V.rows());
  V_material_specular = repeat_row(specular.transpose(), V.rows());
  // Uniform colours are per vertex, so a per-face mesh switches back and its layout is
  // re-uploaded.
  if (face_based) dirty |= DIRTY_MESH;
  face_based = false;
  dirty |= DIRTY_AMBIENT | DIRTY_DIFFUSE | DIRTY_SPECULAR;
}

void ViewerData::compute_normals() {
  igl::per_face_normals(V, F, F_normals);
  igl::per_vertex_normals(V, F, igl::PER_VERTEX_NORMALS_WEIGHTING_TYPE_UNIFORM, V_normals);
  // A vertex without a usable face has no normal: drawn with a zero row.
  for (Eigen::Index v = 0; v < V_normals.rows(); ++v)
    if (!V_normals.row(v).allFinite()) V_normals.row(v).setZero();
  dirty |= DIRTY_NORMAL;
}

void ViewerData::add_points(const Eigen::MatrixXd& P, const Eigen::MatrixXd& C) {
  if (P.cols() != 3 || C.cols() < 3 || (C.rows() != P.rows() && C.rows() != 1)) {
    std::cerr << "ViewerData::add_points: " << P.rows() << " by " << P.cols() << " points with "
              << C.rows() << " by " << C.cols() << " colours; nothing added\n";
    return;
  }
  // New rows go after the stored ones: with 2 points stored and a 3-row P, rows 2 to 4 are written
  // while conservativeResize keeps rows 0 and 1. A 0-row P appends nothing but still sets the
  // dirty bit.
  const Eigen::Index first = points.rows();
  points.conservativeResize(first + P.rows(), 6);
  points.block(first, 0, P.rows(), 3) = P;
  points.block(first, 3, P.rows(), 3) = colour_rows(C, P.rows());
  dirty |= DIRTY_OVERLAY_POINTS;
}

void ViewerData::set_points(const Eigen::MatrixXd& P, const Eigen::MatrixXd& C) {
  // Clearing comes first, so when add_points refuses the input the points end up empty rather than
  // unchanged.
  clear_points();
  add_points(P, C);
}

void ViewerData::clear_points() {
  points.resize(0, 6);
  dirty |= DIRTY_OVERLAY_POINTS;
}

void ViewerData::add_edges(const Eigen::MatrixXd& P1, const Eigen::MatrixXd& P2,
                           const Eigen::MatrixXd& C) {
  if (P1.cols() != 3 || P2.cols() != 3 || P1.rows() != P2.rows() || C.cols() < 3 ||
      (C.rows() != P1.rows() && C.rows() != 1)) {
    std::cerr << "ViewerData::add_edges: end points " << P1.rows() << " by " << P1.cols()
              << " and " << P2.rows() << " by " << P2.cols() << " with " << C.rows() << " by "
              << C.cols() << " colours; nothing added\n";
    return;
  }
  // Same append scheme as add_points, one row per segment: both end points, then the colour.
  const Eigen::Index first = lines.rows();
  lines.conservativeResize(first + P1.rows(), 9);
  lines.block(first, 0, P1.rows(), 3) = P1;
  lines.block(first, 3, P1.rows(), 3) = P2;
  lines.block(first, 6, P1.rows(), 3) = colour_rows(C, P1.rows());
  dirty |= DIRTY_OVERLAY_LINES;
}

void ViewerData::clear_edges() {
  lines.resize(0, 9);
  dirty |= DIRTY_OVERLAY_LINES;
}

}  // namespace viewer
}  // namespace igl
