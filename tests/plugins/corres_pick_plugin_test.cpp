// The picking plugin's keys, point rows and marker pair file, driven without a
// window: the camera matrices come from the CPU and the picks from real rays.

#include "plugin_fixture.h"

#include <corres_cons_file.h>
#include <corres_pick_plugin.h>

#include <GLFW/glfw3.h>
#include <igl/viewer/ViewerMenu.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace {

using Pairs = std::vector<std::pair<int, int>>;

// Each test starts from the fixture's plugin with the two views set up and no pairs; the expected
// colours come from the fixture's red(), yellow() and blue().
class CorresPickPlugin : public PickFixture {
 protected:
  /// Row of view `view`'s points for vertex vid in colour c.
  Eigen::RowVectorXd row(int view, int vid, const Eigen::RowVector3d& c) const {
    // Builds the point row the plugin is expected to hold for a vertex by passing the colour's
    // three parts to the fixture's point_row, so expected and actual rows are made the same way.
    return point_row(view, vid, c(0), c(1), c(2));
  }

  /// Commits the pair (s, t) through P, P and A.
  void add(int s, int t) {
    // A failed ASSERT inside this void helper ends only add, not the calling test, so later checks
    // in that test still run and report their own failures.
    ASSERT_TRUE(key_on('P', 0, s));
    ASSERT_TRUE(key_on('P', 1, t));
    ASSERT_TRUE(key('A'));
  }

  /// Loads pairs through a marker pair file, as the program does at start.
  void load(const Pairs& pairs) {
    // The pairs go through a real file and set_cons_file, so the plugin's cons_file becomes this
    // path and the load path is the one tested.
    const std::string path = temp_path("load.cons");
    ASSERT_TRUE(write_cons_pairs(path.c_str(), pairs));
    plugin.set_cons_file(path.c_str());
  }

  /// Both views hold exactly one row per pair at the pair's vertices; the
  /// colours are checked by the caller.
  void expect_rows_match_pairs() {
    // Rows are compared by position only (the first three columns); a pending pick's extra row
    // would make the row counts differ from the pair count and fail here.
    const Pairs& pairs = plugin.corres_cons;
    ASSERT_EQ(points(0).rows(), (Eigen::Index)pairs.size());
    ASSERT_EQ(points(1).rows(), (Eigen::Index)pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
      EXPECT_EQ(points(0).row(i).head<3>(), V0.row(pairs[i].first)) << "pair " << i;
      EXPECT_EQ(points(1).row(i).head<3>(), V1.row(pairs[i].second)) << "pair " << i;
    }
  }

  // The last three columns of a point row are its colour.
  Eigen::RowVector3d colour(int view, int r) const { return points(view).row(r).tail<3>(); }

  /// Both views as just uploaded: no dirty bits.
  void clean() {
    // Clearing every dirty bit first means a later dirty check sees only the bits set by the next
    // action.
    for (MulTiViewerPlugin::subView& sv : plugin.subviews)
      sv.data.dirty = igl::viewer::ViewerData::DIRTY_NONE;
  }
};

