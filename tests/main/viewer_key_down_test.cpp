// The key callback on a viewer that is never launched: S saves the marker
// pairs, D solves, shows and writes the deformed source (or says why not).

#include "load_mesh.h"
#include "run_program.h"
#include "run_settings.h"
#include "saved_run_settings.h"
#include "viewer_key_down.h"
#include "viewer_setup.h"

#include <corres_cons_file.h>
#include <corres_pick_plugin.h>
#include <igl/readOBJ.h>
#include <igl/viewer/Viewer.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<int, int>>;

bool file_exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

/// A viewer set up as the program does it, on the example meshes, in a fresh
/// working folder (so that "deformed.obj" and "corres.cons" land there).
class KeyCallback : public ::testing::Test {
 protected:
  void SetUp() override {
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    kept_cwd = buf;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = ::testing::TempDir() + "key_callback_" + info->name();
    ASSERT_EQ(system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
    ASSERT_EQ(chdir(dir.c_str()), 0);

    src_file = std::string(CT_SOURCE_DIR) + "/examples/blob.obj";
    tgt_file = std::string(CT_SOURCE_DIR) + "/examples/star.obj";
    cons_file = dir + "/pairs.cons";
    ASSERT_EQ(system(("cp '" + std::string(CT_SOURCE_DIR) + "/examples/blob_star.cons' '" +
                      cons_file + "'")
                         .c_str()),
              0);
    w_closest_end = 100;
    ASSERT_TRUE(load_meshes());
  }

  void TearDown() override {
    ASSERT_EQ(chdir(kept_cwd.c_str()), 0);
  }

  /// The viewer as the program prepares it; output of the set-up is dropped.
  void set_up() {
    testing::internal::CaptureStdout();
    set_up_viewer(viewer, plugin, axis);
    testing::internal::GetCapturedStdout();
  }

  /// Presses a key the way the viewer does: callback first, then the plugins.
  bool press(unsigned char key) { return viewer.callback_key_down(viewer, key, 0); }

  SavedRunSettings saved;
  std::string kept_cwd, dir;
  igl::viewer::Viewer viewer;
  corres_pick_plugin plugin;
  Eigen::MatrixXd axis;
};

TEST_F(KeyCallback, SetUpFollowsTheRunSettings) {
  set_up();
  ASSERT_EQ(viewer.plugins.size(), 1u);
  EXPECT_EQ(viewer.plugins[0], &plugin);
  EXPECT_EQ(viewer.core.point_size, 10.0f);
  EXPECT_EQ(viewer.core.background_color, Eigen::Vector4f(0, 0, 0.1f, 1));
  EXPECT_EQ(plugin.subviews[0].data.V, V_src);
  EXPECT_EQ(plugin.subviews[1].data.F, F_tgt);
  EXPECT_EQ(plugin.cons_file, cons_file);
  EXPECT_EQ(plugin.corres_cons.size(), 26u);
  EXPECT_EQ(plugin.subviews[0].data.points.rows(), 26);
  ASSERT_EQ(viewer.data.lines.rows(), 3);
  Eigen::MatrixXd lines(3, 9);
  lines << 0, 0, 0, 0.2, 0, 0, 1, 0, 0,  //
      0, 0, 0, 0, 0.2, 0, 0.3, 0.5, 0.2,  //
      0, 0, 0, 0, 0, 0.2, 0, 0, 0;
  EXPECT_TRUE(viewer.data.lines.isApprox(lines));
  EXPECT_EQ(viewer.data.V.rows(), 0);
  EXPECT_TRUE(static_cast<bool>(viewer.callback_key_down));
}

TEST_F(KeyCallback, SWritesTheMarkerFileThroughTheSaveHook) {
  set_up();
  plugin.corres_cons.resize(2);  // as if pairs had been removed
  plugin.show_corres_cons();
  EXPECT_TRUE(press('S'));
  Pairs read_back;
  ASSERT_TRUE(read_cons_pairs(cons_file.c_str(), read_back));
  EXPECT_EQ(read_back, plugin.corres_cons);
}

TEST_F(KeyCallback, SWithAnEmptyNameWritesCorresCons) {
  cons_file = "";
  set_up();
  EXPECT_TRUE(plugin.corres_cons.empty());
  plugin.corres_cons = {{3, 4}};
  EXPECT_TRUE(press('S'));
  EXPECT_EQ(read_text(dir + "/corres.cons"), "1\n3,4\n");
}

TEST_F(KeyCallback, OtherKeysAndNoPluginAreNotHandled) {
  set_up();
  for (unsigned char key : {'A', 'P', 'W', 'C', '=', 'x'})
    EXPECT_FALSE(press(key)) << int(key);
  igl::viewer::Viewer bare;
  EXPECT_FALSE(viewer_key_down(bare, 'D', 0));
  EXPECT_FALSE(viewer_key_down(bare, 'S', 0));
}

TEST_F(KeyCallback, DWithNoPairsSaysSoAndWritesNothing) {
  cons_file = dir + "/none.cons";
  set_up();
  const Eigen::MatrixXd shown = plugin.subviews[0].data.V;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(press('D'));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "D: no marker pairs to solve with (pick them with P and A); nothing solved, "
            "deformed.obj not written\n");
  EXPECT_FALSE(file_exists(dir + "/deformed.obj"));
  EXPECT_EQ(plugin.subviews[0].data.V, shown);
}

