// The viewer in a real window (run under Xvfb): launch order, pixels read back
// from two viewports, and keys and the mouse sent through the X server.

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <igl/viewer/Viewer.h>
#include <igl/viewer/ViewerMenu.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "recording_plugin.h"

// Last: Xlib's macros (None, Success, ...) must not reach the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using igl::viewer::Viewer;
using ::testing::ElementsAre;

namespace {

// Asks the window to close if a test has not finished after `seconds`, so that
// a lost event fails the test instead of hanging it.
class Watchdog {
 public:
  Watchdog(Viewer& viewer, int seconds) : thread_([this, &viewer, seconds] {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!done_cv_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
        fired = true;
        if (viewer.window) glfwSetWindowShouldClose(viewer.window, GLFW_TRUE);
        glfwPostEmptyEvent();
      }
    }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    thread_.join();
  }
  std::atomic<bool> fired{false};

 private:
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread thread_;
};

// What a launch driven by xdotool ended with.
struct DrivenRun {
  bool launched = false;
  bool watchdog_fired = false;
  int xdotool_status = -1;
};

// Launches the viewer and, once it is initialised, runs `commands` (xdotool's
// own command chain) against its window, which opens at (0, 0): there is no
// window manager. The chain should end the launch (with Esc).
DrivenRun launch_driven(Viewer& viewer, const std::string& commands) {
  DrivenRun run;
  std::thread xdotool;
  viewer.callback_init = [&](Viewer&) {
    xdotool = std::thread([&] {
      run.xdotool_status = std::system(
          ("xdotool search --sync --name '^libigl viewer$' >/dev/null && xdotool " + commands)
              .c_str());
    });
    return false;
  };
  {
    Watchdog watchdog(viewer, 60);
    run.launched = viewer.launch();
    run.watchdog_fired = watchdog.fired;
  }
  if (xdotool.joinable()) xdotool.join();
  return run;
}

struct Rgb {
  int r, g, b;
};

// The pixel (x, y), origin bottom left, of the frame being drawn.
Rgb read_pixel(int x, int y) {
  unsigned char p[4] = {0, 0, 0, 0};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2]};
}

// Pixels x0 to x1 - 1 of row y (origin top left) of the screen as the X server
// shows it, i.e. as of the last buffer swap; the window sits at (0, 0).
std::vector<Rgb> shown_row(int y, int x0, int x1) {
  std::vector<Rgb> row;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return row;
  XImage* image = XGetImage(display, DefaultRootWindow(display), x0, y, unsigned(x1 - x0), 1,
                            AllPlanes, ZPixmap);
  if (image == nullptr) {
    XCloseDisplay(display);
    return row;
  }
  const auto channel = [](unsigned long pixel, unsigned long mask) {
    int shift = 0;
    while (shift < 32 && !(mask & (1ul << shift))) ++shift;
    return int(((pixel & mask) >> shift) * 255 / (mask >> shift));
  };
  for (int x = 0; x < x1 - x0; ++x) {
    const unsigned long pixel = XGetPixel(image, x, 0);
    row.push_back({channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                   channel(pixel, image->blue_mask)});
  }
  XDestroyImage(image);
  XCloseDisplay(display);
  return row;
}

::testing::AssertionResult near(const Rgb& got, float r, float g, float b) {
  const int want[3] = {int(r * 255 + 0.5f), int(g * 255 + 0.5f), int(b * 255 + 0.5f)};
  const int have[3] = {got.r, got.g, got.b};
  for (int i = 0; i < 3; ++i)
    if (std::abs(want[i] - have[i]) > 3)
      return ::testing::AssertionFailure() << "pixel (" << got.r << ", " << got.g << ", "
                                           << got.b << "), expected (" << want[0] << ", "
                                           << want[1] << ", " << want[2] << ")";
  return ::testing::AssertionSuccess();
}