// Trace: after (6,5), P on 7 then P on 12 in the source view leave one pending red row at index 1;
// P on 9 in the target adds the target half; A commits (12,9) and moves the yellow highlight from
// pair 0 to pair 1.
TEST_F(CorresPickPlugin, TwoPicksInTheSourceThenOneInTheTargetThenA) {
  // A first pair, which is then the current (yellow) one.
  add(6, 5);
  ASSERT_EQ(plugin.corres_cons, (Pairs{{6, 5}}));
  EXPECT_EQ(colour(0, 0), yellow());
  EXPECT_EQ(colour(1, 0), yellow());

  EXPECT_TRUE(key_on('P', 0, 7));
  EXPECT_EQ(plugin.pending_pair, std::make_pair(7, -1));
  ASSERT_EQ(points(0).rows(), 2);
  EXPECT_EQ(points(0).row(1), row(0, 7, red()));
  // A second P in the same view replaces the pending half rather than adding a row, so the source
  // view still has two rows.
  EXPECT_TRUE(key_on('P', 0, 12));  // replaces the pending source vertex and moves its point
  EXPECT_EQ(plugin.pending_pair, std::make_pair(12, -1));
  ASSERT_EQ(points(0).rows(), 2);
  EXPECT_EQ(points(0).row(1), row(0, 12, red()));
  EXPECT_EQ(points(1).rows(), 1);
  EXPECT_TRUE(key_on('P', 1, 9));
  EXPECT_EQ(plugin.pending_pair, std::make_pair(12, 9));
  ASSERT_EQ(points(1).rows(), 2);
  EXPECT_EQ(points(1).row(1), row(1, 9, red()));

  EXPECT_TRUE(key('A'));
  EXPECT_EQ(plugin.corres_cons, (Pairs{{6, 5}, {12, 9}}));
  EXPECT_EQ(plugin.current_pair, 1);
  EXPECT_EQ(plugin.pending_pair, std::make_pair(-1, -1));
  expect_rows_match_pairs();
  // Committing a pair turns the previously current pair blue in both views.
  EXPECT_EQ(colour(0, 0), blue());
  EXPECT_EQ(colour(1, 0), blue());
  EXPECT_EQ(colour(0, 1), yellow());
  EXPECT_EQ(colour(1, 1), yellow());
  EXPECT_TRUE(plugin.subviews[0].data.dirty & igl::viewer::ViewerData::DIRTY_OVERLAY_POINTS);
  EXPECT_TRUE(plugin.subviews[1].data.dirty & igl::viewer::ViewerData::DIRTY_OVERLAY_POINTS);
  // get_corres_cons hands out a copy in list order.
  EXPECT_EQ(plugin.get_corres_cons(), (Pairs{{6, 5}, {12, 9}}));
}

TEST_F(CorresPickPlugin, AWithoutBothHalvesDoesNothing) {
  // A commits only when both halves are set; with none, or only the target half, it returns false
  // and keeps the pending half and its red row.
  EXPECT_FALSE(key('A'));  // straight after start
  EXPECT_TRUE(plugin.corres_cons.empty());
  EXPECT_TRUE(key_on('P', 1, 3));
  EXPECT_FALSE(key('A'));  // only the target half
  EXPECT_TRUE(plugin.corres_cons.empty());
  EXPECT_EQ(plugin.pending_pair, std::make_pair(-1, 3));
  ASSERT_EQ(points(1).rows(), 1);
  EXPECT_EQ(points(1).row(0), row(1, 3, red()));
  EXPECT_EQ(points(0).rows(), 0);
}

TEST_F(CorresPickPlugin, PAndMOnTheSplitColumnOrBackgroundChangeNothing) {
  add(6, 5);
  const Eigen::MatrixXd before0 = points(0), before1 = points(1);
  const struct {
    int x, y;
  } places[] = {{640, 400}, {0, 400}, {5, 5}, {700, 795}, {100, 800}};
  for (const auto& p : places) {
    viewer.current_mouse_x = p.x;
    viewer.current_mouse_y = p.y;
    EXPECT_FALSE(key('P')) << p.x << ", " << p.y;
    EXPECT_FALSE(key('M')) << p.x << ", " << p.y;
  }
  EXPECT_EQ(plugin.corres_cons, (Pairs{{6, 5}}));
  EXPECT_EQ(plugin.pending_pair, std::make_pair(-1, -1));
  EXPECT_EQ(points(0), before0);
  EXPECT_EQ(points(1), before1);
}

