#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "closest_points.h"
#include "generated_meshes.h"
#include "gx_CorrespondenceData.h"
#include "per_vertex_normals.h"

namespace {

TEST(NormalsAgree, FalseExactlyWhenTheThresholdExceedsTheDotProduct) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    Eigen::RowVector3d a, b;
    bool agree;
  };
  auto unit_at = [](double d) { return Eigen::RowVector3d(d, std::sqrt(1.0 - d * d), 0.0); };
  const Eigen::RowVector3d x(1, 0, 0);
  const Case cases[] = {
      {x, x, true},                                  // same direction
      {x, unit_at(1e-4), true},                      // exactly at the threshold
      {x, unit_at(1.01e-4), true},                   // just above
      {x, unit_at(0.99e-4), false},                  // just below
      {x, Eigen::RowVector3d(0, 1, 0), false},       // right angle
      {x, -x, false},                                // opposite
      {x, Eigen::RowVector3d::Zero(), false},        // a zero normal never passes
      {x, Eigen::RowVector3d(nan, nan, nan), true},  // NaN always passes
      {Eigen::RowVector3d(nan, 0, 0), -x, true},
  };
  for (const Case& c : cases) {
    Eigen::MatrixXd N1(2, 3), N2(3, 3);
    N1.setZero();
    N2.setZero();
    N1.row(1) = c.a;
    N2.row(2) = c.b;
    EXPECT_EQ(normals_agree(N1, N2, 1, 2, 1e-4), c.agree) << c.a << " . " << c.b;
  }
}

// Source: 4 vertices, vertex 2 a marker onto target vertex 1.
struct ApplyFixture : ::testing::Test {
  gx_MeshData src, tgt;
  gx_PairList pairs = {{2, 1}};
  gx_VertexTypeTable table;
  void SetUp() override {
    src.V = Eigen::MatrixXd::Zero(4, 3);
    tgt.V.resize(2, 3);
    tgt.V << 9, 9, 9, 1, 2, 3;
    classify_vertices(4, pairs, table, 2);
  }
};

TEST_F(ApplyFixture, MarkersLandOnTheirTargetsAndFreeVerticesTakeTheSolution) {
  gx_Vectors3 X;
  for (int k = 0; k < 3; ++k) {
    X[k] = Eigen::VectorXd::LinSpaced(5, 10.0 * k, 10.0 * k + 4);  // 3 free + 2 extra unknowns
  }
  apply_deformation(src, tgt, pairs, table, X);
  EXPECT_EQ(src.V.row(2), Eigen::RowVector3d(1, 2, 3));
  EXPECT_EQ(src.V.row(0), Eigen::RowVector3d(0, 10, 20));
  EXPECT_EQ(src.V.row(1), Eigen::RowVector3d(1, 11, 21));
  EXPECT_EQ(src.V.row(3), Eigen::RowVector3d(2, 12, 22));
}

TEST_F(ApplyFixture, AnEmptyOrShortSolutionChangesNothing) {
  const Eigen::MatrixXd before = src.V;
  gx_Vectors3 empty;
  apply_deformation(src, tgt, pairs, table, empty);
  EXPECT_EQ(src.V, before);
  gx_Vectors3 short_x;
  for (auto& x : short_x) x = Eigen::VectorXd::Ones(2);
  apply_deformation(src, tgt, pairs, table, short_x);
  EXPECT_EQ(src.V, before);
}

// Target vertices on the x axis at distances 1, 2, 3, 4 from the origin (a
// search from the origin meets them in this order), and their k-d tree.
struct TargetsOnALine {
  Eigen::MatrixXd V = (Eigen::MatrixXd(4, 3) << 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0).finished();
  gx_PointTree tree{3, std::cref(V), 10};
  TargetsOnALine() { tree.index->buildIndex(); }
};

