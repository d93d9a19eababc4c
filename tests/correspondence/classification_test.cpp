/*
 * Tests the correspondence set-up code. classify_vertices splits source vertices into marker and
 * free kinds. build_edge_list and adjacent_face_pairs derive edge and face-neighbour lists from a
 * face matrix. gx_CorrespondenceData ties these together once constraint pairs and meshes are set.
 * Table cases run under SCOPED_TRACE so a failure names its case. The fixture tests pin down call
 * order: classification runs when the source is set and again when a target arrives, while
 * adjacent faces are appended each time the source is set.
 */
#include "gx_CorrespondenceData.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Two-letter aliases keep each expected type row aligned with its vertex numbers in the table
// below.
constexpr gx_VertexType F_ = FreeVertex;
constexpr gx_VertexType M_ = MarkerVertex;

struct ClassifyCase {
  const char* name;
  int n_vertices;
  gx_PairList pairs;  // sorted by source vertex
  // Upper bound on target vertex indices; the cases use -1 for no bound, so a target of 1000 is
  // kept, and 0 for an empty target, which drops every pair.
  int n_target_vertices;
  std::vector<gx_VertexType> type;
  // A marker's index is the position of its winning pair in the pair list, while free vertices are
  // numbered densely in vertex order; for pairs {1,9},{3,2} at positions 1 and 3 of a four-pair
  // list, vertices 1 and 3 get 1 and 3 and the free vertices 0, 2, 4 get 0, 1, 2.
  std::vector<int> index;
};

// Example for bound 10: {0,10} fails because 10 is not below 10 and {2,-1} is negative, so only
// vertices 1 and 3 become markers.
const ClassifyCase kClassifyCases[] = {
    {"no pairs: all free", 4, {}, -1, {F_, F_, F_, F_}, {0, 1, 2, 3}},
    {"two markers", 7, {{2, 9}, {5, 7}}, -1,
     {F_, F_, M_, F_, F_, M_, F_}, {0, 1, 0, 2, 3, 1, 4}},
    {"repeated source: first pair wins, later pairs still classified", 7,
     {{3, 10}, {3, 11}, {5, 12}}, -1,
     {F_, F_, F_, M_, F_, M_, F_}, {0, 1, 2, 0, 3, 2, 4}},
    {"source equal to the vertex count is skipped", 6, {{1, 4}, {6, 5}}, -1,
     {F_, M_, F_, F_, F_, F_}, {0, 0, 1, 2, 3, 4}},
    {"negative source is skipped alone", 4, {{-1, 3}, {2, 4}}, -1,
     {F_, F_, M_, F_}, {0, 1, 1, 2}},
    {"target out of range or negative is skipped alone", 5,
     {{0, 10}, {1, 9}, {2, -1}, {3, 2}}, 10,
     {F_, M_, F_, M_, F_}, {0, 1, 1, 3, 2}},
    {"no target bound", 2, {{0, 1000}}, -1, {M_, F_}, {0, 0}},
    {"empty target bound skips every marker", 2, {{0, 0}}, 0, {F_, F_}, {0, 1}},
    {"no vertices", 0, {{0, 0}}, -1, {}, {}},
};

TEST(ClassifyVertices, MarkersFirstThenFreeNumberingSkippingBadPairs) {
  for (const ClassifyCase& c : kClassifyCases) {
    SCOPED_TRACE(c.name);
    gx_VertexTypeTable table;
    classify_vertices(c.n_vertices, c.pairs, table, c.n_target_vertices);
    EXPECT_EQ(table.type, c.type);
    EXPECT_EQ(table.index, c.index);
    int n_marker = 0;
    // The marker count is derived from the expected types, so each case states its markers only
    // once.
    for (gx_VertexType t : c.type) n_marker += t == MarkerVertex;
    EXPECT_EQ(table.n_marker, n_marker);
    EXPECT_EQ(table.n_free, c.n_vertices - n_marker);
  }
}

