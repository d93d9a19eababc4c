// The two-view picking plugin in a real window (run under Xvfb): the fit and
// the matrices of post_draw, the grey of init, the shading of inverted normals
// and the colours of the marker points, read back from the framebuffer.

#include "plugin_fixture.h"

#include <igl/readOBJ.h>

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

/// The framebuffer as 8-bit RGB, rows from the bottom up (OpenGL's order).
struct Frame {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;

  /// The pixel's colour; (-1, -1, -1) outside the frame.
  std::array<int, 3> at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {-1, -1, -1};
    const size_t i = 3 * (size_t(y) * width + x);
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
  int brightness(int x, int y) const {
    const std::array<int, 3> c = at(x, y);
    return c[0] + c[1] + c[2];
  }
};

::testing::AssertionResult colour_is(const std::array<int, 3>& got, const std::array<int, 3>& want,
                                     const std::string& where) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(got[i] - want[i]) > 3)
      return ::testing::AssertionFailure()
             << where << ": pixel (" << got[0] << ", " << got[1] << ", " << got[2]
             << "), expected (" << want[0] << ", " << want[1] << ", " << want[2] << ")";
  return ::testing::AssertionSuccess();
}

const std::array<int, 3> kGrey = {128, 128, 128};
const std::array<int, 3> kYellowPixel = {255, 255, 0};
const std::array<int, 3> kBluePixel = {0, 0, 255};

class TwoViewWindow : public PickFixture {
 protected:
  void TearDown() override { viewer.launch_shut(); }

  /// Opens the window; the plugin's init runs. Flat colours (no lighting) and
  /// no wireframe unless a test turns them back on.
  void launch() {
    viewer.core.lighting_factor = 0;
    viewer.core.show_lines = false;
    ASSERT_TRUE(viewer.launch_init()) << viewer.launch_failure;
  }

  /// Draws one frame and reads it back before the buffers are swapped.
  Frame frame() {
    viewer.draw();
    Frame f;
    f.width = kWidth;
    f.height = kHeight;
    f.rgb.assign(size_t(kWidth) * kHeight * 3, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, f.rgb.data());
    glfwSwapBuffers(viewer.window);
    return f;
  }

  std::array<int, 3> background() const {
    const Eigen::Vector4f& bg = viewer.core.background_color;
    return {int(bg(0) * 255 + 0.5f), int(bg(1) * 255 + 0.5f), int(bg(2) * 255 + 0.5f)};
  }

  /// Pixel (origin bottom left) on which p of a view lands with the matrices
  /// that the view keeps for picking.
  Eigen::Vector2i pixel_of(int view, const Eigen::Vector3d& p) const {
    const Eigen::Vector2i w = window_point(view, p);
    return Eigen::Vector2i(w(0), kHeight - w(1));
  }

  std::array<int, 3> colour_at(const Frame& f, int view, const Eigen::Vector3d& p) const {
    const Eigen::Vector2i px = pixel_of(view, p);
    return f.at(px(0), px(1));
  }
};

/// A grid of n by n vertices over a square of side `size` centred on `centre`
/// in a plane of constant z.
void offset_grid(int n, double size, const Eigen::RowVector3d& centre, Eigen::MatrixXd& V,
                 Eigen::MatrixXi& F) {
  make_grid(n, size / 2, 0, V, F);
  V.rowwise() += centre;
}