TEST_F(CorresPickPlugin, UWithAPendingPickRemovesTheLastPairAndThePick) {
  add(6, 5);
  add(8, 10);
  EXPECT_TRUE(key_on('P', 0, 18));
  ASSERT_EQ(points(0).rows(), 3);
  // U drops the last pair and also clears the pending pick, so the source view goes from three
  // rows (two pairs and the pick) to one.
  EXPECT_TRUE(key('U'));
  EXPECT_EQ(plugin.corres_cons, (Pairs{{6, 5}}));
  EXPECT_EQ(plugin.pending_pair, std::make_pair(-1, -1));
  expect_rows_match_pairs();
  // The removed pair was current: the new last pair is current now.
  EXPECT_EQ(plugin.current_pair, 0);
  // A new pair after U starts cleanly.
  add(1, 2);
  EXPECT_EQ(plugin.corres_cons, (Pairs{{6, 5}, {1, 2}}));
  expect_rows_match_pairs();
  EXPECT_EQ(colour(0, 0), blue());
  EXPECT_EQ(colour(0, 1), yellow());
}

TEST_F(CorresPickPlugin, UndoingTheCurrentPairShowsTheNewLastPairYellow) {
  // Trace: three loaded pairs, then add(6,5) makes pair 3 current; U removes it and the pending
  // target pick, so current_pair is 2 and pair 2 is drawn yellow.
  load({{1, 2}, {3, 4}, {5, 6}});
  add(6, 5);  // pair 3, current and yellow
  EXPECT_TRUE(key_on('P', 1, 9));  // a pending red point in the target view
  EXPECT_TRUE(key('U'));
  EXPECT_EQ(plugin.current_pair, 2);
  expect_rows_match_pairs();
  for (int view = 0; view < 2; ++view) {
    SCOPED_TRACE(view);
    EXPECT_EQ(colour(view, 0), blue());
    EXPECT_EQ(colour(view, 1), blue());
    EXPECT_EQ(colour(view, 2), yellow());
  }
  // M now moves an end of the pair that is shown current: both its ends stay yellow.
  EXPECT_TRUE(key_on('M', 0, 20));
  // Pair 2 was (5,6); M in the source view replaces only its source end, giving (20,6), and both
  // ends keep the current colour.
  EXPECT_EQ(plugin.corres_cons[2], std::make_pair(20, 6));
  EXPECT_EQ(points(0).row(2), row(0, 20, yellow()));
  EXPECT_EQ(points(1).row(2), row(1, 6, yellow()));
  // Stepping back hands the highlight on as usual.
  EXPECT_TRUE(key('-'));
  EXPECT_EQ(colour(0, 2), blue());
  EXPECT_EQ(colour(1, 1), yellow());

  // A U that removes a pair other than the current one changes no colour.
  const Eigen::MatrixXd kept0 = points(0).topRows(2), kept1 = points(1).topRows(2);
  // Pair 2 is removed while pair 1 is current, so the first two rows of each view, colours
  // included, must equal what they were before.
  EXPECT_TRUE(key('U'));
  EXPECT_EQ(plugin.current_pair, 1);
  EXPECT_EQ(points(0), kept0);
  EXPECT_EQ(points(1), kept1);

  // Down to one pair, then none: the last one left is yellow, then nothing is shown.
  EXPECT_TRUE(key('U'));
  EXPECT_EQ(plugin.current_pair, 0);
  EXPECT_EQ(points(0).row(0), row(0, 1, yellow()));
  EXPECT_EQ(points(1).row(0), row(1, 2, yellow()));
  // Removing the only pair leaves current_pair at 0 with an empty list, and both views show no
  // rows.
  EXPECT_TRUE(key('U'));
  EXPECT_EQ(plugin.current_pair, 0);
  EXPECT_EQ(points(0).rows(), 0);
  EXPECT_EQ(points(1).rows(), 0);
}