// The second call must resize and renumber from scratch; here vertex 1's pair at position 0 gives
// it index 0, and vertices 0 and 2 become free 0 and 1.
TEST(ClassifyVertices, SecondClassificationLeavesNothingOfTheFirst) {
  gx_VertexTypeTable table;
  classify_vertices(6, {{0, 1}, {2, 1}, {4, 1}}, table);
  classify_vertices(3, {{1, 0}}, table);
  EXPECT_EQ(table.type, (std::vector<gx_VertexType>{F_, M_, F_}));
  EXPECT_EQ(table.index, (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(table.n_free, 2);
  EXPECT_EQ(table.n_marker, 1);
}

// Equal sources keep their input order, so {3,11} stays before {3,10}, and the earlier single-pair
// list is gone.
TEST(SetCorresCons, ReplacesWithACopySortedStablyBySource) {
  gx_CorrespondenceData d;
  d.set_corres_cons({{8, 8}});
  d.set_corres_cons({{5, 7}, {3, 11}, {2, 9}, {3, 10}, {3, 12}});
  EXPECT_EQ(d.corres_cons, (gx_PairList{{2, 9}, {3, 11}, {3, 10}, {3, 12}, {5, 7}}));
}

// Corner k stands for the edge from vertex k to vertex (k+1)%3, stored as {smaller, larger, face,
// corner}; face 1 = (2,1,3) gives {1,2,1,0}, {1,3,1,1}, {2,3,1,2}, and sorting puts both faces'
// (1,2) entries side by side.
TEST(BuildEdgeList, OneSortedEntryPerCorner) {
  Eigen::MatrixXi F(2, 3);
  F << 0, 1, 2,
       2, 1, 3;
  std::vector<std::vector<int>> TTT;
  build_edge_list(F, TTT);
  const std::vector<std::vector<int>> expected = {
      {0, 1, 0, 0}, {0, 2, 0, 2}, {1, 2, 0, 1}, {1, 2, 1, 0}, {1, 3, 1, 1}, {2, 3, 1, 2}};
  EXPECT_EQ(TTT, expected);
}

// Entries already in the list are kept and sorted together with the new ones, so the {9,9,9,9}
// entry moves to the end.
TEST(BuildEdgeList, AppendsToWhatTheListHeldAndSortsTheWhole) {
  Eigen::MatrixXi F(1, 3);
  F << 2, 1, 0;
  std::vector<std::vector<int>> TTT = {{9, 9, 9, 9}, {0, 2, 5, 0}, {0, 1, 7, 2}};
  build_edge_list(F, TTT);
  const std::vector<std::vector<int>> expected = {{0, 1, 0, 1}, {0, 1, 7, 2}, {0, 2, 0, 2},
                                                  {0, 2, 5, 0}, {1, 2, 0, 0}, {9, 9, 9, 9}};
  EXPECT_EQ(TTT, expected);
}

// Builds an n-by-3 face matrix from brace-listed rows.
Eigen::MatrixXi faces(std::initializer_list<std::array<int, 3>> rows) {
  Eigen::MatrixXi F(static_cast<Eigen::Index>(rows.size()), 3);
  int r = 0;
  for (const auto& row : rows) F.row(r++) << row[0], row[1], row[2];
  return F;
}

struct AdjacentCase {
  const char* name;
  Eigen::MatrixXi F;
  gx_PairList before;
  gx_PairList expected;
};

// Faces on one edge are paired only with their neighbour in sorted order (4 with 7, 7 with 9,
// never 4 with 9), a face is not paired with itself, and repeats are kept, so three shared edges
// give {0,1} three times.
TEST(AdjacentFacePairs, PairsNeighboursOnEachSharedEdge) {
  // Faces 4, 7 and 9 share the edge (0, 1); every other face stands alone.
  Eigen::MatrixXi fan(10, 3);
  // Gives each filler face its own vertices so that it shares no edge.
  for (int f = 0; f < 10; ++f) fan.row(f) << 10 + 3 * f, 11 + 3 * f, 12 + 3 * f;
  fan.row(4) << 0, 1, 2;
  fan.row(7) << 1, 0, 3;
  fan.row(9) << 0, 1, 4;

  const AdjacentCase cases[] = {
      {"two triangles sharing an edge", faces({{0, 1, 2}, {2, 1, 3}}), {}, {{0, 1}}},
      {"boundary edges only", faces({{0, 1, 2}}), {}, {}},
      {"three faces on one edge", fan, {}, {{4, 7}, {7, 9}}},
      {"face naming a vertex twice", faces({{0, 0, 1}, {0, 1, 2}}), {}, {{0, 1}}},
      {"two faces on the same three vertices", faces({{0, 1, 2}, {2, 1, 0}}), {},
       {{0, 1}, {0, 1}, {0, 1}}},
      {"no faces", Eigen::MatrixXi(0, 3), {}, {}},
      {"appends, then sorts the whole list", faces({{0, 1, 2}, {2, 1, 3}}), {{5, 6}},
       {{0, 1}, {5, 6}}},
  };
  for (const AdjacentCase& c : cases) {
    SCOPED_TRACE(c.name);
    gx_PairList pairs = c.before;
    adjacent_face_pairs(c.F, pairs);
    EXPECT_EQ(pairs, c.expected);
  }
}

// A strip of two triangles over four vertices, and a target of n vertices.
struct SetMeshFixture : testing::Test {
  // The constraint list set up below sorts to {0,1},{1,50},{2,2}; target vertex 50 is valid only
  // while no target bounds it, so vertex 1 is a marker before the target mesh is set and free
  // after it.
  Eigen::MatrixXd src_V = Eigen::MatrixXd::Random(4, 3);
  Eigen::MatrixXi src_F = faces({{0, 1, 2}, {2, 1, 3}});
  Eigen::MatrixXd tgt_V = Eigen::MatrixXd::Random(3, 3);
  Eigen::MatrixXi tgt_F = faces({{0, 1, 2}});
  gx_CorrespondenceData d;

  void SetUp() override { d.set_corres_cons({{1, 50}, {0, 1}, {2, 2}}); }
};

TEST_F(SetMeshFixture, SourceIsCopiedClassifiedAndItsAdjacentFacesListed) {
  d.set_mesh(src_V, src_F, true);
  EXPECT_EQ(d.src_mesh.V, src_V);
  EXPECT_EQ(d.src_mesh.F, src_F);
  // No target yet: the target vertex 50 cannot be checked and counts.
  EXPECT_EQ(d.vertex_types.type, (std::vector<gx_VertexType>{M_, M_, M_, F_}));
  EXPECT_EQ(d.vertex_types.index, (std::vector<int>{0, 1, 2, 0}));
  EXPECT_EQ(d.adj_faces, (gx_PairList{{0, 1}}));
}

TEST_F(SetMeshFixture, TargetAfterSourceDropsMarkersOutsideIt) {
  d.set_mesh(src_V, src_F, true);
  d.set_mesh(tgt_V, tgt_F, false);
  EXPECT_EQ(d.tgt_mesh.V, tgt_V);
  EXPECT_EQ(d.tgt_mesh.F, tgt_F);
  EXPECT_EQ(d.vertex_types.type, (std::vector<gx_VertexType>{M_, F_, M_, F_}));
  EXPECT_EQ(d.vertex_types.index, (std::vector<int>{0, 0, 2, 1}));
  EXPECT_EQ(d.vertex_types.n_marker, 2);
  EXPECT_EQ(d.vertex_types.n_free, 2);
  EXPECT_EQ(d.adj_faces, (gx_PairList{{0, 1}}));  // not appended again
}

TEST_F(SetMeshFixture, SourceAfterTargetIsClassifiedAgainstIt) {
  d.set_mesh(tgt_V, tgt_F, false);
  EXPECT_TRUE(d.vertex_types.type.empty());  // no source yet: untouched
  EXPECT_TRUE(d.adj_faces.empty());
  d.set_mesh(src_V, src_F, true);
  EXPECT_EQ(d.vertex_types.type, (std::vector<gx_VertexType>{M_, F_, M_, F_}));
  EXPECT_EQ(d.vertex_types.n_marker, 2);
}

TEST_F(SetMeshFixture, SourceSetTwiceAppendsAdjacentFacesAgain) {
  d.set_mesh(src_V, src_F, true);
  d.set_mesh(src_V, src_F, true);
  EXPECT_EQ(d.adj_faces, (gx_PairList{{0, 1}, {0, 1}}));
}

// Only set_w_closest_end is exercised as a setter here; the other weights are read directly.
TEST(CorrespondenceData, DefaultConstructedHoldsDefaultWeightsAndNothingElse) {
  gx_CorrespondenceData d;
  EXPECT_EQ(d.src_mesh.V.size(), 0);
  EXPECT_EQ(d.tgt_mesh.F.size(), 0);
  EXPECT_TRUE(d.corres_cons.empty());
  EXPECT_TRUE(d.adj_faces.empty());
  EXPECT_TRUE(d.vertex_types.type.empty());
  EXPECT_TRUE(d.tri_pairs.empty());
  EXPECT_EQ(d.w_smooth, 1.0);
  EXPECT_EQ(d.w_identity, 0.001);
  EXPECT_EQ(d.w_closest_begin, 1.0);
  EXPECT_EQ(d.w_closest_step, 10.0);
  EXPECT_EQ(d.w_closest_end, 100.0);
  d.set_w_closest_end(35.5);
  EXPECT_EQ(d.w_closest_end, 35.5);
}

}  // namespace
