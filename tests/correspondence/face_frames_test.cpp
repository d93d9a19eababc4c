/*
 * Checks the per-face quantities the solver builds from current source positions: the frame from
 * face_frame, the inverse frames from compute_sinvlist, and the 3×4 Q and 3×3 C coefficients that
 * coefs_of gathers. Each test fills a gx_CorrespondenceData by hand with a source mesh, target
 * vertices, marker pairs and a classify_vertices call. The expected values are worked out for
 * several faces: a unit right triangle, a scaled copy of it, the same face with a marker in one
 * slot, an arbitrary face, and a set of degenerate faces.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "degenerate_faces.h"
#include "face_coefficients.h"
#include "gx_CorrespondenceData.h"

namespace {

// One source face (0,0,0), (1,0,0), (0,1,0), optionally scaled; the vertex of
// `marker_slot` (if any) is fixed by a marker onto target vertex 0 at `q`.
gx_CorrespondenceData one_face(double scale, int marker_slot = -1,
                               const Eigen::RowVector3d& q = Eigen::RowVector3d::Zero()) {
  gx_CorrespondenceData d;
  d.src_mesh.V.resize(3, 3);
  d.src_mesh.V << 0, 0, 0, 1, 0, 0, 0, 1, 0;
  d.src_mesh.V *= scale;
  d.src_mesh.F.resize(1, 3);
  d.src_mesh.F << 0, 1, 2;
  // The target has a single vertex at q, so a marker onto target vertex 0 reads q.
  d.tgt_mesh.V = q;
  gx_PairList pairs;
  if (marker_slot >= 0) pairs.emplace_back(marker_slot, 0);
  d.corres_cons = pairs;
  // The last argument matches the one target vertex, as other tests pass the target's row count
  // there.
  classify_vertices(3, pairs, d.vertex_types, 1);
  return d;
}

// The edges (1,0,0) and (0,1,0) and the normal (0,0,1) make the frame the identity.
TEST(FaceFrames, UnitFaceHasIdentityFrameAndPlainCoefficients) {
  const gx_CorrespondenceData d = one_face(1.0);
  Eigen::Matrix3d frame;
  d.face_frame(0, frame);
  EXPECT_TRUE(frame.isApprox(Eigen::Matrix3d::Identity()));
  const Coefs c = coefs_of(d);
  ASSERT_EQ(c.sinvlist.size(), 1u);
  EXPECT_TRUE(c.sinvlist[0].isApprox(Eigen::Matrix3d::Identity()));
  // With an identity inverse frame, row j of Q has -1 at slot 0 and +1 at slot j+1, so it takes
  // the difference of edge j's endpoints; C stays zero because no slot is a marker.
  gx_Matrix34d expected;
  expected << -1, 1, 0, 0,  //
      -1, 0, 1, 0,          //
      -1, 0, 0, 1;
  EXPECT_TRUE(c.Q[0].isApprox(expected)) << c.Q[0];
  EXPECT_TRUE(c.C[0].isZero(0.0));
}

TEST(FaceFrames, ScaledFaceHasNormalOfLengthSqrtOfTwiceTheArea) {
  const gx_CorrespondenceData d = one_face(2.0);
  Eigen::Matrix3d frame;
  d.face_frame(0, frame);
  // n = (0,0,4), v4 = n / sqrt(|n|) = (0,0,2): length 2, not 1
  EXPECT_TRUE(frame.isApprox(2.0 * Eigen::Matrix3d::Identity())) << frame;
  const Coefs unit = coefs_of(one_face(1.0));
  const Coefs c = coefs_of(d);
  EXPECT_TRUE(c.sinvlist[0].isApprox(0.5 * unit.sinvlist[0]));
  EXPECT_TRUE(c.Q[0].isApprox(0.5 * unit.Q[0]));
}

TEST(FaceFrames, MarkerSlotMovesItsColumnIntoTheConstant) {
  struct Case {
    int slot;
    Eigen::RowVector3d q;
    Eigen::Matrix3d C;
  };
  Eigen::Matrix3d slot1_C, slot0_C;
  slot1_C << -3, -4, -5, 0, 0, 0, 0, 0, 0;  // full column (1,0,0): row 0 gets -q
  slot0_C << 1, 2, 3, 1, 2, 3, 1, 2, 3;     // full column (-1,-1,-1): every row +q
  const Case cases[] = {{1, Eigen::RowVector3d(3, 4, 5), slot1_C},
                        {0, Eigen::RowVector3d(1, 2, 3), slot0_C}};
  const Coefs plain = coefs_of(one_face(1.0));
  // C(j,k) = -Q(j,slot)·q(k) for the zeroed marker column. Slot 0 has the column (-1,-1,-1), so
  // with q=(1,2,3) every row of C is (1,2,3).
  for (const Case& c : cases) {
    const Coefs m = coefs_of(one_face(1.0, c.slot, c.q));
    for (int p = 0; p < 4; ++p) {
      if (p == c.slot) {
        EXPECT_TRUE(m.Q[0].col(p).isZero(0.0)) << "slot " << c.slot;
      } else {
        EXPECT_TRUE(m.Q[0].col(p).isApprox(plain.Q[0].col(p))) << "slot " << c.slot << " col " << p;
      }
    }
    EXPECT_TRUE(m.C[0].isApprox(c.C)) << "slot " << c.slot << "\n" << m.C[0];
  }
}

TEST(FaceFrames, CoefficientsReproduceTheIdentityOnTheFaceItself) {
  gx_CorrespondenceData d;
  d.src_mesh.V.resize(3, 3);
  d.src_mesh.V << 0.3, -1.2, 0.7, 2.1, 0.4, -0.3, -0.5, 1.9, 1.1;
  d.src_mesh.F.resize(1, 3);
  d.src_mesh.F << 0, 1, 2;
  // No markers, so all three corners are free and C plays no part.
  classify_vertices(3, {}, d.vertex_types, 0);
  const Coefs c = coefs_of(d);
  Eigen::Matrix3d frame;
  d.face_frame(0, frame);
  Eigen::Matrix<double, 3, 4> x;  // slot positions as columns
  x.leftCols(3) = d.src_mesh.V.transpose();
  // The fourth slot is the extra vertex: corner 0 offset by the frame's third column.
  x.col(3) = x.col(0) + frame.col(2);
  // sum_p Q(j,p) x_p(k) = T(k,j) = identity
  const Eigen::Matrix3d T = (c.Q[0] * x.transpose()).transpose();
  EXPECT_TRUE(T.isApprox(Eigen::Matrix3d::Identity(), 1e-12)) << T;
}

TEST(FaceFrames, ListsFollowTheCurrentPositionsAndTheFaceCount) {
  gx_CorrespondenceData d = one_face(1.0);
  Coefs c = coefs_of(d);
  // compute_sinvlist reads the current V, so doubling it after the first call halves the inverse
  // frame.
  d.src_mesh.V *= 2.0;
  c.sinvlist.assign(5, Eigen::Matrix3d::Ones());  // stale entries are replaced
  d.compute_sinvlist(c.sinvlist);
  ASSERT_EQ(c.sinvlist.size(), 1u);
  EXPECT_TRUE(c.sinvlist[0].isApprox(0.5 * Eigen::Matrix3d::Identity()));

  // With no faces, every list comes back empty, whatever it held before.
  d.src_mesh.F.resize(0, 3);
  const Coefs none = coefs_of(d);
  EXPECT_TRUE(none.sinvlist.empty());
  EXPECT_TRUE(none.Q.empty());
  EXPECT_TRUE(none.C.empty());
}

TEST(FaceFrames, DegenerateFacesGetAZeroInverseFrameAndLeaveOthersAlone) {
  // face 0: the unit face; face 1: collinear corners; face 2: one corner
  // repeated; face 3: a sliver just above the degenerate ratio; face 4: below
  const double above = 10 * gx_degenerate_face_ratio, below = 0.1 * gx_degenerate_face_ratio;
  gx_CorrespondenceData d;
  d.src_mesh.V.resize(9, 3);
  d.src_mesh.V << 0, 0, 0,  //
      1, 0, 0,              //
      0, 1, 0,              //
      2, 0, 0,              //
      0.5, above, 0,        //
      0.5, below, 0,        //
      0, 0, 1,              //
      1, 0, 1,              //
      2, 0, 1;
  d.src_mesh.F.resize(5, 3);
  d.src_mesh.F << 0, 1, 2,  //
      0, 1, 3,              //
      0, 0, 2,              //
      0, 3, 4,              //
      0, 3, 5;
  // Vertex 1 is a marker onto target vertex 0 at (7,8,9). Faces 0 and 1 hold it.
  classify_vertices(9, {{1, 0}}, d.vertex_types, 1);
  d.corres_cons = {{1, 0}};
  d.tgt_mesh.V = Eigen::RowVector3d(7, 8, 9);
  const Coefs c = coefs_of(d);
  // Degenerate faces get all-zero inverse frames, Q and C, even face 1 whose marker slot would
  // otherwise fill C. coefs_mark_degenerate_face reports each of them, and face_frame still gives
  // finite values.
  for (int f : {1, 2, 4}) {
    EXPECT_TRUE(c.sinvlist[f].isZero(0.0)) << "face " << f;
    EXPECT_TRUE(c.Q[f].isZero(0.0)) << "face " << f;
    EXPECT_TRUE(c.C[f].isZero(0.0)) << "face " << f;
    EXPECT_TRUE(coefs_mark_degenerate_face(c.Q[f])) << "face " << f;
    Eigen::Matrix3d frame;
    d.face_frame(f, frame);
    EXPECT_TRUE(frame.allFinite()) << "face " << f;
  }
  // Face 3's sliver lies above the ratio, so it keeps finite coefficients like the unit face.
  for (int f : {0, 3}) {
    EXPECT_TRUE(c.sinvlist[f].allFinite()) << "face " << f;
    EXPECT_FALSE(coefs_mark_degenerate_face(c.Q[f])) << "face " << f;
  }
  // the unit face keeps its plain coefficients, its marker slot included
  const Coefs unit = coefs_of(one_face(1.0, 1, Eigen::RowVector3d(7, 8, 9)));
  EXPECT_TRUE(c.Q[0].isApprox(unit.Q[0]));
  EXPECT_TRUE(c.C[0].isApprox(unit.C[0]));
}

}  // namespace
