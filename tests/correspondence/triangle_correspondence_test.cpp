#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <vector>

#include "gx_CorrespondenceData.h"

namespace {

using Pairs = std::vector<gx_CorrespondenceData::gx_TrianglePair>;

// Appends a small triangle around `centre`, perpendicular to the unit vector
// `normal` and facing along it.
void add_face(gx_MeshData& mesh, const Eigen::RowVector3d& centre,
              const Eigen::RowVector3d& normal) {
  const Eigen::RowVector3d axis =
      std::abs(normal.y()) < 0.9 ? Eigen::RowVector3d(0, 1, 0) : Eigen::RowVector3d(1, 0, 0);
  const Eigen::RowVector3d u = axis.cross(normal).normalized();
  const Eigen::RowVector3d v = normal.cross(u);  // (b - a) x (c - a) points along normal
  const int base = static_cast<int>(mesh.V.rows());
  mesh.V.conservativeResize(base + 3, 3);
  mesh.V.row(base) = centre + 0.01 * (-u - v);
  mesh.V.row(base + 1) = centre + 0.01 * (2 * u - v);
  mesh.V.row(base + 2) = centre + 0.01 * (-u + 2 * v);
  mesh.F.conservativeResize(mesh.F.rows() + 1, 3);
  mesh.F.bottomRows(1) << base, base + 1, base + 2;
}

// The same in the plane z = centre.z, facing +z (up) or -z.
void add_face(gx_MeshData& mesh, const Eigen::RowVector3d& centre, bool up) {
  add_face(mesh, centre, Eigen::RowVector3d(0, 0, up ? 1.0 : -1.0));
}

gx_MeshData empty_mesh() {
  gx_MeshData m;
  m.V.resize(0, 3);
  m.F.resize(0, 3);
  return m;
}

// Source faces at x = 1, 2, 3, ... on a line; the target face at the origin.
// Face i has a unit normal whose dot product with +z is dots[i].
gx_MeshData line_of_tilted_faces(const std::vector<double>& dots) {
  gx_MeshData m = empty_mesh();
  for (std::size_t i = 0; i < dots.size(); ++i) {
    const double d = dots[i];
    add_face(m, Eigen::RowVector3d(1.0 + static_cast<double>(i), 0, 0),
             Eigen::RowVector3d(std::sqrt(1.0 - d * d), 0, d));
  }
  return m;
}

// The same with faces facing up (+z) or down.
gx_MeshData line_of_faces(const std::vector<bool>& up) {
  std::vector<double> dots;
  for (bool u : up) dots.push_back(u ? 1.0 : -1.0);
  return line_of_tilted_faces(dots);
}

std::vector<int> source_faces(const Pairs& pairs) {
  std::vector<int> s;
  for (const auto& p : pairs) s.push_back(p.src_face);
  return s;
}

TEST(FaceCentroid, IsTheMeanOfTheThreeCorners) {
  gx_MeshData m;
  m.V.resize(3, 3);
  m.V << 0, 0, 0, 3, 0, 6, 0, 3, 0;
  m.F.resize(1, 3);
  m.F << 0, 1, 2;
  double c[3];
  face_centroid(m, 0, c);
  EXPECT_EQ(c[0], 1.0);
  EXPECT_EQ(c[1], 1.0);
  EXPECT_EQ(c[2], 2.0);
}

TEST(MatchTriangles, PassingFacesAmongTheNearestAreAllRecordedNearestFirst) {
  gx_MeshData tgt = empty_mesh();
  add_face(tgt, Eigen::RowVector3d(0, 0, 0), true);
  struct Case {
    std::vector<bool> up;
    std::vector<int> expected;
  };
  const Case cases[] = {
      // fewer than five source faces: all are searched
      {{true, false, true}, {0, 2}},
      // all pass: the five nearest, not the sixth
      {{true, true, true, true, true, true}, {0, 1, 2, 3, 4}},
      // two of the five nearest pass
      {{false, true, false, false, true, true, true}, {1, 4}},
      // none of the five nearest passes: k doubles to 10 and every passing
      // face among the ten nearest is recorded
      {{false, false, false, false, false, true, false, true, true, true, true, true},
       {5, 7, 8, 9}},
      // none passes at all: nothing is recorded
      {{false, false, false, false, false, false, false}, {}},
  };
  for (const Case& c : cases) {
    const gx_MeshData src = line_of_faces(c.up);
    Pairs pairs;
    match_triangles(src, tgt, pairs);
    EXPECT_EQ(source_faces(pairs), c.expected) << "case with " << c.up.size() << " faces";
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      EXPECT_EQ(pairs[i].tgt_face, 0);
      const double x = 1.0 + pairs[i].src_face;
      EXPECT_NEAR(pairs[i].dist_sqr, x * x, 1e-12);
      if (i > 0) {
        EXPECT_LE(pairs[i - 1].dist_sqr, pairs[i].dist_sqr);
      }
    }
  }
}

