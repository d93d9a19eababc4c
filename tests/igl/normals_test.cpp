#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "per_face_normals.h"
#include "per_vertex_normals.h"

namespace {

// A unit square in the z = 0 plane as two faces, a tent face over it, a
// zero-area face (collinear corners) and a vertex in no face.
struct NormalsFixture : ::testing::Test {
  Eigen::MatrixXd V;
  Eigen::MatrixXi F;
  void SetUp() override {
    V.resize(7, 3);
    V << 0, 0, 0,  //
        1, 0, 0,   //
        1, 1, 0,   //
        0, 1, 0,   //
        2, 0, 0,   // collinear with 0 and 1
        0, 0, 5,   // apex above vertex 0
        9, 9, 9;   // in no face
    F.resize(4, 3);
    F << 0, 1, 2,  //
        0, 2, 3,   //
        0, 1, 4,   // zero area
        0, 5, 1;   // in the y = 0 plane, normal +y
  }
};

TEST_F(NormalsFixture, FaceNormalsAreUnitAlongTheCrossProductAndZeroForZeroArea) {
  Eigen::MatrixXd N;
  igl::per_face_normals(V, F, N);
  ASSERT_EQ(N.rows(), 4);
  ASSERT_EQ(N.cols(), 3);
  EXPECT_TRUE(N.row(0).isApprox(Eigen::RowVector3d(0, 0, 1)));
  EXPECT_TRUE(N.row(1).isApprox(Eigen::RowVector3d(0, 0, 1)));
  EXPECT_TRUE(N.row(2).isZero(0.0)) << N.row(2);
  // (0,0,5) x (1,0,0) = (0,5,0)
  EXPECT_TRUE(N.row(3).isApprox(Eigen::RowVector3d(0, 1, 0)));
}

TEST_F(NormalsFixture, FaceNormalsOfNonFiniteCornersAreNotFinite) {
  V(2, 0) = std::nan("");
  Eigen::MatrixXd N;
  igl::per_face_normals(V, F, N);
  EXPECT_FALSE(N.row(0).allFinite());
  EXPECT_TRUE(N.row(3).allFinite());
}

TEST_F(NormalsFixture, VertexNormalsAverageFaceNormalsWithEqualWeights) {
  Eigen::MatrixXd N;
  igl::per_vertex_normals(V, F, igl::PER_VERTEX_NORMALS_WEIGHTING_TYPE_UNIFORM, N);
  ASSERT_EQ(N.rows(), 7);
  // vertex 0: faces 0, 1 (+z), 2 (zero normal) and 3 (+y): (0,1,2)/sqrt(5),
  // whatever the areas (face 3 is five times larger than face 0)
  EXPECT_TRUE(N.row(0).isApprox(Eigen::RowVector3d(0, 1, 2) / std::sqrt(5.0))) << N.row(0);
  EXPECT_TRUE(N.row(2).isApprox(Eigen::RowVector3d(0, 0, 1)));
  EXPECT_TRUE(N.row(5).isApprox(Eigen::RowVector3d(0, 1, 0)));
  // vertex 4 lies only in the zero-area face, vertex 6 in no face: 0/0
  EXPECT_TRUE(N.row(4).array().isNaN().all()) << N.row(4);
  EXPECT_TRUE(N.row(6).array().isNaN().all()) << N.row(6);
}

TEST_F(NormalsFixture, AreaWeightingWeighsEachFaceByTwiceItsArea) {
  Eigen::MatrixXd N;
  igl::per_vertex_normals(V, F, igl::PER_VERTEX_NORMALS_WEIGHTING_TYPE_AREA, N);
  // vertex 0: faces 0 and 1 (weight 1 each, +z), face 3 (weight 5, +y)
  EXPECT_TRUE(N.row(0).isApprox(Eigen::RowVector3d(0, 5, 2) / std::sqrt(29.0))) << N.row(0);
}

TEST_F(NormalsFixture, AFaceWithAnIndexOutsideVIsSkipped) {
  F.conservativeResize(5, 3);
  F.row(4) << 0, 1, 70;
  Eigen::MatrixXd FN, VN, VN_without;
  igl::per_face_normals(V, F, FN);
  EXPECT_TRUE(FN.row(4).isZero(0.0));
  igl::per_vertex_normals(V, F, igl::PER_VERTEX_NORMALS_WEIGHTING_TYPE_UNIFORM, VN);
  igl::per_vertex_normals(V, F.topRows(4), igl::PER_VERTEX_NORMALS_WEIGHTING_TYPE_UNIFORM,
                          VN_without);
  for (int v : {0, 1, 2, 3, 5}) EXPECT_TRUE(VN.row(v).isApprox(VN_without.row(v))) << v;
}

TEST(Normals, NoFacesGiveEveryVertexANaNNormalWhateverTheShapeOfF) {
  const Eigen::MatrixXd V = Eigen::MatrixXd::Identity(3, 3);
  const Eigen::MatrixXi no_faces[] = {Eigen::MatrixXi(), Eigen::MatrixXi(0, 3)};  // 0 by 0, 0 by 3
  for (const Eigen::MatrixXi& F : no_faces) {
    SCOPED_TRACE(std::to_string(F.rows()) + " by " + std::to_string(F.cols()));
    for (auto weighting : {igl::PER_VERTEX_NORMALS_WEIGHTING_TYPE_UNIFORM,
                           igl::PER_VERTEX_NORMALS_WEIGHTING_TYPE_AREA}) {
      Eigen::MatrixXd N;
      igl::per_vertex_normals(V, F, weighting, N);
      ASSERT_EQ(N.rows(), 3);
      ASSERT_EQ(N.cols(), 3);
      EXPECT_TRUE(N.array().isNaN().all()) << N;
    }
    Eigen::MatrixXd FN;
    igl::per_face_normals(V, F, FN);
    EXPECT_EQ(FN.rows(), 0);
  }
}

TEST(Normals, EmptyMeshGivesEmptyNormals) {
  Eigen::MatrixXd V(0, 3), N;
  Eigen::MatrixXi F(0, 3);
  igl::per_face_normals(V, F, N);
  EXPECT_EQ(N.rows(), 0);
  igl::per_vertex_normals(V, F, igl::PER_VERTEX_NORMALS_WEIGHTING_TYPE_UNIFORM, N);
  EXPECT_EQ(N.rows(), 0);
}

}  // namespace