TEST_F(KeyCallback, DSolvesShowsAndWritesTheDeformedSource) {
  set_up();
  // A pair added after start takes part and keeps its place in the plugin.
  plugin.corres_cons.push_back({0, 0});
  plugin.show_corres_cons();
  const Pairs picked = plugin.corres_cons;
  const Eigen::MatrixXd target_points = plugin.subviews[1].data.points;

  testing::internal::CaptureStdout();
  EXPECT_TRUE(press('D'));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("solve Phase1...\n"), std::string::npos) << out;
  EXPECT_NE(out.find("solve Phase2...\n"), std::string::npos) << out;
  EXPECT_NE(out.find("the deformaed model has been saved to file deformed.obj\n"),
            std::string::npos)
      << out;

  const Eigen::MatrixXd& shown = plugin.subviews[0].data.V;
  ASSERT_EQ(shown.rows(), V_src.rows());
  EXPECT_EQ(plugin.subviews[0].data.F, F_src);
  EXPECT_TRUE(shown.allFinite());
  EXPECT_GT((shown - V_src).norm(), 1.0);  // the ball has grown arms
  // The loaded meshes are untouched; the plugin's pairs keep their order.
  Eigen::MatrixXd loaded;
  Eigen::MatrixXi loaded_F;
  ASSERT_TRUE(load_mesh(src_file, loaded, loaded_F));
  EXPECT_EQ(V_src, loaded);
  EXPECT_EQ(plugin.corres_cons, picked);

  // Every marker's source vertex sits on its target vertex (the marker rows are exact).
  for (const std::pair<int, int>& p : picked)
    EXPECT_LT((shown.row(p.first) - V_tgt.row(p.second)).norm(), 1e-9);
  // Markers redrawn blue on the new mesh; the target view keeps its points.
  const Eigen::MatrixXd& pts = plugin.subviews[0].data.points;
  ASSERT_EQ(pts.rows(), (Eigen::Index)picked.size());
  for (size_t i = 0; i < picked.size(); ++i) {
    EXPECT_EQ(pts.row(i).head<3>(), shown.row(picked[i].first));
    EXPECT_EQ(pts.row(i).tail<3>(), Eigen::RowVector3d(0, 0, 1));
  }
  EXPECT_EQ(plugin.subviews[1].data.points, target_points);

  // The written file holds the mesh that is shown.
  Eigen::MatrixXd written;
  Eigen::MatrixXi written_F;
  ASSERT_TRUE(igl::readOBJ(dir + "/deformed.obj", written, written_F));
  EXPECT_EQ(written_F, F_src);
  EXPECT_LT((written - shown).cwiseAbs().maxCoeff(), 1e-5);

  // A second D starts again from the loaded source and gives the same result.
  const Eigen::MatrixXd first = shown;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(press('D'));
  testing::internal::GetCapturedStdout();
  EXPECT_LT((plugin.subviews[0].data.V - first).cwiseAbs().maxCoeff(), 1e-9);
}