TEST(MatchTriangles, TheThresholdAndTheDoublingDecideWhichFacesAreSearchedAndPass) {
  gx_MeshData tgt = empty_mesh();
  add_face(tgt, Eigen::RowVector3d(0, 0, 0), true);
  struct Case {
    const char* name;
    std::vector<double> dots;  // of each source face's normal with the target's
    std::vector<int> expected;
  };
  std::vector<double> twelfth_and_seventeenth(25, -1.0);
  twelfth_and_seventeenth[11] = twelfth_and_seventeenth[16] = 1.0;
  const Case cases[] = {
      {"dot products of 2e-4 and 0.3 pass, 0.5e-4 fails", {0.5e-4, 2e-4, -1.0, 0.3, 0.0}, {1, 3}},
      // the searches take 5, 10, then 20 faces
      {"the 12th and the 17th nearest pass", twelfth_and_seventeenth, {11, 16}},
  };
  for (const Case& c : cases) {
    Pairs pairs;
    match_triangles(line_of_tilted_faces(c.dots), tgt, pairs);
    EXPECT_EQ(source_faces(pairs), c.expected) << c.name;
  }
}

TEST(MatchTriangles, KeepsDoublingUntilEverySourceFaceWasExamined) {
  // 40 faces facing down, then one facing up at the far end: found by the
  // search with k = 80 >= 41
  std::vector<bool> up(40, false);
  up.push_back(true);
  gx_MeshData tgt = empty_mesh();
  add_face(tgt, Eigen::RowVector3d(0, 0, 0), true);
  Pairs pairs;
  match_triangles(line_of_faces(up), tgt, pairs);
  EXPECT_EQ(source_faces(pairs), std::vector<int>{40});
}

TEST(MatchTriangles, TargetFacesComeInOrderAndPairsAreAppended) {
  const gx_MeshData src = line_of_faces({true, false});
  gx_MeshData tgt = empty_mesh();
  add_face(tgt, Eigen::RowVector3d(0, 0, 0), false);  // faces down: pairs with source face 1
  add_face(tgt, Eigen::RowVector3d(5, 0, 0), true);   // faces up: pairs with source face 0
  Pairs pairs = {{7, 7, 7.0}};
  match_triangles(src, tgt, pairs);
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0].src_face, 7);
  EXPECT_EQ(pairs[1].tgt_face, 0);
  EXPECT_EQ(pairs[1].src_face, 1);
  EXPECT_EQ(pairs[2].tgt_face, 1);
  EXPECT_EQ(pairs[2].src_face, 0);
}

TEST(MatchTriangles, ZeroAreaTargetFacesAndEmptyMeshesGiveNoPairs) {
  const gx_MeshData src = line_of_faces({true, true, false});
  gx_MeshData tgt = empty_mesh();
  tgt.V = Eigen::MatrixXd::Zero(3, 3);
  tgt.V(1, 0) = 1.0;
  tgt.V(2, 0) = 2.0;  // collinear corners
  tgt.F.resize(1, 3);
  tgt.F << 0, 1, 2;
  Pairs pairs;
  match_triangles(src, tgt, pairs);
  EXPECT_TRUE(pairs.empty());
  match_triangles(src, empty_mesh(), pairs);
  EXPECT_TRUE(pairs.empty());
  match_triangles(empty_mesh(), line_of_faces({true}), pairs);
  EXPECT_TRUE(pairs.empty());
}

}  // namespace