TEST(ViewerWindow, LaunchResizesBeforeInitAndShutsThePluginsDown) {
  Log log;
  RecordingPlugin p0("p0", &log), p1("p1", &log);
  Viewer viewer;
  viewer.plugins = {&p0, &p1};
  p0.viewer_for_resize = &viewer;
  GLint major = 0, minor = 0, profile = 0;
  viewer.callback_init = [&](Viewer&) {
    log.push_back("cb.init");
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    return false;
  };
  viewer.callback_post_draw = [&](Viewer& v) {
    glfwSetWindowShouldClose(v.window, GLFW_TRUE);  // one frame is enough
    return false;
  };
  Watchdog watchdog(viewer, 60);
  ASSERT_TRUE(viewer.launch());
  EXPECT_FALSE(watchdog.fired);
  EXPECT_EQ(viewer.window, nullptr);

  ASSERT_GE(log.size(), 7u);
  EXPECT_THAT(std::vector<std::string>(log.begin(), log.begin() + 5),
              ElementsAre("p0.post_resize 1280 800", "p1.post_resize 1280 800", "cb.init",
                          "p0.init", "p1.init"));
  EXPECT_THAT(std::vector<std::string>(log.end() - 2, log.end()),
              ElementsAre("p0.shutdown", "p1.shutdown"));
  EXPECT_NE(std::find(log.begin(), log.end(), "p1.post_draw"), log.end());
  ASSERT_EQ(p0.viewport_at_resize.size(), 1u);
  EXPECT_TRUE(p0.viewport_at_resize[0].isApprox(Eigen::Vector4f(0, 0, 1280, 800)));
  EXPECT_FLOAT_EQ(viewer.highdpi, 1.0f);

  EXPECT_TRUE(major > 3 || (major == 3 && minor >= 2)) << major << "." << minor;
  EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
}

// Draws one mesh into the left and the right half of the window through the
// viewer's core, the way a two-view plugin does, and keeps the matrices.
class TwoViews : public igl::viewer::ViewerPlugin {
 public:
  igl::viewer::ViewerData data;
  igl::viewer::OpenGL_state opengl;
  Eigen::Vector4f viewports[2];
  Eigen::Matrix4f matrices[2];  // proj * view * model of each half

  void init(Viewer* v) override {
    ViewerPlugin::init(v);
    opengl.init();
  }
  void post_resize(int w, int h) override {
    viewports[0] << 0, 0, float(w / 2), float(h);
    viewports[1] << float(w / 2), 0, float(w - w / 2), float(h);
  }
  bool post_draw() override {
    igl::viewer::ViewerCore& core = viewer->core;
    const Eigen::Vector4f kept = core.viewport;
    for (int i = 0; i < 2; ++i) {
      core.viewport = viewports[i];
      core.align_camera_center(data.V);
      core.draw(data, opengl);
      matrices[i] = core.proj * core.view * core.model;
    }
    core.viewport = kept;
    return true;
  }
};

// Window pixel (origin bottom left) of p in a view.
Eigen::Vector2i window_pixel(const Eigen::Matrix4f& m, const Eigen::Vector4f& vp,
                             const Eigen::Vector3f& p) {
  Eigen::Vector4f c = m * p.homogeneous();
  c /= c.w();
  return Eigen::Vector2i(int(vp(0) + vp(2) * (c.x() + 1) / 2),
                         int(vp(1) + vp(3) * (c.y() + 1) / 2));
}