/// The "current weight: " lines of a solve's output, in order.
std::vector<std::string> weight_lines(const std::string& out) {
  std::vector<std::string> lines;
  const std::string key = "current weight: ";
  for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1))
    lines.push_back(out.substr(at, out.find('\n', at) - at));
  return lines;
}

TEST_F(KeyCallback, DUsesTheWeightBoundOfTheCommandLine) {
  // An octahedron onto a larger one, three vertices fixed by markers.
  const std::string octahedron_faces =
      "f 1 3 5\nf 3 2 5\nf 2 4 5\nf 4 1 5\nf 3 1 6\nf 2 3 6\nf 4 2 6\nf 1 4 6\n";
  {
    std::ofstream(dir + "/small.obj") << "v 1 0 0\nv -1 0 0\nv 0 1 0\nv 0 -1 0\nv 0 0 1\n"
                                         "v 0 0 -1\n"
                                      << octahedron_faces;
    std::ofstream(dir + "/large.obj") << "v 1.5 0 0\nv -1.5 0 0\nv 0 1.5 0\nv 0 -1.5 0\n"
                                         "v 0 0 1.5\nv 0 0 -1.5\n"
                                      << octahedron_faces;
    std::ofstream(dir + "/small_large.cons") << "3\n0,0\n2,2\n4,4\n";
  }
  const struct {
    const char* weight;  // argument 4
    std::vector<std::string> passes;
  } cases[] = {
      {"25", {"1.000000", "11.000000", "21.000000"}},
      {"21", {"1.000000", "11.000000"}},  // the bound is not reached
      {"31.5 kg", {"1.000000", "11.000000", "21.000000", "31.000000"}},
      {"1", {}},
      {"0x10", {}},  // 0, not sixteen
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.weight);
    const std::string src = dir + "/small.obj", tgt = dir + "/large.obj",
                      cons = dir + "/small_large.cons";
    const char* argv[] = {"corres_viewer", src.c_str(), tgt.c_str(), cons.c_str(), c.weight};
    ASSERT_TRUE(read_command_line(5, argv));
    ASSERT_TRUE(load_meshes());
    igl::viewer::Viewer small_viewer;
    corres_pick_plugin small_plugin;
    Eigen::MatrixXd small_axis;
    testing::internal::CaptureStdout();
    set_up_viewer(small_viewer, small_plugin, small_axis);
    EXPECT_TRUE(viewer_key_down(small_viewer, 'D', 0));
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(out.find("has been saved to file deformed.obj\n"), std::string::npos) << out;
    std::vector<std::string> expected;
    for (const std::string& w : c.passes) expected.push_back("current weight: " + w);
    EXPECT_EQ(weight_lines(out), expected) << out;
  }
}

TEST_F(KeyCallback, DWhoseSolveFailsKeepsTheShownSourceAndTheFile) {
  // A source with a vertex in no face: phase 1's normal matrix is singular.
  V_src.conservativeResize(V_src.rows() + 1, 3);
  V_src.row(V_src.rows() - 1) << 5, 5, 5;
  set_up();
  const Eigen::MatrixXd shown = plugin.subviews[0].data.V;
  const Eigen::MatrixXd shown_points = plugin.subviews[0].data.points;
  {
    std::ofstream old(dir + "/deformed.obj");
    old << "# from before\n";
  }
  testing::internal::CaptureStdout();
  EXPECT_TRUE(press('D'));
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string line =
      "D: the solve failed; the shown source mesh and deformed.obj are unchanged\n";
  ASSERT_GE(out.size(), line.size()) << out;
  EXPECT_EQ(out.substr(out.size() - line.size()), line) << out;
  EXPECT_EQ(out.find("has been saved"), std::string::npos) << out;
  EXPECT_EQ(plugin.subviews[0].data.V, shown);
  EXPECT_EQ(plugin.subviews[0].data.points, shown_points);
  EXPECT_EQ(read_text(dir + "/deformed.obj"), "# from before\n");
}

}  // namespace