TEST_F(TwoViewWindow, PostDrawFitsEachViewToItsOwnMeshAndRestoresTheCore) {
  // Far from the origin and far larger than the unit box, each view its own.
  offset_grid(5, 400, Eigen::RowVector3d(1000, -400, 250), V0, F0);
  offset_grid(4, 30, Eigen::RowVector3d(-300, 700, -90), V1, F1);
  plugin.subviews[0].data.set_mesh(V0, F0);
  plugin.subviews[1].data.set_mesh(V1, F1);
  launch();
  igl::viewer::ViewerCore& core = viewer.core;
  core.trackball_angle = Eigen::AngleAxisf(0.35f, Eigen::Vector3f(0.3f, 1, 0).normalized());
  core.model_zoom = 0.3f;
  core.model_translation = Eigen::Vector3f(7, -8, 9);
  const Frame f = frame();

  EXPECT_EQ(core.viewport, Eigen::Vector4f(0, 0, kWidth, kHeight));
  EXPECT_EQ(core.model_zoom, 0.3f);
  EXPECT_EQ(core.model_translation, Eigen::Vector3f(7, -8, 9));
  // The core still holds the matrices of the view drawn last.
  EXPECT_EQ(plugin.subviews[1].view, core.view);
  EXPECT_EQ(plugin.subviews[1].model, core.model);
  EXPECT_EQ(plugin.subviews[1].proj, core.proj);

  for (int view = 0; view < 2; ++view) {
    SCOPED_TRACE(view == 0 ? "left view" : "right view");
    const Eigen::MatrixXd& V = view == 0 ? V0 : V1;
    const Eigen::Vector4f& vp = plugin.subviews[view].viewport;
    // The mesh's centre lands in the middle of the view ...
    const Eigen::Vector3d centre = 0.5 * (V.colwise().minCoeff() + V.colwise().maxCoeff());
    const Eigen::Vector2i mid = pixel_of(view, centre);
    ASSERT_NEAR(mid(0), vp(0) + vp(2) / 2, 1.5);
    ASSERT_NEAR(mid(1), vp(1) + vp(3) / 2, 1.5);
    EXPECT_FALSE(colour_is(f.at(mid(0), mid(1)), background(), "mesh centre"));
    // ... and the mesh fills a good part of it, where the kept matrices say.
    const int n = int(std::lround(std::sqrt(double(V.rows()))));
    for (int corner : {0, n - 1, n * (n - 1), n * n - 1}) {
      SCOPED_TRACE("corner vertex " + std::to_string(corner));
      const Eigen::Vector3d p = V.row(corner).transpose();
      const Eigen::Vector2i inside = pixel_of(view, centre + 0.95 * (p - centre));
      const Eigen::Vector2i outside = pixel_of(view, centre + 1.05 * (p - centre));
      EXPECT_GT((pixel_of(view, p) - mid).norm(), 0.2 * vp(3));
      ASSERT_TRUE(inside(0) > vp(0) && inside(0) < vp(0) + vp(2) && inside(1) > 0 &&
                  inside(1) < vp(3));
      EXPECT_FALSE(colour_is(f.at(inside(0), inside(1)), background(), "just inside"));
      EXPECT_TRUE(colour_is(f.at(outside(0), outside(1)), background(), "just outside"));
      // Picking through the kept matrices finds that corner.
      mouse_on(view, corner);
      int vid = -1, fid = -1;
      EXPECT_TRUE(plugin.pick_vertex(view, viewer.current_mouse_x, viewer.current_mouse_y, vid, fid));
      EXPECT_EQ(vid, corner);
    }
  }
}

TEST_F(TwoViewWindow, InitColoursBothMeshesGreyOverTheirEarlierColours) {
  plugin.subviews[0].data.set_colors(Eigen::MatrixXd::Constant(V0.rows(), 3, 0.9));
  Eigen::MatrixXd green = Eigen::MatrixXd::Zero(F1.rows(), 3);
  green.col(1).setOnes();
  plugin.subviews[1].data.set_colors(green);  // one colour per face
  launch();
  const Frame f = frame();
  for (int view = 0; view < 2; ++view) {
    SCOPED_TRACE(view == 0 ? "left view" : "right view");
    const igl::viewer::ViewerData& data = plugin.subviews[view].data;
    EXPECT_FALSE(data.face_based);
    EXPECT_EQ(data.V_material_diffuse, Eigen::MatrixXd::Constant(data.V.rows(), 3, 0.5));
    const Eigen::MatrixXd& V = data.V;
    for (int vid : {0, int(V.rows()) / 2 - 1, int(V.rows()) - 1}) {
      const Eigen::Vector3d p = 0.9 * V.row(vid).transpose() + 0.1 * V.colwise().mean().transpose();
      EXPECT_TRUE(colour_is(colour_at(f, view, p), kGrey, "near vertex " + std::to_string(vid)));
    }
  }
}

/// Mesh pixels of one view: those that differ from the background.
std::vector<std::pair<int, int>> mesh_pixels(const Frame& f, const Eigen::Vector4f& vp,
                                             const std::array<int, 3>& bg) {
  std::vector<std::pair<int, int>> px;
  for (int y = int(vp(1)); y < int(vp(1) + vp(3)); ++y)
    for (int x = int(vp(0)); x < int(vp(0) + vp(2)); ++x)
      if (!colour_is(f.at(x, y), bg, "")) px.emplace_back(x, y);
  return px;
}

