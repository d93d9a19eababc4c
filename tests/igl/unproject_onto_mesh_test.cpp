// Picking: the ray through a window point against a small known mesh.

#include <igl/unproject_onto_mesh.h>

#include <gtest/gtest.h>

namespace {

// With identity matrices the window square (0, 0)-(100, 100) shows x, y in
// [-1, 1] and the ray through a point runs along +z from z = -1.
const Eigen::Matrix4f kIdentity = Eigen::Matrix4f::Identity();
const Eigen::Vector4f kViewport(0, 0, 100, 100);

// Triangle (-1,-1), (1,-1), (0,1) in the plane z.
Eigen::MatrixXd triangle_at(double z) {
  Eigen::MatrixXd V(3, 3);
  V << -1, -1, z,  //
      1, -1, z,    //
      0, 1, z;
  return V;
}

struct Pick {
  bool hit;
  int fid;
  Eigen::Vector3f bc;
};

Pick pick(const Eigen::Vector2f& pos, const Eigen::MatrixXd& V, const Eigen::MatrixXi& F,
          const Eigen::Matrix4f& model = kIdentity, const Eigen::Matrix4f& proj = kIdentity,
          const Eigen::Vector4f& viewport = kViewport) {
  Pick p{false, -7, Eigen::Vector3f(-7, -7, -7)};  // sentinels for "untouched"
  p.hit = igl::unproject_onto_mesh(pos, model, proj, viewport, V, F, p.fid, p.bc);
  return p;
}

void expect_untouched(const Pick& p) {
  EXPECT_FALSE(p.hit);
  EXPECT_EQ(p.fid, -7);
  EXPECT_TRUE(p.bc.isApprox(Eigen::Vector3f(-7, -7, -7)));
}

TEST(UnprojectOntoMesh, HitGivesFaceAndBarycentricWeightsFromEitherSide) {
  const Eigen::MatrixXd V = triangle_at(0);
  // (60, 40) is (0.2, -0.2) = 0.2 a + 0.4 b + 0.4 c.
  const Pick front = pick(Eigen::Vector2f(60, 40), V, (Eigen::MatrixXi(1, 3) << 0, 1, 2).finished());
  ASSERT_TRUE(front.hit);
  EXPECT_EQ(front.fid, 0);
  EXPECT_TRUE(front.bc.isApprox(Eigen::Vector3f(0.2f, 0.4f, 0.4f), 1e-5f)) << front.bc;

  // The other winding faces away from the ray and is hit just the same.
  const Pick back = pick(Eigen::Vector2f(60, 40), V, (Eigen::MatrixXi(1, 3) << 0, 2, 1).finished());
  ASSERT_TRUE(back.hit);
  EXPECT_TRUE(back.bc.isApprox(Eigen::Vector3f(0.2f, 0.4f, 0.4f), 1e-5f)) << back.bc;
}

TEST(UnprojectOntoMesh, MissLeavesTheOutputsAlone) {
  const Eigen::MatrixXi F = (Eigen::MatrixXi(1, 3) << 0, 1, 2).finished();
  expect_untouched(pick(Eigen::Vector2f(5, 95), triangle_at(0), F));     // beside the face
  expect_untouched(pick(Eigen::Vector2f(60, 40), triangle_at(-2), F));   // behind the camera
  expect_untouched(pick(Eigen::Vector2f(60, 40), triangle_at(0), F, kIdentity, kIdentity,
                        Eigen::Vector4f(0, 0, 0, 0)));                   // empty viewport
  expect_untouched(pick(Eigen::Vector2f(60, 40), triangle_at(0), F, Eigen::Matrix4f::Zero()));
  expect_untouched(pick(Eigen::Vector2f(60, 40), triangle_at(0), Eigen::MatrixXi(0, 3)));
}

TEST(UnprojectOntoMesh, NearestOfTwoFacesWinsWhateverTheirOrder) {
  Eigen::MatrixXd V(6, 3);
  V << triangle_at(0.5), triangle_at(-0.5);  // the second lies nearer the camera
  const Eigen::MatrixXi F = (Eigen::MatrixXi(2, 3) << 0, 1, 2, 3, 4, 5).finished();
  EXPECT_EQ(pick(Eigen::Vector2f(50, 50), V, F).fid, 1);
  const Eigen::MatrixXi swapped = F.colwise().reverse();
  EXPECT_EQ(pick(Eigen::Vector2f(50, 50), V, swapped).fid, 0);
}

TEST(UnprojectOntoMesh, ZeroAreaAndBrokenFacesAreNeverHit) {
  Eigen::MatrixXd V(6, 3);
  V << 0, -1, 0,  // three collinear corners through the ray's point
      0, 1, 0,    //
      0, 0, 0,    //
      triangle_at(0.5);
  const Eigen::MatrixXi collinear = (Eigen::MatrixXi(1, 3) << 0, 1, 2).finished();
  expect_untouched(pick(Eigen::Vector2f(50, 50), V, collinear));
  const Eigen::MatrixXi repeated = (Eigen::MatrixXi(1, 3) << 2, 2, 1).finished();
  expect_untouched(pick(Eigen::Vector2f(50, 50), V, repeated));

  // A face naming a vertex outside V is skipped; the face behind is found.
  const Eigen::MatrixXi F = (Eigen::MatrixXi(3, 3) << 0, 1, 2, 0, 1, 99, 3, 4, 5).finished();
  const Pick p = pick(Eigen::Vector2f(50, 50), V, F);
  ASSERT_TRUE(p.hit);
  EXPECT_EQ(p.fid, 2);
}

TEST(UnprojectOntoMesh, PerspectiveCameraInAViewportOffsetToTheRight) {
  // Camera 3 units in front of the plane z = 0 (model = view * model), frustum
  // near 1, far 10, half width and height 0.5; the viewport is the right half
  // of a 200 by 100 window, as a second view would have it.
  Eigen::Matrix4f model = Eigen::Matrix4f::Identity();
  model(2, 3) = -3;
  Eigen::Matrix4f proj = Eigen::Matrix4f::Zero();
  proj(0, 0) = 2;
  proj(1, 1) = 2;
  proj(2, 2) = -11.0f / 9;
  proj(2, 3) = -20.0f / 9;
  proj(3, 2) = -1;
  const Eigen::Vector4f viewport(100, 0, 100, 100);

  Eigen::MatrixXd V(4, 3);
  V << -1, -1, 0,  //
      1, -1, 0,    //
      1, 1, 0,     //
      -1, 1, 0;
  const Eigen::MatrixXi F = (Eigen::MatrixXi(2, 3) << 0, 1, 2, 0, 2, 3).finished();

  // (0.25, 0.5, 0) appears at ndc (0.5/3, 1/3).
  const Eigen::Vector3d target(0.25, 0.5, 0);
  const Eigen::Vector2f pos(100 + 100 * (0.5f / 3 + 1) / 2, 100 * (1.0f / 3 + 1) / 2);
  const Pick p = pick(pos, V, F, model, proj, viewport);
  ASSERT_TRUE(p.hit);
  EXPECT_EQ(p.fid, 1);  // the upper-left half of the square
  const Eigen::Vector3d at = p.bc(0) * V.row(F(p.fid, 0)).transpose() +
                             p.bc(1) * V.row(F(p.fid, 1)).transpose() +
                             p.bc(2) * V.row(F(p.fid, 2)).transpose();
  EXPECT_TRUE(at.isApprox(target, 1e-5)) << at.transpose();
  EXPECT_NEAR(p.bc.sum(), 1.0f, 1e-6f);

  // The same window point in a viewport at the origin looks elsewhere.
  expect_untouched(pick(pos, V, F, model, proj, Eigen::Vector4f(0, 0, 100, 100)));
}

}  // namespace