TEST_F(CorresPickPlugin, EveryChangeOfThePointsFlagsThemForUpload) {
  // Each step changes the point rows of the views marked true; those views
  // must be uploaded again, or the window keeps showing the old points.
  using igl::viewer::ViewerData;
  // Trace of the list: A commits (7,9), the two Ms make it (13,12), the Us remove it and then
  // (3,4), leaving only (1,2) at the end.
  load({{1, 2}, {3, 4}});
  const struct {
    const char* what;
    std::function<bool()> act;
    bool view0, view1;
  } steps[] = {
      {"first P in the source view", [&] { return key_on('P', 0, 6); }, true, false},
      {"second P in the source view", [&] { return key_on('P', 0, 7); }, true, false},
      {"first P in the target view", [&] { return key_on('P', 1, 6); }, false, true},
      {"second P in the target view", [&] { return key_on('P', 1, 9); }, false, true},
      {"A", [&] { return key('A'); }, true, true},
      {"M in the target view", [&] { return key_on('M', 1, 12); }, false, true},
      {"M in the source view", [&] { return key_on('M', 0, 13); }, true, false},
      {"-", [&] { return key('-'); }, true, true},
      {"=", [&] { return key('='); }, true, true},
      {"U of a pair that is not current", [&] {
         // The '-' makes pair 1 current before the U, and clean() comes after it, so only the U's
         // own dirty bits are checked.
         EXPECT_TRUE(key('-'));
         clean();
         return key('U');
       }, true, true},
      {"U of the current pair", [&] { return key('U'); }, true, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    clean();
    ASSERT_TRUE(step.act());
    for (int view = 0; view < 2; ++view) {
      // Views marked false are not checked, so a step may flag an extra view without failing.
      if (view == 0 ? step.view0 : step.view1) {
        EXPECT_TRUE(plugin.subviews[view].data.dirty & ViewerData::DIRTY_OVERLAY_POINTS)
            << "view " << view;
      }
    }
  }
  EXPECT_EQ(plugin.corres_cons, (Pairs{{1, 2}}));
}

TEST_F(CorresPickPlugin, UOnAnEmptyListKeepsThePendingPick) {
  EXPECT_TRUE(key_on('P', 0, 4));
  // With no pairs U returns false, and unlike a U with pairs it leaves the pending pick and its
  // red row.
  EXPECT_FALSE(key('U'));
  EXPECT_EQ(plugin.pending_pair, std::make_pair(4, -1));
  ASSERT_EQ(points(0).rows(), 1);
  EXPECT_EQ(points(0).row(0), row(0, 4, red()));
}

TEST_F(CorresPickPlugin, CurrentPairAfterUAlwaysIndexesAnExistingPair) {
  add(6, 5);
  add(7, 6);
  add(8, 9);
  EXPECT_TRUE(key('-'));  // current 1
  // Removing a pair after the current one keeps current_pair; removing the current one moves it to
  // the new last pair, here 0.
  EXPECT_TRUE(key('U'));  // removes pair 2; current 1 stays
  EXPECT_EQ(plugin.current_pair, 1);
  EXPECT_TRUE(key('U'));  // removes pair 1, the current one
  EXPECT_EQ(plugin.current_pair, 0);
  // With one pair both steps fail; with none, M, '=' and '-' all return false too.
  EXPECT_FALSE(key('-'));
  EXPECT_FALSE(key('='));
  EXPECT_TRUE(key_on('M', 1, 15));  // moves the target of pair 0
  EXPECT_EQ(plugin.corres_cons, (Pairs{{6, 15}}));
  expect_rows_match_pairs();
  EXPECT_TRUE(key('U'));
  EXPECT_TRUE(plugin.corres_cons.empty());
  EXPECT_EQ(plugin.current_pair, 0);
  EXPECT_FALSE(key_on('M', 0, 3));
  EXPECT_FALSE(key('='));
  EXPECT_FALSE(key('-'));
  EXPECT_EQ(points(0).rows(), 0);
  EXPECT_EQ(points(1).rows(), 0);
}

TEST_F(CorresPickPlugin, SteppingPrintsThePairAndStopsAtBothEnds) {
  // Loading sets current_pair to 0 but draws no pair yellow; only a step highlights one.
  load({{1, 2}, {3, 4}, {12, 15}});
  EXPECT_EQ(plugin.current_pair, 0);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(colour(0, r), blue());  // nothing yellow after loading

  testing::internal::CaptureStdout();
  // A step that cannot move, at either end, returns false and prints nothing.
  const bool back_at_first = key('-');
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(back_at_first);

  testing::internal::CaptureStdout();
  const bool step1 = key('=');
  // A successful step prints the new current pair as "source, target" on its own line.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "3, 4\n");
  EXPECT_TRUE(step1);
  EXPECT_EQ(plugin.current_pair, 1);
  EXPECT_EQ(colour(0, 0), blue());
  EXPECT_EQ(colour(0, 1), yellow());
  EXPECT_EQ(colour(1, 1), yellow());
  EXPECT_EQ(colour(0, 2), blue());

  testing::internal::CaptureStdout();
  const bool step2 = key('=');
  const bool past_last = key('=');
  // The capture spans both presses, so its single line shows that the step past the last pair
  // printed nothing.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "12, 15\n");
  EXPECT_TRUE(step2);
  EXPECT_FALSE(past_last);
  EXPECT_EQ(plugin.current_pair, 2);

  testing::internal::CaptureStdout();
  const bool back = key('-');
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "3, 4\n");
  EXPECT_TRUE(back);
  EXPECT_EQ(colour(0, 2), blue());
  EXPECT_EQ(colour(1, 1), yellow());
  expect_rows_match_pairs();  // stepping moves no point
}