TEST(ClosestPoints, TakesTheFirstOfTheThreeNearestWhoseNormalAgrees) {
  const TargetsOnALine targets;
  const gx_PointTree& tree = targets.tree;
  // Source vertices 0..2 at the origin; vertex 3 a marker.
  gx_MeshData src;
  src.V = Eigen::MatrixXd::Zero(4, 3);
  gx_VertexTypeTable table;
  classify_vertices(4, {{3, 0}}, table, 4);
  const Eigen::RowVector3d up(0, 0, 1), down(0, 0, -1);
  Eigen::MatrixXd tN(4, 3), sN(4, 3);
  tN << down, up, up, up;  // the nearest target vertex faces down
  sN << up, down, Eigen::RowVector3d(1, 0, 0), up;
  gx_PairList closest = {{99, 99}};  // appended to
  find_closest_points(&tree, tN, src, table, sN, closest);
  // vertex 0 (up) skips target 0 and takes 1; vertex 1 (down) takes target 0;
  // vertex 2 agrees with none of the three nearest (target 3 is fourth);
  // vertex 3 is a marker
  EXPECT_EQ(closest, (gx_PairList{{99, 99}, {0, 1}, {1, 0}}));

  closest.clear();
  find_closest_points(nullptr, tN, src, table, sN, closest);
  EXPECT_TRUE(closest.empty());
}

// One free source vertex at the origin facing +x.
TEST(ClosestPoints, ExactlyTheThreeNearestAreTestedAgainstTheThreshold) {
  const TargetsOnALine targets;
  gx_MeshData src;
  src.V = Eigen::MatrixXd::Zero(1, 3);
  gx_VertexTypeTable table;
  classify_vertices(1, {}, table, 4);
  const Eigen::RowVector3d x(1, 0, 0), away(-1, 0, 0), across(0, 1, 0);
  // a unit normal whose dot product with x is d
  auto at = [](double d) { return Eigen::RowVector3d(d, std::sqrt(1.0 - d * d), 0.0); };
  struct Case {
    const char* name;
    Eigen::RowVector3d t0, t1, t2, t3;  // target normals, nearest first
    gx_PairList expected;
  };
  const Case cases[] = {
      {"the first two fail, the third passes", away, across, x, x, {{0, 2}}},
      {"only the fourth would pass", away, across, away, x, {}},
      {"a dot product of 2e-4 passes", at(2e-4), x, x, x, {{0, 0}}},
      {"a dot product of 0.5e-4 fails, one of 0.3 passes", at(0.5e-4), at(0.3), x, x, {{0, 1}}},
  };
  for (const Case& c : cases) {
    Eigen::MatrixXd tN(4, 3), sN(1, 3);
    tN << c.t0, c.t1, c.t2, c.t3;
    sN << x;
    gx_PairList closest;
    find_closest_points(&targets.tree, tN, src, table, sN, closest);
    EXPECT_EQ(closest, c.expected) << c.name;
  }
}

TEST(ClosestPoints, ATargetOfFewerThanThreeVerticesOffersWhatItHas) {
  gx_MeshData tgt;
  tgt.V.resize(2, 3);
  tgt.V << 1, 0, 0, 2, 0, 0;
  gx_PointTree tree(3, std::cref(tgt.V), 10);
  tree.index->buildIndex();
  gx_MeshData src;
  src.V = Eigen::MatrixXd::Zero(1, 3);
  gx_VertexTypeTable table;
  classify_vertices(1, {}, table, 2);
  Eigen::MatrixXd tN(2, 3), sN(1, 3);
  tN << 0, 0, -1, 0, 0, 1;
  sN << 0, 0, 1;
  gx_PairList closest;
  find_closest_points(&tree, tN, src, table, sN, closest);
  EXPECT_EQ(closest, (gx_PairList{{0, 1}}));
}

// A small set-up solver whose phase 2 can be run on its own.
gx_CorrespondenceData small_setup() {
  using namespace generated_meshes;
  const gx_MeshData src = geodesic_sphere(2);
  const gx_MeshData tgt = mapped(src, example_map(), 0.0);
  gx_CorrespondenceData d;
  d.set_corres_cons({{0, 0}, {11, 11}, {20, 20}, {33, 33}});
  d.set_mesh(src.V, src.F, true);
  d.set_mesh(tgt.V, tgt.F, false);
  return d;
}