TEST_F(TwoViewWindow, InvertedNormalsLightTheMeshesFromBehind) {
  // Meshes with outward normals (counter-clockwise seen from outside): the
  // example meshes and, when present, the shared real meshes; the grid of the
  // fixture faces the camera.
  struct Mesh {
    std::string name;
    Eigen::MatrixXd V;
    Eigen::MatrixXi F;
  };
  std::vector<Mesh> meshes = {{"grid", V0, F0}};
  const std::string examples = std::string(CT_SOURCE_DIR) + "/examples/";
  const std::string data = std::string(CT_SHARED_DATA_DIR) + "/";
  for (const std::string& path :
       {examples + "blob.obj", examples + "star.obj", data + "cat-lion/cat-reference.obj",
        data + "cat-lion/lion-reference.obj", data + "lowpoly/dog.obj"}) {
    if (!std::ifstream(path)) {
      std::cout << "skipping " << path << ": not present\n";
      continue;
    }
    Mesh m{path, {}, {}};
    ASSERT_TRUE(igl::readOBJ(path, m.V, m.F)) << path;
    meshes.push_back(m);
  }
  ASSERT_GE(meshes.size(), 3u);
  if (meshes.size() % 2) meshes.push_back(meshes[1]);

  for (size_t first = 0; first < meshes.size(); first += 2) {
    plugin.subviews[0].data.set_mesh(meshes[first].V, meshes[first].F);
    plugin.subviews[1].data.set_mesh(meshes[first + 1].V, meshes[first + 1].F);
    launch();
    viewer.core.lighting_factor = 1;  // lit, as the program draws
    const Frame lit = frame();
    viewer.char_event('i', 0);  // the I key
    ASSERT_TRUE(viewer.core.invert_normals);
    const Frame inverted = frame();
    viewer.char_event('i', 0);
    const Frame again = frame();

    for (int view = 0; view < 2; ++view) {
      SCOPED_TRACE(meshes[first + view].name);
      const std::vector<std::pair<int, int>> px =
          mesh_pixels(lit, plugin.subviews[view].viewport, background());
      ASSERT_GT(px.size(), 2000u);
      // Lit from the front, nearly every pixel is brighter than the ambient
      // part alone; inverted, nearly every pixel is darker than it was.
      size_t bright = 0, darker = 0;
      const int ambient = 3 * 26;  // 0.2 of the grey 0.5, per channel
      for (const std::pair<int, int>& p : px) {
        bright += lit.brightness(p.first, p.second) > ambient + 30;
        darker += inverted.brightness(p.first, p.second) + 30 < lit.brightness(p.first, p.second);
      }
      EXPECT_GT(bright, 0.9 * px.size()) << bright << " of " << px.size() << " lit";
      EXPECT_GT(darker, 0.9 * px.size()) << darker << " of " << px.size() << " darker";
    }
    // A second I brings the first picture back.
    EXPECT_TRUE(lit.rgb == again.rgb);
    for (MulTiViewerPlugin::subView& sv : plugin.subviews) sv.opengl.free();
    viewer.launch_shut();
    viewer.core.invert_normals = false;
  }
}

TEST_F(TwoViewWindow, AfterUndoTheNewCurrentPairIsYellowInBothViews) {
  viewer.core.point_size = 20;
  launch();
  frame();  // the views' matrices, for picking
  const std::pair<int, int> pairs[] = {{6, 5}, {18, 10}};
  for (const std::pair<int, int>& pair : pairs) {
    ASSERT_TRUE(key_on('P', 0, pair.first));
    ASSERT_TRUE(key_on('P', 1, pair.second));
    ASSERT_TRUE(key('A'));
  }
  auto expect_pair = [&](const Frame& f, const std::pair<int, int>& pair,
                         const std::array<int, 3>& want, const char* what) {
    EXPECT_TRUE(colour_is(colour_at(f, 0, V0.row(pair.first).transpose()), want,
                          std::string(what) + ", source end"));
    EXPECT_TRUE(colour_is(colour_at(f, 1, V1.row(pair.second).transpose()), want,
                          std::string(what) + ", target end"));
  };
  Frame f = frame();
  expect_pair(f, pairs[0], kBluePixel, "pair 0 before U");
  expect_pair(f, pairs[1], kYellowPixel, "pair 1 before U");

  ASSERT_TRUE(key('U'));
  f = frame();
  expect_pair(f, pairs[0], kYellowPixel, "pair 0 after U");
  expect_pair(f, pairs[1], kGrey, "the removed pair 1");

  ASSERT_TRUE(key('U'));
  f = frame();
  expect_pair(f, pairs[0], kGrey, "the removed pair 0");
}

}  // namespace