TEST_F(CorresPickPlugin, SteppingOnAnEmptyListDoesNothing) {
  testing::internal::CaptureStdout();
  EXPECT_FALSE(key('='));
  EXPECT_FALSE(key('-'));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(CorresPickPlugin, MChangesOnlyTheEndInTheViewUnderTheMouse) {
  load({{1, 2}, {3, 4}});
  EXPECT_TRUE(key('='));  // current pair 1, yellow
  EXPECT_TRUE(key_on('P', 0, 20));  // a pending pick stays through M
  // M edits only the current pair, here pair 1, and only its end in the view under the mouse;
  // pick_view then records that view.
  EXPECT_TRUE(key_on('M', 1, 11));
  EXPECT_EQ(plugin.corres_cons, (Pairs{{1, 2}, {3, 11}}));
  EXPECT_EQ(points(1).row(1), row(1, 11, yellow()));
  EXPECT_EQ(points(0).row(1), row(0, 3, yellow()));
  EXPECT_EQ(plugin.pick_view, 1);

  EXPECT_TRUE(key_on('M', 0, 24));
  EXPECT_EQ(plugin.corres_cons, (Pairs{{1, 2}, {24, 11}}));
  EXPECT_EQ(points(0).row(1), row(0, 24, yellow()));
  EXPECT_EQ(points(1).row(1), row(1, 11, yellow()));
  // The pending source pick survives both Ms; its red row stays after the pair rows, at index 2.
  EXPECT_EQ(plugin.pending_pair, std::make_pair(20, -1));
  ASSERT_EQ(points(0).rows(), 3);
  EXPECT_EQ(points(0).row(2), row(0, 20, red()));
  EXPECT_EQ(points(0).row(0), row(0, 1, blue()));
}

TEST_F(CorresPickPlugin, LowerCaseCodesActLikeUpperCase) {
  // Lower-case key codes are handled like their upper-case letters; the loop below checks that
  // codes outside the plugin's letters return false.
  EXPECT_TRUE(key_on('p', 0, 6));
  EXPECT_TRUE(key_on('p', 1, 5));
  EXPECT_TRUE(key('a'));
  EXPECT_TRUE(key_on('m', 1, 6));
  EXPECT_EQ(plugin.corres_cons, (Pairs{{6, 6}}));
  EXPECT_TRUE(key('u'));
  EXPECT_TRUE(plugin.corres_cons.empty());
  for (int other : std::initializer_list<int>{'X', 'D', 'S', 'W', 0, 256, 324}) EXPECT_FALSE(key(other)) << other;
}

TEST_F(CorresPickPlugin, WThroughTheViewerShowsAndHidesTheMenu) {
  igl::viewer::ViewerMenu& menu = *viewer.ngui;
  menu.setVisible(false);  // as init leaves it
  add(3, 4);
  const Pairs pairs = plugin.corres_cons;
  const Eigen::MatrixXd rows0 = points(0), rows1 = points(1);
  for (bool shown : {true, false, true}) {
    // The W goes through the viewer's key_event as a press and a release; starting hidden, three
    // presses toggle the menu to shown, hidden, shown.
    viewer.key_event(GLFW_KEY_W, 0, GLFW_PRESS, 0);
    viewer.key_event(GLFW_KEY_W, 0, GLFW_RELEASE, 0);
    EXPECT_EQ(plugin.show_menu, shown);
    EXPECT_EQ(menu.getVisible(), shown);
  }
  EXPECT_EQ(plugin.corres_cons, pairs);
  EXPECT_EQ(points(0), rows0);
  EXPECT_EQ(points(1), rows1);
}

TEST_F(CorresPickPlugin, CWritesThePairsInListOrder) {
  load({{12, 3}, {1, 0}});
  add(6, 5);
  EXPECT_TRUE(key('C'));
  Pairs read_back;
  ASSERT_TRUE(read_cons_pairs(plugin.cons_file.c_str(), read_back));
  // The loaded pairs come first and the added pair last; the file is a count line followed by one
  // "source,target" line per pair.
  EXPECT_EQ(read_back, (Pairs{{12, 3}, {1, 0}, {6, 5}}));
  std::ifstream in(plugin.cons_file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "3\n12,3\n1,0\n6,5\n");
}

TEST_F(CorresPickPlugin, CToAnUnwritablePathFailsSilently) {
  plugin.cons_file = temp_path("no_such_folder") + "/pairs.cons";
  add(6, 5);
  testing::internal::CaptureStdout();
  // Unlike save below, C reports a failed write only by returning false, with nothing on standard
  // output.
  EXPECT_FALSE(key('C'));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(CorresPickPlugin, SaveHookWritesTheFileAndReportsFailure) {
  add(6, 5);
  const std::string path = temp_path("saved.cons");
  // save returns whether the file could be written, and on failure prints the path and a reason on
  // one line.
  EXPECT_TRUE(plugin.save(path));
  Pairs read_back;
  ASSERT_TRUE(read_cons_pairs(path.c_str(), read_back));
  EXPECT_EQ(read_back, (Pairs{{6, 5}}));

  const std::string bad = temp_path("no_such_folder") + "/pairs.cons";
  testing::internal::CaptureStdout();
  EXPECT_FALSE(plugin.save(bad));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            bad + ": cannot be opened for writing; the marker pairs were not saved\n");
}

TEST_F(CorresPickPlugin, LoadingShowsAllPairsBlue) {
  load({{0, 0}, {24, 15}, {12, 7}});
  EXPECT_EQ(plugin.corres_cons, (Pairs{{0, 0}, {24, 15}, {12, 7}}));
  expect_rows_match_pairs();
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(colour(0, r), blue());
    EXPECT_EQ(colour(1, r), blue());
  }
}