TEST(ViewerWindow, MeshInTwoViewportsWithOverlayPointAndMenu) {
  Viewer viewer;
  TwoViews views;
  viewer.plugins.push_back(&views);
  Eigen::MatrixXd V(4, 3);
  V << -1, -1, 0,  //
      1, -1, 0,    //
      1, 1, 0,     //
      -1, 1, 0;
  const Eigen::MatrixXi F = (Eigen::MatrixXi(2, 3) << 0, 1, 2, 0, 2, 3).finished();
  views.data.set_mesh(V, F);
  views.data.set_colors(Eigen::RowVector3d(1, 0, 0));
  views.data.add_points(V.row(2), Eigen::RowVector3d(0, 1, 0));
  // A blue point behind the middle of the square stays hidden.
  views.data.add_points(Eigen::RowVector3d(0, 0, -0.5), Eigen::RowVector3d(0, 0, 1));
  viewer.core.lighting_factor = 0;  // flat colours, exact pixels
  viewer.core.show_lines = false;
  viewer.core.point_size = 20;

  ASSERT_TRUE(viewer.launch_init()) << viewer.launch_failure;
  viewer.ngui->setVisible(false);
  viewer.draw();
  const Eigen::Vector4f& bg = viewer.core.background_color;

  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "left view" : "right view");
    const Eigen::Vector4f& vp = views.viewports[i];
    const Eigen::Vector2i centre = window_pixel(views.matrices[i], vp, Eigen::Vector3f(0, 0, 0));
    EXPECT_EQ(centre, Eigen::Vector2i(int(vp(0) + vp(2) / 2), 400));
    EXPECT_TRUE(near(read_pixel(centre.x(), centre.y()), 1, 0, 0));
    // A corner of the view shows the background.
    EXPECT_TRUE(near(read_pixel(int(vp(0)) + 5, 5), bg(0), bg(1), bg(2)));
    EXPECT_TRUE(near(read_pixel(int(vp(0) + vp(2)) - 5, 795), bg(0), bg(1), bg(2)));
    // The green point sits on the projected corner vertex (1, 1, 0).
    const Eigen::Vector2i corner = window_pixel(views.matrices[i], vp, Eigen::Vector3f(1, 1, 0));
    EXPECT_TRUE(near(read_pixel(corner.x(), corner.y()), 0, 1, 0));
    // Beyond the point's radius, outside the square: background again.
    EXPECT_TRUE(near(read_pixel(corner.x() + 15, corner.y() + 15), bg(0), bg(1), bg(2)));
  }
  glfwSwapBuffers(viewer.window);

  // The menu window "libIGL-Viewer" is drawn over the top-left corner once visible.
  viewer.ngui->setVisible(true);
  for (int frame = 0; frame < 3; ++frame) viewer.launch_rendering(false);
  viewer.draw();
  const Rgb menu = read_pixel(20, 800 - 20);
  EXPECT_FALSE(near(menu, bg(0), bg(1), bg(2))) << "no menu drawn in the top-left corner";
  glfwSwapBuffers(viewer.window);

  viewer.launch_shut();
  EXPECT_EQ(viewer.window, nullptr);
}

TEST(ViewerWindow, KeysAndMouseFromTheXServer) {
  Log log;
  RecordingPlugin p0("p0", &log), p1("p1", &log);
  p0.handles = {"key_down"};  // p1 never sees a key press
  Viewer viewer;
  viewer.plugins = {&p0, &p1};
  viewer.callback_key_down = [&](Viewer&, unsigned char key, int) {
    log.push_back("cb.key_down " + std::to_string(key));
    return false;
  };

  const DrivenRun run = launch_driven(
      viewer,
      "mousemove 640 400 sleep 0.2 key w sleep 0.1 key KP_4 sleep 0.1 key a "
      "sleep 0.1 mousedown 1 mousemove 760 400 sleep 0.1 mouseup 1 sleep 0.1 click 4 "
      "sleep 0.2 key Escape");
  ASSERT_TRUE(run.launched);
  EXPECT_FALSE(run.watchdog_fired) << "Esc did not end launch";
  EXPECT_EQ(run.xdotool_status, 0);

  // xdotool presses Num Lock (282, 26 in the low byte) around keypad 4 to get
  // its digit; those presses are left out here.
  std::vector<std::string> keys;
  std::copy_if(log.begin(), log.end(), std::back_inserter(keys), [](const std::string& s) {
    const bool key = s.find("key_down") != std::string::npos ||
                     s.find("key_pressed") != std::string::npos;
    return key && s != "cb.key_down 26" && s != "p0.key_down 282";
  });
  EXPECT_THAT(keys, ElementsAre("cb.key_down 87", "p0.key_down 87",           // W
                                "p0.key_pressed 119", "p1.key_pressed 119",   // its character
                                "cb.key_down 68", "p0.key_down 324",          // keypad 4
                                "p0.key_pressed 52", "p1.key_pressed 52",     // its digit
                                "cb.key_down 65", "p0.key_down 65",           // A
                                "p0.key_pressed 97", "p1.key_pressed 97",     // a
                                "cb.key_down 0", "p0.key_down 256"));         // Esc
  EXPECT_TRUE(viewer.core.is_animating);  // toggled once by the character a
  EXPECT_GT(viewer.core.trackball_angle.angularDistance(Eigen::Quaternionf::Identity()), 0.1f);
  EXPECT_FLOAT_EQ(viewer.core.camera_zoom, 1.1f);
  EXPECT_NE(std::find(log.begin(), log.end(), "p1.mouse_down 0"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "p1.mouse_scroll 1"), log.end());
}

