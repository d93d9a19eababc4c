// The two-view plugin without a window: the split, view_at, max_of_three,
// the W key and picking on CPU camera matrices.

#include "plugin_fixture.h"

#include <MulTiViewerPlugin.h>
#include <igl/viewer/Viewer.h>
#include <igl/viewer/ViewerMenu.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct SplitCase {
  int w, h;
  Eigen::Vector4f left, right;
};

TEST(MulTiViewerPluginSplit, ResizeSplitsTheWindowAtTheRatio) {
  // The left width is w / 2 truncated and the right view takes the rest: 1281 gives 640 and 641,
  // and a 1 by 1 window gives the left view zero width.
  const SplitCase cases[] = {
      {1280, 800, {0, 0, 640, 800}, {640, 0, 640, 800}},
      {1281, 800, {0, 0, 640, 800}, {640, 0, 641, 800}},
      {1, 1, {0, 0, 0, 1}, {0, 0, 1, 1}},
      {0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {2561, 1439, {0, 0, 1280, 1439}, {1280, 0, 1281, 1439}},
  };
  for (const SplitCase& c : cases) {
    igl::viewer::Viewer viewer;
    corres_pick_plugin plugin;
    // Pushing the plugin into the viewer lets viewer.resize reach its post_resize, so the core
    // keeps the whole window while the sub-views split it.
    viewer.plugins.push_back(&plugin);
    viewer.resize(c.w, c.h);
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    EXPECT_EQ(viewer.core.viewport, Eigen::Vector4f(0, 0, float(c.w), float(c.h)));
    EXPECT_EQ(plugin.subviews[0].viewport, c.left);
    EXPECT_EQ(plugin.subviews[1].viewport, c.right);
  }
}

TEST(MulTiViewerPluginSplit, OtherRatioSplitsThereAndTruncates) {
  corres_pick_plugin plugin;
  plugin.set_split_ratio(0.3f);
  plugin.post_resize(1000, 500);  // 1000 * 0.3f = 300.000012 -> 300
  EXPECT_EQ(plugin.subviews[0].viewport, Eigen::Vector4f(0, 0, 300, 500));
  EXPECT_EQ(plugin.subviews[1].viewport, Eigen::Vector4f(300, 0, 700, 500));
}

TEST(MulTiViewerPluginSplit, RatioZeroOrNegativeKeepsTheSubViews) {
  MulTiViewerPlugin fresh;
  EXPECT_TRUE(fresh.subviews.empty());
  // Each non-positive ratio is stored as given but creates no sub-views, so post_resize has
  // nothing to split and view_at finds no view and returns -1.
  for (float r : {0.0f, -0.5f}) {
    MulTiViewerPlugin plugin;
    plugin.set_split_ratio(r);
    EXPECT_EQ(plugin.split_ratio, r);
    EXPECT_TRUE(plugin.subviews.empty());
    plugin.post_resize(1280, 800);  // nothing to split
    EXPECT_TRUE(plugin.subviews.empty());
    EXPECT_EQ(plugin.view_at(100, 100), -1);
  }
  // A plugin with two views keeps them (and their meshes) on a ratio of 0.
  corres_pick_plugin two;
  Eigen::MatrixXd V;
  Eigen::MatrixXi F;
  make_grid(3, 1, 0, V, F);
  two.subviews[1].data.set_mesh(V, F);
  // A corres_pick_plugin starts with two sub-views; a ratio of 0 changes neither their count nor
  // their mesh, and a later ratio of 0.5 keeps them as well.
  two.set_split_ratio(0);
  ASSERT_EQ(two.subviews.size(), 2u);
  EXPECT_EQ(two.subviews[1].data.V, V);
  two.set_split_ratio(0.5f);
  ASSERT_EQ(two.subviews.size(), 2u);
  EXPECT_EQ(two.subviews[1].data.V, V);
}

struct ViewAtCase {
  int x, y, view;
};

// At 1280 wide the left view spans columns 0 to 640; the cases show that column 0, column 640,
// rows 0 and 800 and any point outside the window map to -1, while columns 1, 639, 641 and 1279
// fall inside a view.
TEST(MulTiViewerPluginViewAt, EdgesAndSplitBelongToNoView) {
  igl::viewer::Viewer viewer;
  corres_pick_plugin plugin;
  plugin.viewer = &viewer;
  viewer.plugins.push_back(&plugin);
  viewer.resize(1280, 800);
  const ViewAtCase cases[] = {
      {639, 400, 0},  {640, 400, -1}, {641, 400, 1},   {0, 400, -1},    {1, 400, 0},
      {100, 0, -1},   {100, 799, 0},  {100, 800, -1},  {100, 1, 0},     {1279, 400, 1},
      {1280, 400, -1}, {-5, 400, -1}, {2000, 400, -1}, {100, -3, -1},   {100, 900, -1},
  };
  for (const ViewAtCase& c : cases)
    EXPECT_EQ(plugin.view_at(c.x, c.y), c.view) << "at (" << c.x << ", " << c.y << ")";
}

// At 1281 wide the right view starts at 640 with width 641, so column 1280 still belongs to it and
// column 1281 does not.
TEST(MulTiViewerPluginViewAt, OddWidthGivesTheRightViewTheExtraColumn) {
  igl::viewer::Viewer viewer;
  corres_pick_plugin plugin;
  plugin.viewer = &viewer;
  viewer.plugins.push_back(&plugin);
  viewer.resize(1281, 801);
  EXPECT_EQ(plugin.view_at(639, 400), 0);
  EXPECT_EQ(plugin.view_at(640, 400), -1);
  EXPECT_EQ(plugin.view_at(641, 400), 1);
  EXPECT_EQ(plugin.view_at(1280, 400), 1);
  EXPECT_EQ(plugin.view_at(1281, 400), -1);
}

TEST(MaxOfThree, LargestWinsAndTiesGoToTheLaterIndex) {
  struct Case {
    float a, b, c;
    int index;
    float value;
  };
  // A tie goes to the later index: (0.4, 0.4, 0.2) gives 1, (0.4, 0.2, 0.4) gives 2, and three
  // equal values give 2.
  const Case cases[] = {
      {0.5f, 0.3f, 0.2f, 0, 0.5f}, {0.2f, 0.5f, 0.3f, 1, 0.5f}, {0.2f, 0.3f, 0.5f, 2, 0.5f},
      {0.4f, 0.4f, 0.2f, 1, 0.4f}, {0.2f, 0.4f, 0.4f, 2, 0.4f}, {0.4f, 0.2f, 0.4f, 2, 0.4f},
      {0.3f, 0.3f, 0.3f, 2, 0.3f}, {-1.f, -2.f, -3.f, 0, -1.f},
  };
  for (const Case& c : cases) {
    const std::pair<int, float> r = max_of_three(c.a, c.b, c.c);
    EXPECT_EQ(r.first, c.index) << c.a << " " << c.b << " " << c.c;
    EXPECT_EQ(r.second, c.value) << c.a << " " << c.b << " " << c.c;
  }
  // Comparisons with NaN are false, so which index wins depends on where the NaN sits, not on it
  // being largest or smallest.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(max_of_three(nan, 0.2f, 0.1f).first, 1);  // NaN > 0.2 is false
  EXPECT_EQ(max_of_three(0.9f, nan, 0.1f).first, 2);  // 0.9 > NaN is false
}

TEST(MulTiViewerPluginKeys, WTogglesTheMenuAndOtherKeysDoNothing) {
  igl::viewer::Viewer viewer;
  MulTiViewerPlugin plugin;
  plugin.set_split_ratio(0.5f);
  plugin.viewer = &viewer;
  igl::viewer::ViewerMenu menu;
  menu.setVisible(false);
  // The viewer's own menu pointer is put back at the end, so the viewer does not keep pointing at
  // the local menu once it goes out of scope.
  igl::viewer::ViewerMenu* kept = viewer.ngui;
  viewer.ngui = &menu;

  EXPECT_FALSE(plugin.show_menu);
  // Both 'W' and 'w' flip show_menu and the menu's visibility and report the key as handled; the
  // keys in the loop, including codes above 255, return false and leave show_menu unchanged.
  EXPECT_TRUE(plugin.key_down('W', 0));
  EXPECT_TRUE(plugin.show_menu);
  EXPECT_TRUE(menu.getVisible());
  EXPECT_TRUE(plugin.key_down('W', 0));
  EXPECT_FALSE(plugin.show_menu);
  EXPECT_FALSE(menu.getVisible());
  EXPECT_TRUE(plugin.key_down('w', 0));
  EXPECT_TRUE(menu.getVisible());
  for (int key : std::initializer_list<int>{'A', 'P', 'D', '=', 256, 324}) {
    EXPECT_FALSE(plugin.key_down(key, 0)) << key;
    EXPECT_TRUE(plugin.show_menu);
  }
  viewer.ngui = kept;
}

// With no viewer and no menu set, W still flips show_menu and reports the key as handled.
TEST(MulTiViewerPluginKeys, WWithoutAMenuStillToggles) {
  MulTiViewerPlugin plugin;
  EXPECT_TRUE(plugin.key_down('W', 0));
  EXPECT_TRUE(plugin.show_menu);
}

TEST(MulTiViewerPluginDirty, MarkPointsDirtyKeepsTheOtherBits) {
  corres_pick_plugin plugin;
  plugin.subviews[1].data.dirty = igl::viewer::ViewerData::DIRTY_POSITION;
  plugin.subviews[0].data.dirty = igl::viewer::ViewerData::DIRTY_NONE;
  // Only the overlay-points bit is ORed into view 1, so its position bit survives and view 0 stays
  // at DIRTY_NONE.
  plugin.mark_points_dirty(1);
  EXPECT_EQ(plugin.subviews[1].data.dirty,
            igl::viewer::ViewerData::DIRTY_POSITION | igl::viewer::ViewerData::DIRTY_OVERLAY_POINTS);
  EXPECT_EQ(plugin.subviews[0].data.dirty, igl::viewer::ViewerData::DIRTY_NONE);
}

using PickVertexFixture = PickFixture;

// mouse_on moves each vertex 3% toward the mesh centre, so even border vertices land inside a
// face; the picked face must contain the target vertex.
TEST_F(PickVertexFixture, PicksTheVertexUnderThePointInEachView) {
  int vid = -1, fid = -1;
  for (int view = 0; view < 2; ++view) {
    const Eigen::MatrixXd& V = plugin.subviews[view].data.V;
    for (int target = 0; target < V.rows(); ++target) {
      mouse_on(view, target);
      vid = -1;
      ASSERT_TRUE(plugin.pick_vertex(view, viewer.current_mouse_x, viewer.current_mouse_y, vid, fid))
          << "view " << view << " vertex " << target;
      EXPECT_EQ(vid, target) << "view " << view;
      const Eigen::RowVector3i face = plugin.subviews[view].data.F.row(fid);
      EXPECT_TRUE(face(0) == target || face(1) == target || face(2) == target);
    }
  }
}

TEST_F(PickVertexFixture, ThirdCornerOfTheHitFaceIsPicked) {
  // Face 0 of the source grid is (0, 1, 6); a point close to its third corner.
  const Eigen::MatrixXd& V = plugin.subviews[0].data.V;
  const Eigen::RowVector3i face = plugin.subviews[0].data.F.row(0);
  // Barycentric weights 0.1, 0.1 and 0.8 put the point inside face 0, nearest its third corner, so
  // the pick must return face 0 and that corner, not the face's first vertex.
  const Eigen::Vector3d p = (0.1 * V.row(face(0)) + 0.1 * V.row(face(1)) + 0.8 * V.row(face(2)))
                                .transpose();
  const Eigen::Vector2i w = window_point(0, p);
  int vid = -1, fid = -1;
  ASSERT_TRUE(plugin.pick_vertex(0, w(0), w(1), vid, fid));
  EXPECT_EQ(fid, 0);
  EXPECT_EQ(vid, face(2));
}

// Views 2 and -1 do not exist, and (5, 5) and (1275, 795) are window corners far from both grids;
// every miss returns false and leaves vid at 1234.
TEST_F(PickVertexFixture, MissesLeaveTheVertexUnwritten) {
  int vid = 1234, fid = -1;
  // Background far from the mesh, in both views, and a view that does not exist.
  EXPECT_FALSE(plugin.pick_vertex(0, 5, 5, vid, fid));
  EXPECT_FALSE(plugin.pick_vertex(1, 1275, 795, vid, fid));
  EXPECT_FALSE(plugin.pick_vertex(2, 320, 400, vid, fid));
  EXPECT_FALSE(plugin.pick_vertex(-1, 320, 400, vid, fid));
  EXPECT_EQ(vid, 1234);
}

}  // namespace