TEST_F(CorresPickPlugin, PairsOutsideTheMeshesAreDroppedAndReported) {
  // 25 source and 16 target vertices.
  const std::string path = temp_path("unfit.cons");
  {
    std::ofstream out(path);
    // Trace: pair 2 (25,1) fails because 25 is not below the 25 source vertices; pair 5 fails on
    // both ends and gets one line naming both, while pairs 1, 4 and 6 are kept in file order.
    out << "6\n0,0\n25,1\n3,-1\n24,15\n-2,16\n7,7\n";
  }
  testing::internal::CaptureStdout();
  plugin.set_cons_file(path.c_str());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, path + ": pair 2 (25,1) dropped: source vertex 25 out of range (25 vertices)\n" +
                     path + ": pair 3 (3,-1) dropped: target vertex -1 out of range (16 vertices)\n" +
                     path +
                     ": pair 5 (-2,16) dropped: source vertex -2 out of range (25 vertices), "
                     "target vertex 16 out of range (16 vertices)\n");
  EXPECT_EQ(plugin.corres_cons, (Pairs{{0, 0}, {24, 15}, {7, 7}}));
  expect_rows_match_pairs();
  // The keys work on what was kept.
  EXPECT_TRUE(key('='));
  EXPECT_TRUE(key('='));
  EXPECT_FALSE(key('='));
  EXPECT_TRUE(key_on('M', 0, 3));
  EXPECT_EQ(plugin.corres_cons[2], std::make_pair(3, 7));
}