TEST(Phase2, ABoundAtOrBelowTheFirstWeightRunsNoPass) {
  for (double bound : {1.0, 0.5, std::numeric_limits<double>::quiet_NaN()}) {
    gx_CorrespondenceData d = small_setup();
    d.set_w_closest_end(bound);
    const Eigen::MatrixXd before = d.src_mesh.V;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(d.solve_phase2());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "solve Phase2...\ndo closest point iteration...");
    EXPECT_EQ(d.src_mesh.V, before);
  }
}

TEST(Phase2, AStepThatIsNotPositiveStopsBeforeTheFirstPass) {
  gx_CorrespondenceData d = small_setup();
  d.w_closest_step = 0.0;
  const Eigen::MatrixXd before = d.src_mesh.V;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(d.solve_phase2());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "solve Phase2...\ndo closest point iteration...\n"
            "solve failed in phase 2: the closest-point weight step 0 is not positive, so "
            "the passes would never end\n");
  EXPECT_EQ(d.src_mesh.V, before);
}

TEST(Phase2, MarkersEndEveryPassOnTheirTargets) {
  gx_CorrespondenceData d = small_setup();
  d.set_w_closest_end(30.0);  // passes with weights 1, 11, 21
  testing::internal::CaptureStdout();
  EXPECT_TRUE(d.solve_phase2());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("current weight: 21.000000\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("current weight: 31.000000"), std::string::npos) << out;
  for (const auto& pair : d.corres_cons) {
    EXPECT_EQ(d.src_mesh.V.row(pair.first), d.tgt_mesh.V.row(pair.second));
  }
  EXPECT_TRUE(d.src_mesh.V.allFinite());
}

// The counts of the "the number of closest points is %d" lines, in order.
std::vector<int> closest_point_counts(const std::string& out) {
  std::vector<int> counts;
  const std::regex line("the number of closest points is ([0-9]+)\n");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator();
       ++it) {
    counts.push_back(std::stoi((*it)[1]));
  }
  return counts;
}

// Source vertex 0 is free and lies in a unit face facing +z and a tiny one
// (legs 1e-3) facing +x; the other corners are markers. The target is one
// triangle facing +x. With uniform weighting vertex 0's normal is halfway
// between +z and +x and agrees with the target; weighted by area it would be
// +z up to 1e-6 and agree with none.
struct HingeCase {
  gx_MeshData src, tgt;
  gx_PairList markers = {{1, 1}, {2, 2}, {3, 0}, {4, 1}};
  HingeCase() {
    const double s = 1e-3;
    src.V.resize(5, 3);
    src.V << 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -s, 0, 0, 0, -s;
    src.F.resize(2, 3);
    src.F << 0, 1, 2, 0, 3, 4;
    tgt.V.resize(3, 3);
    tgt.V << 0, 0, 0, 0, 1, 0, 0, 0, 1;
    tgt.F.resize(1, 3);
    tgt.F << 0, 1, 2;
  }
};

// A flat 3 x 3 grid in z = 0 facing -z, markers on its four corners; the
// target is the same grid turned half a turn about the x axis, so it faces +z.
// Before the first pass no free vertex agrees with the target; the first pass
// turns the grid over (the markers pull it), and then all five do.
struct TurnedGridCase {
  gx_MeshData src, tgt;
  gx_PairList markers = {{0, 0}, {2, 2}, {6, 6}, {8, 8}};
  TurnedGridCase() {
    src.V.resize(9, 3);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) src.V.row(3 * i + j) << i, j - 1, 0;
    }
    src.F.resize(8, 3);
    for (int i = 0; i < 2; ++i) {
      for (int j = 0; j < 2; ++j) {
        const int a = 3 * i + j, b = a + 3, c = a + 1, d = a + 4;
        src.F.row(4 * i + 2 * j) << a, c, b;
        src.F.row(4 * i + 2 * j + 1) << b, c, d;
      }
    }
    tgt = src;
    tgt.V.col(1) *= -1.0;
  }
};

