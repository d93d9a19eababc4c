#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "closest_points.h"
#include "generated_meshes.h"
#include "gx_CorrespondenceData.h"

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

TEST(ClosestPoints, TakesTheFirstOfTheThreeNearestWhoseNormalAgrees) {
  // Target vertices on the x axis at distances 1, 2, 3, 4 from the origin.
  gx_MeshData tgt;
  tgt.V.resize(4, 3);
  tgt.V << 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0;
  gx_PointTree tree(3, std::cref(tgt.V), 10);
  tree.index->buildIndex();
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

}  // namespace
