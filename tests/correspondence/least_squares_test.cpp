/*
 * Tests how the solver assembles its sparse least-squares system and solves it. Each row builder
 * appends triplets and writes three right-hand-side vectors, one per coordinate. It takes a
 * starting row and returns the next free row, so the blocks chain one after another. Columns hold
 * the free vertices first, at vertex_types.index, then one extra-vertex column per face at n_free
 * + face. Expected values come from coefs_of: row j of a face's Q gives the coefficients of its
 * four slots, and C carries marker terms. solve_least_squares is then checked against its normal
 * equations, and gx_NormalEquations, which keeps its sparsity pattern between rounds, is checked
 * against that solve.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <Eigen/SparseCore>
#include <map>
#include <set>

#include "degenerate_faces.h"
#include "generated_meshes.h"
#include "face_coefficients.h"
#include "gx_CorrespondenceData.h"
#include "normal_equations.h"
#include "solve_time_lines.h"

namespace {

using Entries = std::map<std::pair<int, int>, double>;  // (row, column) -> summed value

// Duplicate (row, column) triplets are added up, as setFromTriplets does, so tests compare what
// the matrix would hold.
Entries summed(const gx_Triplets& trips) {
  Entries e;
  for (const auto& t : trips) e[{t.row(), t.col()}] += t.value();
  return e;
}

// Counts raw triplets rather than summed entries, so it shows whether a builder merged columns
// before emitting them.
int entries_in_row(const gx_Triplets& trips, int row) {
  int n = 0;
  for (const auto& t : trips) n += t.row() == row;
  return n;
}

// Two faces sharing the edge 1-2: f0 = (0,1,2), f1 = (1,3,2).
gx_CorrespondenceData two_faces(const gx_PairList& markers) {
  gx_CorrespondenceData d;
  d.src_mesh.V.resize(4, 3);
  d.src_mesh.V << 0, 0, 0,  //
      1, 0, 0.2,            //
      0, 1, 0,              //
      1.2, 1.1, 0.4;
  d.src_mesh.F.resize(2, 3);
  d.src_mesh.F << 0, 1, 2, 1, 3, 2;
  d.tgt_mesh.V.resize(4, 3);
  // Target positions used by closest rows: vertex 0 at (5,0,0), vertex 2 at (5,1,0).
  d.tgt_mesh.V << 5, 0, 0, 6, 0, 0, 5, 1, 0, 6, 1, 0;
  d.corres_cons = markers;
  // The last argument is the target vertex count, 4.
  classify_vertices(4, markers, d.vertex_types, 4);
  // Set directly: the one pair of faces that share edge 1-2.
  d.adj_faces = {{0, 1}};
  return d;
}

gx_Vectors3 sized(int rows) {
  gx_Vectors3 b;
  // The filler shows up any entry a builder leaves unwritten.
  for (auto& v : b) v = Eigen::VectorXd::Constant(rows, -99.0);  // every entry gets written
  return b;
}

// An existing column has the value added to it; a new column is appended. A sum of zero stays as
// an entry, as column 3 does here.
TEST(RowCoef, MergesEqualColumnsInOrderOfFirstAppearance) {
  std::vector<std::pair<int, double>> row;
  add_row_coef(row, 7, 1.0);
  add_row_coef(row, 3, 2.0);
  add_row_coef(row, 7, -0.25);
  add_row_coef(row, 3, -2.0);
  EXPECT_THAT(row, ::testing::ElementsAre(std::make_pair(7, 0.75), std::make_pair(3, 0.0)));
}

// For the pair (f0,f1), row j is w·(Q_f0 row j − Q_f1 row j) spread over the columns. Face 1 is
// (1,3,2), so its slots 0, 1 and 2 are vertices 1, 3 and 2. The shared vertices 1 and 2 merge into
// one triplet each, giving 4 vertex columns plus 2 extra columns, for 6 triplets per row. Three
// rows are written from row 0, so the call returns 3.
TEST(SmoothnessRows, FreeFacesSharingAnEdgeGiveSixMergedEntriesPerRow) {
  const gx_CorrespondenceData d = two_faces({});
  const Coefs c = coefs_of(d);
  gx_Triplets trips;
  gx_Vectors3 b = sized(3);
  const double w = 2.0;
  EXPECT_EQ(d.add_smoothness_rows(d.adj_faces, d.vertex_types, c.Q, c.C, trips, b, w, 0), 3);
  const Entries e = summed(trips);
  const int n_free = d.vertex_types.n_free;  // 4
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(entries_in_row(trips, j), 6) << "row " << j;  // one triplet per column
    EXPECT_DOUBLE_EQ(e.at({j, 0}), w * c.Q[0](j, 0));
    EXPECT_DOUBLE_EQ(e.at({j, 1}), w * c.Q[0](j, 1) - w * c.Q[1](j, 0));  // shared vertex 1
    EXPECT_DOUBLE_EQ(e.at({j, 2}), w * c.Q[0](j, 2) - w * c.Q[1](j, 2));  // shared vertex 2
    EXPECT_DOUBLE_EQ(e.at({j, 3}), -w * c.Q[1](j, 1));
    EXPECT_DOUBLE_EQ(e.at({j, n_free + 0}), w * c.Q[0](j, 3));
    EXPECT_DOUBLE_EQ(e.at({j, n_free + 1}), -w * c.Q[1](j, 3));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(b[k](j), 0.0);
  }
}

// With vertices 1 and 2 as markers, their terms leave the matrix: each right-hand side becomes
// w·(C0 − C1). Only the free indices of vertices 0 and 3 (0 and 1) and the two extra columns
// remain.
TEST(SmoothnessRows, SharedMarkerVerticesReachOnlyTheRightHandSide) {
  const gx_CorrespondenceData d = two_faces({{1, 1}, {2, 2}});
  const Coefs c = coefs_of(d);
  gx_Triplets trips;
  gx_Vectors3 b = sized(3);
  d.add_smoothness_rows(d.adj_faces, d.vertex_types, c.Q, c.C, trips, b, 1.5, 0);
  const int n_free = d.vertex_types.n_free;  // vertices 0 and 3
  std::set<int> columns;
  for (const auto& t : trips) columns.insert(t.col());
  EXPECT_EQ(columns, (std::set<int>{0, 1, n_free, n_free + 1}));
  for (int j = 0; j < 3; ++j) {
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(b[k](j), 1.5 * (c.C[0](j, k) - c.C[1](j, k)));
  }
}

// All vertices are markers, so n_free is 0 and the extra columns are 0 and 1. The two smoothness
// rows hold one entry each for rows 0 to 2. The identity rows of face 0 (rows 3 to 5) and face 1
// (rows 6 to 8) hold one entry each, scaled by 0.5: 6 + 6 = 12 entries.
TEST(SmoothnessRows, FacesOfMarkersOnlyKeepTheirExtraVertices) {
  const gx_CorrespondenceData d = two_faces({{0, 0}, {1, 1}, {2, 2}, {3, 3}});
  const Coefs c = coefs_of(d);
  gx_Triplets trips;
  gx_Vectors3 b = sized(9);
  int row = d.add_smoothness_rows(d.adj_faces, d.vertex_types, c.Q, c.C, trips, b, 1.0, 0);
  row = d.add_identity_rows(d.vertex_types, c.Q, c.C, trips, b, 0.5, row);
  EXPECT_EQ(row, 9);
  const Entries e = summed(trips);
  EXPECT_EQ(e.size(), 3u * 2 + 6u);
  for (int j = 0; j < 3; ++j) {
    EXPECT_DOUBLE_EQ(e.at({j, 0}), c.Q[0](j, 3));
    EXPECT_DOUBLE_EQ(e.at({j, 1}), -c.Q[1](j, 3));
    EXPECT_DOUBLE_EQ(e.at({3 + j, 0}), 0.5 * c.Q[0](j, 3));
    EXPECT_DOUBLE_EQ(e.at({6 + j, 1}), 0.5 * c.Q[1](j, 3));
  }
}

// Each face writes three rows, with one triplet per free slot: 3 vertices plus the extra, 4 × 3 =
// 12. Q(0,2) is 0 for the unit face, yet trips[2] is still emitted.
TEST(IdentityRows, EveryFreeSlotGetsAnEntryZeroOrNotAndTheRightHandSideIsWeightedIdentity) {
  gx_CorrespondenceData d;
  d.src_mesh.V.resize(3, 3);
  d.src_mesh.V << 0, 0, 0, 1, 0, 0, 0, 1, 0;  // unit face: Q row 0 = (-1, 1, 0, 0)
  d.src_mesh.F.resize(1, 3);
  d.src_mesh.F << 0, 1, 2;
  classify_vertices(3, {}, d.vertex_types, 0);
  const Coefs c = coefs_of(d);
  gx_Triplets trips;
  gx_Vectors3 b = sized(3);
  const double w = 0.001;
  EXPECT_EQ(d.add_identity_rows(d.vertex_types, c.Q, c.C, trips, b, w, 0), 3);
  ASSERT_EQ(trips.size(), 12u);
  EXPECT_EQ(trips[2].row(), 0);
  EXPECT_EQ(trips[2].col(), 2);
  EXPECT_EQ(trips[2].value(), 0.0);  // an exact zero is still an entry
  for (int j = 0; j < 3; ++j) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(b[k](j), j == k ? w : 0.0) << j << "," << k;
  }
}

// Each (source, target) pair gives one row with the weight at the source's free column. Its
// right-hand side is weight × target position: target 0 at (5,0,0) gives 11·5 = 55 in b[0] at row
// 6, and target 2 gives 11 in b[1] at row 7. Starting at row 6, two pairs return 8.
TEST(ClosestRows, OneEntryOfTheWeightAtTheFreeVertexColumn) {
  const gx_CorrespondenceData d = two_faces({{1, 1}});
  gx_Triplets trips;
  gx_Vectors3 b = sized(8);
  const gx_PairList closest = {{3, 0}, {0, 2}};
  EXPECT_EQ(d.add_closest_rows(d.tgt_mesh, d.vertex_types, closest, trips, b, 11.0, 6), 8);
  ASSERT_EQ(trips.size(), 2u);
  EXPECT_EQ(trips[0].row(), 6);
  EXPECT_EQ(trips[0].col(), d.vertex_types.index[3]);
  EXPECT_EQ(trips[0].value(), 11.0);
  EXPECT_EQ(trips[1].col(), d.vertex_types.index[0]);
  EXPECT_EQ(b[0](6), 55.0);
  EXPECT_EQ(b[1](7), 11.0);
}

// The blocks come in order: 3 smoothness rows per adjacent pair, 3 identity rows per face, then
// one row per closest pair. This gives 9, 6 and 9 + 2 = 11 rows.
TEST(BaseRows, CountsAndOrderOfTheBlocks) {
  gx_CorrespondenceData d = two_faces({{0, 0}});
  struct Case {
    bool with_pairs;
    gx_PairList closest;
    int rows;
  };
  const Case cases[] = {
      {true, {}, 3 * (1 + 2)}, {false, {}, 3 * 2}, {true, {{3, 1}, {1, 0}}, 3 * 3 + 2}};
  for (const Case& c : cases) {
    d.adj_faces = c.with_pairs ? gx_PairList{{0, 1}} : gx_PairList{};
    gx_Triplets trips;
    gx_Vectors3 b = sized(c.rows);
    const int rows = d.build_rows_with_closest(d.tgt_mesh, d.corres_cons, d.vertex_types,
                                               d.adj_faces, c.closest, trips, b, 1.0, 0.001, 3.0);
    EXPECT_EQ(rows, c.rows);
    for (int k = 0; k < 3; ++k) EXPECT_FALSE((b[k].array() == -99.0).any());
    // the identity rows of face 0 start right after the smoothness rows
    const int first_identity = c.with_pairs ? 3 : 0;
    // Vertex 0 is a marker, so the first identity row's right-hand side is 0.001·(1 + C(0,0)).
    EXPECT_EQ(b[0](first_identity), 0.001 * (1.0 + coefs_of(d).C[0](0, 0)));
    // Without closest pairs, build_base_rows must give the same row count.
    if (c.closest.empty()) {
      gx_Triplets base_trips;
      gx_Vectors3 base_b = sized(c.rows);
      EXPECT_EQ(d.build_base_rows(d.tgt_mesh, d.corres_cons, d.vertex_types, d.adj_faces,
                                  base_trips, base_b, 1.0, 0.001),
                rows);
    }
  }
}

TEST(DegenerateFaceRows, PairsStayEmptyAndTheIdentityRowsOnlyHoldTheExtraVertex) {
  gx_CorrespondenceData d = two_faces({});
  // Vertex 3 moved onto vertex 1 gives face 1 no area.
  d.src_mesh.V.row(3) = d.src_mesh.V.row(1);  // face 1 loses its area
  const Coefs c = coefs_of(d);
  ASSERT_TRUE(coefs_mark_degenerate_face(c.Q[1]));
  gx_Triplets trips;
  gx_Vectors3 b = sized(9);
  const int rows = d.build_base_rows(d.tgt_mesh, d.corres_cons, d.vertex_types, d.adj_faces, trips,
                                     b, 1.0, 0.01);
  // Rows 0–2 are the pair's smoothness rows, 3–5 face 0's identity rows, and 6–8 face 1's.
  EXPECT_EQ(rows, 9);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(entries_in_row(trips, r), 0);
  EXPECT_EQ(entries_in_row(trips, 6), 1);
  EXPECT_EQ(entries_in_row(trips, 7) + entries_in_row(trips, 8), 0);
  const Entries e = summed(trips);
  EXPECT_EQ(e.at({6, d.vertex_types.n_free + 1}), 0.01);
  for (int r : {0, 1, 2, 6, 7, 8}) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(b[k](r), 0.0);
  }
}

// ---- solving --------------------------------------------------------------

// A small closed mesh with markers, and the rows of one system on it.
struct SmallSystem {
  gx_CorrespondenceData d;
  gx_PairList closest;
  gx_Triplets trips;
  gx_Vectors3 b;
  int rows = 0;

  // A frequency-3 sphere (92 vertices) is mapped onto a stretched frequency-2 sphere with three
  // markers. Closest pairs are taken from every third free vertex below 80, and b is sized to the
  // row count before building with weight 21.
  explicit SmallSystem(bool with_degenerate_face) {
    using namespace generated_meshes;
    const gx_MeshData src = geodesic_sphere(3);
    const gx_MeshData tgt = mapped(geodesic_sphere(2), example_map(), 0.05);
    d.set_corres_cons({{0, 0}, {40, 7}, {61, 30}});
    d.set_mesh(src.V, src.F, true);
    d.set_mesh(tgt.V, tgt.F, false);
    if (with_degenerate_face) {
      const int a = d.src_mesh.F(5, 0), b2 = d.src_mesh.F(5, 1);
      // Collapses one edge of face 5 onto a point.
      d.src_mesh.V.row(b2) = d.src_mesh.V.row(a);  // faces on the edge a-b2 lose their area
    }
    for (int v = 1; v < 80; v += 3) {
      // (v·7) % 42 stays below the 42 vertices of the frequency-2 target.
      if (d.vertex_types.type[v] == FreeVertex) closest.emplace_back(v, (v * 7) % 42);
    }
    rows = 3 * static_cast<int>(d.adj_faces.size() + d.src_mesh.F.rows()) +
           static_cast<int>(closest.size());
    for (auto& v : b) v.resize(rows);
    trips.reserve(8 * rows);
    EXPECT_EQ(d.build_rows_with_closest(d.tgt_mesh, d.corres_cons, d.vertex_types, d.adj_faces,
                                        closest, trips, b, d.w_smooth, d.w_identity, 21.0),
              rows);
  }
};

TEST(SolveLeastSquares, SolvesTheNormalEquationsOfTheRows) {
  SmallSystem s(false);
  gx_Vectors3 X;
  testing::internal::CaptureStdout();
  const bool ok = s.d.solve_least_squares(s.trips, s.b, s.rows, X);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(ok);
  // Each solve prints exactly one "solve time" line.
  EXPECT_THAT(out, ::testing::MatchesRegex("solve time [0-9.e-]+\n"));
  // Unknowns are the free vertices plus one extra vertex per face.
  const int n = s.d.vertex_types.n_free + static_cast<int>(s.d.src_mesh.F.rows());
  Eigen::SparseMatrix<double> A(s.rows, n);
  A.setFromTriplets(s.trips.begin(), s.trips.end());
  for (int k = 0; k < 3; ++k) {
    ASSERT_EQ(X[k].size(), n);
    // the residual is orthogonal to the columns of A
    const Eigen::VectorXd gradient = A.transpose() * (A * X[k] - s.b[k]);
    EXPECT_LT(gradient.norm(), 1e-9 * (A.transpose() * s.b[k]).norm()) << k;
  }
}

TEST(SolveLeastSquares, TheTimeLineUsesTheStreamsDefaultNotation) {
  SmallSystem s(false);
  std::string out;
  // Eight solves give eight time lines, which solve_time_numbers and in_default_notation then
  // check.
  for (int round = 0; round < 8; ++round) {
    gx_Vectors3 X;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(s.d.solve_least_squares(s.trips, s.b, s.rows, X));
    out += testing::internal::GetCapturedStdout();
  }
  const std::vector<std::string> numbers = solve_time_numbers(out);
  EXPECT_EQ(numbers.size(), 8u);
  EXPECT_TRUE(in_default_notation(numbers)) << out;
}

TEST(SolveLeastSquares, ASingularSystemGivesNoSolutionAndNoTimeLine) {
  SmallSystem s(false);
  // one more unknown that no row touches: an all-zero column
  s.d.src_mesh.V.conservativeResize(s.d.src_mesh.V.rows() + 1, 3);
  s.d.src_mesh.V.bottomRows(1) << 3, 3, 3;
  // The classification is redone so the new vertex gets a free column. No face uses it, so no row
  // touches it, and AᵀA is singular.
  classify_vertices(static_cast<int>(s.d.src_mesh.V.rows()), s.d.corres_cons, s.d.vertex_types,
                    static_cast<int>(s.d.tgt_mesh.V.rows()));
  gx_Triplets trips;
  gx_Vectors3 b;
  const int rows = 3 * static_cast<int>(s.d.adj_faces.size() + s.d.src_mesh.F.rows());
  for (auto& v : b) v.resize(rows);
  s.d.build_base_rows(s.d.tgt_mesh, s.d.corres_cons, s.d.vertex_types, s.d.adj_faces, trips, b, 1.0,
                      0.001);
  gx_Vectors3 X;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(s.d.solve_least_squares(trips, b, rows, X));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // On failure X is left empty and nothing is printed.
  for (const auto& x : X) EXPECT_EQ(x.size(), 0);
}

// The kept-pattern path must give the plain path's answer, degenerate faces,
// markers and closest points included.
TEST(NormalEquations, AgreeWithThePlainSolve) {
  for (bool degenerate : {false, true}) {
    SmallSystem s(degenerate);
    gx_Vectors3 plain;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(s.d.solve_least_squares(s.trips, s.b, s.rows, plain));
    testing::internal::GetCapturedStdout();

    const Coefs c = coefs_of(s.d);
    gx_NormalEquations eqs;
    // A first set_structure returns false; the same structure given again returns true.
    EXPECT_FALSE(eqs.set_structure(s.d.src_mesh.F, s.d.adj_faces, s.d.vertex_types));
    for (int round = 0; round < 2; ++round) {  // the second round reuses the analysis
      // Values are cleared before each round, while the pattern and its analysis are kept.
      eqs.clear_values();
      eqs.add_smoothness(c.Q, c.C, s.d.w_smooth);
      eqs.add_identity(c.Q, c.C, s.d.w_identity);
      eqs.add_closest(s.d.tgt_mesh, s.closest, 21.0);
      std::string reason;
      gx_Vectors3 X;
      ASSERT_TRUE(eqs.factorize(reason)) << reason;
      ASSERT_TRUE(eqs.solve(X, reason)) << reason;
      EXPECT_TRUE(eqs.analysis_kept());
      for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(X[k].size(), plain[k].size());
        // compare the vertex unknowns (the extra vertices of degenerate faces
        // are held at the origin in both)
        EXPECT_LT((X[k] - plain[k]).cwiseAbs().maxCoeff(), 1e-9)
            << "degenerate " << degenerate << " k " << k;
      }
      EXPECT_TRUE(eqs.set_structure(s.d.src_mesh.F, s.d.adj_faces, s.d.vertex_types));
    }
    // a changed structure is noticed and gets a new pattern
    gx_PairList fewer = s.d.adj_faces;
    // Dropping one adjacent pair changes the pattern: set_structure returns false and the kept
    // analysis is dropped.
    fewer.pop_back();
    EXPECT_FALSE(eqs.set_structure(s.d.src_mesh.F, fewer, s.d.vertex_types));
    EXPECT_FALSE(eqs.analysis_kept());
  }
}

TEST(NormalEquations, ASingularSystemNamesWhereTheFactorizationStopped) {
  SmallSystem s(false);
  // vertex 5 becomes free and leaves every face: its column is empty
  gx_CorrespondenceData& d = s.d;
  // The appended vertex is free and lies in no face, so its column in the normal equations is
  // empty, and the reason names its index.
  const int lonely = static_cast<int>(d.src_mesh.V.rows());
  d.src_mesh.V.conservativeResize(lonely + 1, 3);
  d.src_mesh.V.row(lonely) << 0, 0, 3;
  classify_vertices(lonely + 1, d.corres_cons, d.vertex_types,
                    static_cast<int>(d.tgt_mesh.V.rows()));
  const Coefs c = coefs_of(d);
  gx_NormalEquations eqs;
  eqs.set_structure(d.src_mesh.F, d.adj_faces, d.vertex_types);
  eqs.clear_values();
  eqs.add_smoothness(c.Q, c.C, 1.0);
  eqs.add_identity(c.Q, c.C, 0.001);
  std::string reason;
  EXPECT_FALSE(eqs.factorize(reason));
  EXPECT_EQ(reason, "the normal equations are singular (the factorization stopped at free vertex " +
                        std::to_string(lonely) + ")");
}

}  // namespace
