#pragma once
// The normal equations of the solver's least-squares systems, factor once per
// pattern, solve many.
//
// Every system of one solve has the same unknowns and, row for row, the same
// columns: a smoothness row of the face pair (f1, f2) touches the slot unknowns
// of f1 and f2, an identity row those of its face, a closest-point row one free
// vertex. So the pattern of AᵀA is fixed by the faces, the adjacent face pairs
// and the vertex classification (closest-point rows only add to diagonal
// entries, which the pattern always holds). gx_NormalEquations builds that
// pattern once, with the place of every product of two entries of a row, and
// then fills AᵀA and Aᵀb straight from the per-face coefficients of each
// system: A, Aᵀ and the sparse product are never formed. The symbolic analysis
// (fill-reducing ordering) is kept as long as the structure is unchanged; each
// system only repeats the numeric factorization.

#include <cholmod.h>

#include <Eigen/Core>
#include <cstdint>
#include <string>
#include <vector>

#include "gx_CorrespondenceData.h"

class gx_NormalEquations {
 public:
  gx_NormalEquations();
  ~gx_NormalEquations();
  gx_NormalEquations(const gx_NormalEquations&) = delete;
  gx_NormalEquations& operator=(const gx_NormalEquations&) = delete;

  /// Fits the pattern to a structure: F (#F by 3 source faces), the adjacent
  /// face pairs and the vertex table. Compares the structure with the one of
  /// the current pattern and keeps pattern and analysis when they are equal.
  /// @return true when the kept pattern (and analysis) is reused.
  bool set_structure(const Eigen::MatrixXi& F, const gx_PairList& adj_faces,
                     const gx_VertexTypeTable& vertex_types);

  /// Sets every value of AᵀA and Aᵀb to zero (the pattern stays).
  void clear_values();
  /// Adds the smoothness rows of every adjacent face pair (weight w). A pair
  /// with a degenerate face adds nothing.
  void add_smoothness(const std::vector<gx_Matrix34d>& tranformation_coefs,
                      const std::vector<Eigen::Matrix3d>& C, double w);
  /// Adds the identity rows of every face (weight w); a degenerate face only
  /// holds its extra vertex at the origin.
  void add_identity(const std::vector<gx_Matrix34d>& tranformation_coefs,
                    const std::vector<Eigen::Matrix3d>& C, double w);
  /// Adds one closest-point row (weight w) per (free source vertex, target
  /// vertex) pair; pairs of a vertex that is not free are skipped.
  void add_closest(const gx_MeshData& tgt_mesh, const gx_PairList& closest_pts, double w);

  /// Symbolic analysis when the pattern is new, then the numeric factorization.
  /// @return false with a one-line reason when AᵀA is not positive definite or
  ///         CHOLMOD fails.
  bool factorize(std::string& reason);
  /// X[k] = the solution for coordinate k, #unknowns entries each.
  /// @return false with a reason (X left as it was) on failure or a non-finite result.
  bool solve(gx_Vectors3& X, std::string& reason);

  int unknowns() const { return n_unknowns; }
  std::int64_t pattern_entries() const { return static_cast<std::int64_t>(row_index.size()); }
  bool analysis_kept() const { return factor != nullptr; }
  /// Seconds of the last analysis, factorization and solve (0 when not run).
  double last_analysis_seconds = 0.0;
  double last_factorization_seconds = 0.0;
  double last_solve_seconds = 0.0;

 private:
  /// Unknowns of one row group (a face pair or a face) and the place in the
  /// pattern of every product of two of them.
  struct Group {
    std::int8_t slot_local[8];  ///< local unknown of each slot (-1: marker)
    std::uint8_t n_local;       ///< number of distinct unknowns, at most 8
    int first_pos;              ///< offset of its places in `places`
  };

  void build_pattern();
  void free_factor();
  cholmod_sparse matrix_view();
  std::string describe_unknown(int u) const;
  void add_group_rows(const Group& g, const int* cols, const double r[3][8],
                      const double rhs[3][3]);

  // structure the pattern was built for
  Eigen::MatrixXi faces;
  gx_PairList face_pairs;
  std::vector<gx_VertexType> types;
  std::vector<int> indices;
  int n_free = 0;
  int n_unknowns = 0;

  // lower triangle of AᵀA, compressed columns, rows ascending (diagonal first)
  std::vector<int> column_start;
  std::vector<int> row_index;
  std::vector<double> values;
  std::vector<double> rhs;  ///< Aᵀb, #unknowns by 3, column-major

  std::vector<Group> pair_groups;  ///< one per adjacent face pair
  std::vector<int> pair_cols;      ///< 8 per pair: its local unknowns
  std::vector<Group> face_groups;  ///< one per face
  std::vector<int> face_cols;      ///< 4 per face
  std::vector<int> places;         ///< value positions, n(n+1)/2 per group

  std::vector<int> vertex_of_free;  ///< free number -> source vertex (for messages)

  cholmod_common common;
  cholmod_factor* factor = nullptr;
};
