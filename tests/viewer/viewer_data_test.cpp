// ViewerData: what each mutator changes and which dirty bits it sets.

#include <igl/viewer/ViewerData.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

using igl::viewer::ViewerData;

namespace {

// Fails the build if the overlay point bit moves away from 0x200.
static_assert(ViewerData::DIRTY_OVERLAY_POINTS == 0x200, "overlay point bit");

// A unit square in z = 0 (two faces, counter-clockwise from +z) and a fifth
// vertex in no face.
void square(Eigen::MatrixXd& V, Eigen::MatrixXi& F) {
  // Row 4, (5, 5, 5), is used by no face. It is used to check zero normals and that per-vertex
  // arrays still cover every vertex.
  V.resize(5, 3);
  V << 0, 0, 0,  //
      1, 0, 0,   //
      1, 1, 0,   //
      0, 1, 0,   //
      5, 5, 5;
  F.resize(2, 3);
  F << 0, 1, 2,  //
      0, 2, 3;
}

// Each test starts from the square mesh plus one overlay point and one overlay edge.
class Data : public ::testing::Test {
 protected:
  void SetUp() override {
    square(V, F);
    data.set_mesh(V, F);
    data.add_points(Eigen::RowVector3d(0, 0, 0), Eigen::RowVector3d(1, 0, 0));
    data.add_edges(Eigen::RowVector3d(0, 0, 0), Eigen::RowVector3d(1, 0, 0),
                   Eigen::RowVector3d(0, 1, 0));
    // Clearing dirty here means each test sees only the bits its own mutator sets.
    data.dirty = ViewerData::DIRTY_NONE;
  }
  Eigen::MatrixXd V;
  Eigen::MatrixXi F;
  ViewerData data;
};

TEST_F(Data, EveryMutatorSetsItsDirtyBits) {
  using D = ViewerData;
  // These are the three material bits set by colour changes that keep the mesh layout.
  const std::uint32_t colours = D::DIRTY_AMBIENT | D::DIRTY_DIFFUSE | D::DIRTY_SPECULAR;
  struct Case {
    const char* what;
    std::function<void(ViewerData&)> change;
    std::uint32_t bits;
  };
  const Eigen::MatrixXd V2 = V * 2.0;
  // With 5 vertices and 2 faces: same sizes swap the positions in place, 4 rows force a full
  // rebuild (DIRTY_ALL), and 2 colour rows match the face count, so the colours become per face
  // and DIRTY_MESH is set.
  const Case cases[] = {
      {"set_mesh, same sizes", [&](ViewerData& d) { d.set_mesh(V2, F); },
       D::DIRTY_POSITION | D::DIRTY_FACE | D::DIRTY_NORMAL},
      {"set_mesh, other sizes", [&](ViewerData& d) { d.set_mesh(V.topRows(4), F); },
       D::DIRTY_ALL},
      {"set_vertices", [&](ViewerData& d) { d.set_vertices(V2); },
       D::DIRTY_POSITION | D::DIRTY_NORMAL},
      {"set_colors, one row", [](ViewerData& d) { d.set_colors(Eigen::RowVector3d(1, 0, 0)); },
       colours},
      {"set_colors, per vertex",
       [](ViewerData& d) { d.set_colors(Eigen::MatrixXd::Constant(5, 3, 0.5)); }, colours},
      {"set_colors, per face (the mesh layout changes)",
       [](ViewerData& d) { d.set_colors(Eigen::MatrixXd::Constant(2, 3, 0.5)); },
       D::DIRTY_MESH},
      {"uniform_colors",
       [](ViewerData& d) {
         d.uniform_colors(Eigen::Vector3d(0.1, 0.1, 0.1), Eigen::Vector3d(0.5, 0.5, 0.5),
                          Eigen::Vector3d(0.2, 0.2, 0.2));
       },
       colours},
      {"compute_normals", [](ViewerData& d) { d.compute_normals(); }, D::DIRTY_NORMAL},
      {"add_points",
       [](ViewerData& d) {
         d.add_points(Eigen::RowVector3d(1, 1, 1), Eigen::RowVector3d(0, 0, 1));
       },
       D::DIRTY_OVERLAY_POINTS},
      {"set_points",
       [](ViewerData& d) {
         d.set_points(Eigen::RowVector3d(1, 1, 1), Eigen::RowVector3d(0, 0, 1));
       },
       D::DIRTY_OVERLAY_POINTS},
      {"clear_points", [](ViewerData& d) { d.clear_points(); }, D::DIRTY_OVERLAY_POINTS},
      {"add_edges",
       [](ViewerData& d) {
         d.add_edges(Eigen::RowVector3d(0, 0, 0), Eigen::RowVector3d(0, 0, 1),
                     Eigen::RowVector3d(1, 1, 1));
       },
       D::DIRTY_OVERLAY_LINES},
      {"clear_edges", [](ViewerData& d) { d.clear_edges(); }, D::DIRTY_OVERLAY_LINES},
      {"clear", [](ViewerData& d) { d.clear(); }, D::DIRTY_ALL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case mutates its own copy, so no case sees another's changes.
    ViewerData d = data;
    c.change(d);
    EXPECT_EQ(d.dirty, c.bits);
  }
}

TEST_F(Data, SetMeshReplacesInPlaceWhenTheSizesMatch) {
  // Setting a colour first shows that the in-place path keeps it, even on vertex 4.
  data.set_colors(Eigen::RowVector3d(0.2, 0.4, 0.6));
  const Eigen::MatrixXd V2 = V * 2.0;
  data.set_mesh(V2, F);
  EXPECT_TRUE(data.V.isApprox(V2));
  EXPECT_EQ(data.points.rows(), 1);  // overlays kept
  EXPECT_EQ(data.lines.rows(), 1);
  ASSERT_EQ(data.V_material_diffuse.rows(), 5);
  EXPECT_TRUE(data.V_material_diffuse.row(4).isApprox(Eigen::RowVector3d(0.2, 0.4, 0.6)));

  // Other sizes: cleared first, overlays gone, one default colour for all.
  data.set_mesh(V.topRows(4), F);
  EXPECT_EQ(data.V.rows(), 4);
  EXPECT_EQ(data.points.rows(), 0);
  EXPECT_EQ(data.lines.rows(), 0);
  ASSERT_EQ(data.V_material_diffuse.rows(), 4);
  EXPECT_TRUE(data.V_material_diffuse.row(0).isApprox(data.V_material_diffuse.row(3)));
  EXPECT_FALSE(data.V_material_diffuse.row(0).isApprox(Eigen::RowVector3d(0.2, 0.4, 0.6)));
}

TEST_F(Data, NormalsOfTheSquareAndOfAVertexInNoFace) {
  // Face 0 runs (0,0,0), (1,0,0), (1,1,0), counter-clockwise seen from +z, so the cross product of
  // its edges points along (0, 0, 1).
  ASSERT_EQ(data.F_normals.rows(), 2);
  EXPECT_TRUE(data.F_normals.row(0).isApprox(Eigen::RowVector3d(0, 0, 1)));
  EXPECT_TRUE(data.V_normals.row(2).isApprox(Eigen::RowVector3d(0, 0, 1)));
  EXPECT_TRUE(data.V_normals.row(4).isZero());  // in no face
}

TEST_F(Data, InputThatDoesNotFitChangesNothing) {
  struct Case {
    const char* what;
    std::function<void(ViewerData&)> change;
  };
  Eigen::MatrixXi bad_face = F;
  // Index 5 equals V's row count, one past the last vertex.
  bad_face(1, 2) = 5;
  const Case cases[] = {
      {"face index out of range", [&](ViewerData& d) { d.set_mesh(V, bad_face); }},
      {"negative face index",
       [&](ViewerData& d) {
         Eigen::MatrixXi f = F;
         f(0, 0) = -1;
         d.set_mesh(V, f);
       }},
      {"two-column positions", [&](ViewerData& d) { d.set_mesh(V.leftCols(2), F); }},
      {"set_vertices with other row count", [&](ViewerData& d) { d.set_vertices(V.topRows(3)); }},
      {"colours fitting neither vertices nor faces",
       [](ViewerData& d) { d.set_colors(Eigen::MatrixXd::Constant(3, 3, 0.5)); }},
      {"points with a colour count that does not fit",
       [](ViewerData& d) {
         d.add_points(Eigen::MatrixXd::Zero(3, 3), Eigen::MatrixXd::Zero(2, 3));
       }},
      {"edges with different end counts",
       [](ViewerData& d) {
         d.add_edges(Eigen::MatrixXd::Zero(2, 3), Eigen::MatrixXd::Zero(3, 3),
                     Eigen::RowVector3d(1, 1, 1));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ViewerData d = data;
    ::testing::internal::CaptureStderr();
    c.change(d);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(d.dirty, ViewerData::DIRTY_NONE);
    EXPECT_TRUE(d.V.isApprox(data.V));
    EXPECT_EQ(d.F, data.F);
    EXPECT_TRUE(d.V_material_diffuse.isApprox(data.V_material_diffuse));
    EXPECT_TRUE(d.points.isApprox(data.points));
    EXPECT_TRUE(d.lines.isApprox(data.lines));
    // Counting newlines checks for a single message line, not its wording.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

TEST_F(Data, OverlayRowsHoldPositionThenColour) {
  Eigen::MatrixXd P(2, 3);
  P << 1, 2, 3,  //
      4, 5, 6;
  // The single colour row is repeated for both points.
  data.set_points(P, Eigen::RowVector3d(0, 0, 1));  // one colour for both
  ASSERT_EQ(data.points.rows(), 2);
  ASSERT_EQ(data.points.cols(), 6);
  // A point row is 3 position columns then 3 colour columns. A line row, below, is start, end,
  // then colour: 9 columns.
  EXPECT_TRUE(data.points.row(1).isApprox((Eigen::RowVectorXd(6) << 4, 5, 6, 0, 0, 1).finished()));

  data.add_edges(P.topRows(1), P.bottomRows(1), Eigen::RowVector3d(1, 0, 0));
  ASSERT_EQ(data.lines.rows(), 2);
  EXPECT_TRUE(
      data.lines.row(1).isApprox((Eigen::RowVectorXd(9) << 1, 2, 3, 4, 5, 6, 1, 0, 0).finished()));

  // Empty overlays keep their column counts, so growing them by rows works.
  data.clear_points();
  data.clear_edges();
  EXPECT_EQ(data.points.cols(), 6);
  EXPECT_EQ(data.lines.cols(), 9);
  // conservativeResize keeps the 6 columns, so a later row append lines up.
  data.points.conservativeResize(1, Eigen::NoChange);
  EXPECT_EQ(data.points.cols(), 6);
  ViewerData fresh;
  EXPECT_EQ(fresh.points.cols(), 6);
  // A freshly built ViewerData starts with every bit dirty.
  EXPECT_EQ(fresh.dirty, ViewerData::DIRTY_ALL);
}

TEST_F(Data, PerFaceColoursSwitchToFlatFacesAndBack) {
  Eigen::MatrixXd C(2, 3);
  C << 1, 0, 0,  //
      0, 1, 0;
  // C has 2 rows, equal to the face count, so it is taken as per-face colours and faces are drawn
  // flat.
  data.set_colors(C);
  EXPECT_TRUE(data.face_based);
  EXPECT_TRUE(data.F_material_diffuse.isApprox(C));
  data.dirty = ViewerData::DIRTY_NONE;
  data.set_colors(Eigen::RowVector3d(0, 0, 1));
  EXPECT_FALSE(data.face_based);
  // Going back to one colour changes the layout again, so the whole mesh is marked, not just the
  // colours. Vertex 4 also gets the colour, showing that one row spreads to every vertex.
  EXPECT_EQ(data.dirty, static_cast<std::uint32_t>(ViewerData::DIRTY_MESH));
  EXPECT_TRUE(data.V_material_diffuse.row(4).isApprox(Eigen::RowVector3d(0, 0, 1)));
}

}  // namespace