TEST(Phase2, SourceNormalsAreUniformAndRecomputedForEveryPass) {
  struct Case {
    const char* name;
    gx_MeshData src, tgt;
    gx_PairList markers;
    double w_closest_end;
    std::vector<int> counts;
  };
  const HingeCase hinge;
  const TurnedGridCase grid;
  const Case cases[] = {
      {"uniform weighting", hinge.src, hinge.tgt, hinge.markers, 2.0, {1}},
      {"recomputed after the first pass", grid.src, grid.tgt, grid.markers, 12.0, {0, 5}},
  };
  for (const Case& c : cases) {
    gx_CorrespondenceData d;
    d.set_corres_cons(c.markers);
    d.set_mesh(c.src.V, c.src.F, true);
    d.set_mesh(c.tgt.V, c.tgt.F, false);
    d.set_w_closest_end(c.w_closest_end);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(d.solve_phase2()) << c.name;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(closest_point_counts(out), c.counts) << c.name << "\n" << out;
  }
}

// One system through the literal row builders and the plain normal-equation
// solve, applied to d.src_mesh.
void solve_literally(gx_CorrespondenceData& d, const gx_PairList& closest, double w) {
  const int rows = 3 * static_cast<int>(d.adj_faces.size() + d.src_mesh.F.rows()) +
                   static_cast<int>(closest.size());
  gx_Triplets trips;
  gx_Vectors3 b;
  for (auto& v : b) v.resize(rows);
  trips.reserve(8 * static_cast<std::size_t>(rows));
  ASSERT_EQ(d.build_rows_with_closest(d.tgt_mesh, d.corres_cons, d.vertex_types, d.adj_faces,
                                      closest, trips, b, d.w_smooth, d.w_identity, w),
            rows);
  gx_Vectors3 X;
  testing::internal::CaptureStdout();
  const bool solved = d.solve_least_squares(trips, b, rows, X);
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(solved);
  apply_deformation(d.src_mesh, d.tgt_mesh, d.corres_cons, d.vertex_types, X);
}

// Phase 1 and one pass, each against the same system written out row by row,
// with weights of their own (the target is no affine image of the source, so
// every weight shapes the answer).
TEST(Phases, SolveTheSystemsThatTheRowBuildersWrite) {
  using namespace generated_meshes;
  const gx_MeshData src = geodesic_sphere(3);
  const gx_MeshData tgt = mapped(geodesic_sphere(2), example_map(), 0.05);
  auto set_up = [&](gx_CorrespondenceData& s) {
    s.set_corres_cons({{0, 0}, {40, 7}, {61, 30}});
    s.set_mesh(src.V, src.F, true);
    s.set_mesh(tgt.V, tgt.F, false);
    s.w_smooth = 0.5;
    s.w_identity = 0.2;
    s.w_closest_begin = 4.0;
    s.set_w_closest_end(5.0);  // one pass, weight 4
  };
  gx_CorrespondenceData d, expected;
  set_up(d);
  set_up(expected);

  testing::internal::CaptureStdout();
  ASSERT_TRUE(d.solve_phase1());
  testing::internal::GetCapturedStdout();
  solve_literally(expected, {}, 0.0);
  EXPECT_LT((d.src_mesh.V - expected.src_mesh.V).cwiseAbs().maxCoeff(), 1e-9) << "phase 1";

  testing::internal::CaptureStdout();
  ASSERT_TRUE(d.solve_phase2());
  const std::string out = testing::internal::GetCapturedStdout();
  Eigen::MatrixXd sN, tN;
  igl::per_vertex_normals(expected.src_mesh.V, expected.src_mesh.F,
                          igl::PER_VERTEX_NORMALS_WEIGHTING_TYPE_UNIFORM, sN);
  igl::per_vertex_normals(tgt.V, tgt.F, igl::PER_VERTEX_NORMALS_WEIGHTING_TYPE_UNIFORM, tN);
  gx_PointTree tree(3, std::cref(expected.tgt_mesh.V), 10);
  tree.index->buildIndex();
  gx_PairList closest;
  find_closest_points(&tree, tN, expected.src_mesh, expected.vertex_types, sN, closest);
  ASSERT_FALSE(closest.empty());
  EXPECT_EQ(closest_point_counts(out), std::vector<int>{static_cast<int>(closest.size())});
  solve_literally(expected, closest, 4.0);
  EXPECT_LT((d.src_mesh.V - expected.src_mesh.V).cwiseAbs().maxCoeff(), 1e-9) << "pass";
}

}  // namespace