TEST(ViewerWindow, TheMenuTakesTheMouseOverItButNotTheRelease) {
  Log log;
  RecordingPlugin p0("p0", &log);
  Viewer viewer;
  viewer.plugins = {&p0};
  // The menu window "libIGL-Viewer" sits in the top-left corner.
  const DrivenRun run = launch_driven(
      viewer,
      "mousemove 60 160 sleep 0.3 mousemove 61 160 sleep 0.3 mousedown 1 "
      "sleep 0.1 mousemove 200 300 sleep 0.1 mouseup 1 sleep 0.2 key Escape");
  ASSERT_TRUE(run.launched);
  EXPECT_FALSE(run.watchdog_fired);
  EXPECT_EQ(run.xdotool_status, 0);

  EXPECT_EQ(std::find(log.begin(), log.end(), "p0.mouse_down 0"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "p0.mouse_up 0"), log.end());
  EXPECT_TRUE(viewer.core.trackball_angle.isApprox(Eigen::Quaternionf::Identity()));
}

TEST(ViewerWindow, TheMenuAppearsAfterWWithoutFurtherInput) {
  Viewer viewer;
  viewer.callback_key_down = [](Viewer& v, unsigned char key, int) {
    if (key == 'W') v.ngui->setVisible(!v.ngui->getVisible());
    return false;
  };
  ASSERT_TRUE(viewer.launch_init()) << viewer.launch_failure;
  viewer.ngui->setVisible(false);
  for (int frame = 0; frame < 3; ++frame) viewer.launch_rendering(false);
  const Eigen::Vector4f bg = viewer.core.background_color;

  // One W press, then the event loop alone until the watchdog ends it. ImGui
  // keeps a new window hidden in its first frame.
  viewer.key_event(GLFW_KEY_W, 0, GLFW_PRESS, 0);
  {
    Watchdog watchdog(viewer, 3);
    viewer.launch_rendering(true);
    EXPECT_TRUE(watchdog.fired);
  }
  // The menu's title bar row (window y = 9) as the X server shows it.
  int title = 0;
  glFinish();
  for (const Rgb& p : shown_row(9, 2, 290))
    if (!near(p, bg(0), bg(1), bg(2))) ++title;
  EXPECT_GT(title, 250) << "the menu is not on the screen after W";
  viewer.launch_shut();
}