TEST_F(CorresPickPlugin, MorePairsThanVerticesAreStillShown) {
  // Valid indices, but more pairs than the target mesh has vertices.
  Pairs many;
  // Targets run 0 to 15 and then wrap with i % 16, so all indices are in range though the pairs
  // outnumber the target vertices.
  for (int i = 0; i < 20; ++i) many.push_back({i, i % 16});
  load(many);
  EXPECT_EQ(plugin.corres_cons, many);
  expect_rows_match_pairs();
  // Twenty pairs allow nineteen steps from pair 0 to pair 19; the twentieth fails.
  for (int i = 0; i < 19; ++i) EXPECT_TRUE(key('='));
  EXPECT_FALSE(key('='));
}

TEST_F(CorresPickPlugin, MalformedFileIsReportedWithItsLineAndKeepsNothing) {
  const std::string path = temp_path("bad.cons");
  {
    std::ofstream out(path);
    out << "3\n1,2\nx,4\n5,6\n";
  }
  testing::internal::CaptureStdout();
  plugin.set_cons_file(path.c_str());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind(path + ":3: ", 0), 0u) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_TRUE(plugin.corres_cons.empty());
  EXPECT_EQ(points(0).rows(), 0);
  EXPECT_EQ(plugin.cons_file, path);
}

TEST_F(CorresPickPlugin, MissingFileGivesAnEmptyListSilently) {
  const std::string path = temp_path("missing.cons");
  testing::internal::CaptureStdout();
  // A file that does not exist is not an error: the list stays empty, nothing is printed, and C
  // later creates the file with a count of 0.
  plugin.set_cons_file(path.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(plugin.corres_cons.empty());
  EXPECT_EQ(plugin.cons_file, path);
  // C then creates it.
  EXPECT_TRUE(key('C'));
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "0\n");
}

TEST_F(CorresPickPlugin, SourceMarkersAreRedrawnBlueOnANewSourceMesh) {
  load({{1, 2}, {3, 4}});
  EXPECT_TRUE(key('='));
  EXPECT_TRUE(key_on('P', 0, 20));  // a pending red point in the source view
  const Eigen::MatrixXd target_points = points(1);
  Eigen::MatrixXd moved = V0;
  moved.col(2).array() += 0.25;
  plugin.subviews[0].data.set_mesh(moved, F0);
  // show_source_markers redraws the source view from its current mesh with every pair blue, even
  // the current one, and without the pending pick's row.
  plugin.show_source_markers();
  ASSERT_EQ(points(0).rows(), 2);
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(points(0).row(r).head<3>(), moved.row(plugin.corres_cons[r].first));
    EXPECT_EQ(colour(0, r), blue());
  }
  EXPECT_EQ(points(1), target_points);
  // The pending pick is kept though its row is not drawn, and the target view's points are left as
  // they were.
  EXPECT_EQ(plugin.pending_pair, std::make_pair(20, -1));
  EXPECT_TRUE(plugin.subviews[0].data.dirty & igl::viewer::ViewerData::DIRTY_OVERLAY_POINTS);
  // The kept source half still commits, at its place on the new mesh.
  EXPECT_TRUE(key_on('P', 1, 0));
  // The kept source half commits at vertex 20, and its new row takes that vertex's position on the
  // moved mesh.
  EXPECT_TRUE(key('A'));
  EXPECT_EQ(plugin.corres_cons.back(), std::make_pair(20, 0));
  EXPECT_EQ(points(0).rows(), 3);
  EXPECT_EQ(points(0).row(2).head<3>(), moved.row(20));
}

}  // namespace