TEST(ViewerWindow, AMenuCheckboxShowsItsChangeWithoutFurtherInput) {
  Viewer viewer;
  Eigen::MatrixXd V(4, 3);
  V << -1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0;
  viewer.data.set_mesh(V, (Eigen::MatrixXi(2, 3) << 0, 1, 2, 0, 2, 3).finished());
  viewer.data.set_colors(Eigen::RowVector3d(1, 0, 0));
  viewer.core.lighting_factor = 0;
  viewer.core.show_lines = false;
  ASSERT_TRUE(viewer.launch_init()) << viewer.launch_failure;
  for (int frame = 0; frame < 3; ++frame) viewer.launch_rendering(false);
  glFinish();
  ASSERT_TRUE(near(shown_row(400, 640, 641).at(0), 1, 0, 0)) << "no red square to start with";

  // The cursor on the menu's Fill checkbox (at (17, 151) in ImGui's default
  // style), then one click whose press and release both come before the next
  // frame, and the event loop alone.
  glfwSetCursorPos(viewer.window, 17, 151);
  viewer.cursor_event(17, 151);
  viewer.launch_rendering(false);
  viewer.mouse_button_event(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
  viewer.mouse_button_event(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
  {
    Watchdog watchdog(viewer, 3);
    viewer.launch_rendering(true);
  }
  EXPECT_FALSE(viewer.core.show_faces) << "the click did not reach the checkbox";
  glFinish();
  const Eigen::Vector4f& bg = viewer.core.background_color;
  EXPECT_TRUE(near(shown_row(400, 640, 641).at(0), bg(0), bg(1), bg(2)))
      << "the faces are still shown";
  viewer.launch_shut();
}

bool logged(const Log& log, const std::string& entry) {
  return std::find(log.begin(), log.end(), entry) != log.end();
}

// Launches `viewer` with one recording plugin "p0", drives it with xdotool's
// `commands` (which end with Esc) and returns what the plugin saw.
Log drive_recorded(Viewer& viewer, const std::string& commands) {
  Log log;
  RecordingPlugin p0("p0", &log);
  viewer.plugins = {&p0};
  const DrivenRun run = launch_driven(viewer, commands);
  viewer.plugins.clear();
  EXPECT_TRUE(run.launched);
  EXPECT_FALSE(run.watchdog_fired) << "Esc did not end launch";
  EXPECT_EQ(run.xdotool_status, 0);
  return log;
}

TEST(ViewerWindow, ACursorMoveOutOfTheMenuPassesAtOnceAndStartsTheDragThere) {
  Viewer viewer;
  // The cursor rests in the menu (top-left corner), then leaves it in one move
  // and a left drag starts at once.
  const Log log = drive_recorded(
      viewer,
      "mousemove 60 160 sleep 0.3 mousemove 61 160 sleep 0.3 mousemove 400 500 sleep 0.3 "
      "mousedown 1 sleep 0.1 mousemove 404 500 sleep 0.1 mouseup 1 sleep 0.2 key Escape");

  EXPECT_FALSE(logged(log, "p0.mouse_move 61 160"));
  EXPECT_TRUE(logged(log, "p0.mouse_move 400 500"));
  EXPECT_TRUE(logged(log, "p0.mouse_down 0"));
  EXPECT_EQ(viewer.down_mouse_x, 400);
  EXPECT_EQ(viewer.down_mouse_y, 500);
  // Four pixels of drag turn the trackball a little, not by the way from the menu.
  EXPECT_LT(viewer.core.trackball_angle.angularDistance(Eigen::Quaternionf::Identity()), 0.05f);
}

TEST(ViewerWindow, TheMenuKeepsTheMouseWhileADragThatBeganInItGoesOn) {
  Viewer viewer;
  // A press on the menu's Zoom slider, dragged far out of the menu and released.
  const Log log = drive_recorded(
      viewer,
      "mousemove 100 82 sleep 0.3 mousemove 101 82 sleep 0.3 mousedown 1 sleep 0.2 "
      "mousemove 400 500 sleep 0.2 mouseup 1 sleep 0.2 mousemove 401 500 sleep 0.2 key Escape");

  EXPECT_FALSE(logged(log, "p0.mouse_down 0"));
  EXPECT_FALSE(logged(log, "p0.mouse_move 400 500"));
  EXPECT_TRUE(logged(log, "p0.mouse_up 0"));
  EXPECT_TRUE(logged(log, "p0.mouse_move 401 500"));  // the drag is over
  EXPECT_GT(viewer.core.camera_zoom, 1.0f);           // the slider followed the drag
  EXPECT_TRUE(viewer.core.trackball_angle.isApprox(Eigen::Quaternionf::Identity()));
}

}  // namespace
