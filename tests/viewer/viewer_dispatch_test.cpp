// Who receives an input event, in which order, and what stops it: the viewer
// without a window, driven through the same entry points as GLFW's callbacks.

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <igl/viewer/Viewer.h>
#include <igl/viewer/ViewerMenu.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "recording_plugin.h"

using igl::viewer::Viewer;
using igl::viewer::ViewerData;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A menu that consumes what the test tells it to (no ImGui behind it).
class FakeMenu : public igl::viewer::ViewerMenu {
 public:
  // One flag answers each kind of query; wants_mouse_at ignores the position.
  bool keyboard = false;
  bool mouse = false;
  bool wants_keyboard() const override { return keyboard; }
  bool wants_mouse() const override { return mouse; }
  bool wants_mouse_at(double, double) const override { return mouse; }
};

class Dispatch : public ::testing::Test {
 protected:
  // p0 and p1 are registered in that order. Every callback logs "cb.<hook> args" to the same log
  // and returns true only when its hook is in cb_handles. Resizing to 800x600 gives the viewport a
  // size, and the log is cleared afterwards so the plugins' post_resize entries from setup do not
  // show.
  void SetUp() override {
    viewer.plugins = {&p0, &p1};
    // The callback takes an unsigned char, so it sees only the low byte of the key code. For
    // example, 324 becomes 324 - 256 = 68.
    viewer.callback_key_down = [this](Viewer&, unsigned char key, int) {
      log.push_back("cb.key_down " + std::to_string(key));
      return cb_handles.count("key_down") > 0;
    };
    viewer.callback_key_up = [this](Viewer&, unsigned char key, int) {
      log.push_back("cb.key_up " + std::to_string(key));
      return cb_handles.count("key_up") > 0;
    };
    viewer.callback_key_pressed = [this](Viewer&, unsigned int key, int) {
      log.push_back("cb.key_pressed " + std::to_string(key));
      return cb_handles.count("key_pressed") > 0;
    };
    viewer.callback_mouse_down = [this](Viewer&, int button, int) {
      log.push_back("cb.mouse_down " + std::to_string(button));
      return cb_handles.count("mouse_down") > 0;
    };
    viewer.callback_mouse_up = [this](Viewer&, int button, int) {
      log.push_back("cb.mouse_up " + std::to_string(button));
      return cb_handles.count("mouse_up") > 0;
    };
    viewer.callback_mouse_move = [this](Viewer& v, int x, int y) {
      log.push_back("cb.mouse_move " + std::to_string(x) + " " + std::to_string(y));
      // Copies the viewer's stored cursor so tests can check it was updated before the callback
      // ran.
      cb_seen_mouse.emplace_back(v.current_mouse_x, v.current_mouse_y);
      return cb_handles.count("mouse_move") > 0;
    };
    viewer.callback_mouse_scroll = [this](Viewer&, float delta) {
      log.push_back("cb.mouse_scroll " + std::to_string(static_cast<int>(delta)));
      return cb_handles.count("mouse_scroll") > 0;
    };
    viewer.callback_pre_draw = [this](Viewer&) {
      log.push_back("cb.pre_draw");
      return cb_handles.count("pre_draw") > 0;
    };
    viewer.callback_post_draw = [this](Viewer&) {
      log.push_back("cb.post_draw");
      return cb_handles.count("post_draw") > 0;
    };
    // The plugins get their viewer pointer here by hand, because no launch runs init.
    p0.viewer = &viewer;
    p1.viewer = &viewer;
    viewer.resize(800, 600);
    log.clear();
  }

  // The viewer's ngui pointer now holds the fake, and the previous menu is deleted first. The
  // returned pointer lets the test flip the fake's flags.
  FakeMenu* install_fake_menu() {
    auto* menu = new FakeMenu();
    delete viewer.ngui;
    viewer.ngui = menu;
    return menu;
  }

  Log log;
  std::set<std::string> cb_handles;
  std::vector<std::pair<int, int>> cb_seen_mouse;
  // Members are destroyed in reverse order, so the viewer goes first, then the plugins, then the
  // log they write to.
  RecordingPlugin p0{"p0", &log};
  RecordingPlugin p1{"p1", &log};
  Viewer viewer;
};

// ------------------------------------------------------------------ keys

struct KeyCase {
  const char* what;
  int key;
  std::set<std::string> cb, h0, h1;  // hooks answered true by callback, p0, p1
  std::vector<std::string> expected;
};

TEST_F(Dispatch, KeyPressGoesToCallbackWithLowByteThenPluginsWithFullCode) {
  // The expected numbers follow from the key codes: W is 87, keypad 4 is 324 (low byte 68), Escape
  // is 256 (low byte 0), and = is 61. In the last case only p1, the final receiver, handles the
  // key, so all three entries still appear.
  const KeyCase cases[] = {
      {"W, nobody handles", GLFW_KEY_W, {}, {}, {},
       {"cb.key_down 87", "p0.key_down 87", "p1.key_down 87"}},
      {"keypad 4 looks like D to the callback", GLFW_KEY_KP_4, {}, {}, {},
       {"cb.key_down 68", "p0.key_down 324", "p1.key_down 324"}},
      {"Esc also reaches callback and plugins", GLFW_KEY_ESCAPE, {}, {}, {},
       {"cb.key_down 0", "p0.key_down 256", "p1.key_down 256"}},
      {"callback handles: no plugin sees it", GLFW_KEY_D, {"key_down"}, {}, {},
       {"cb.key_down 68"}},
      {"first plugin handles: the second does not see it", GLFW_KEY_P, {}, {"key_down"}, {},
       {"cb.key_down 80", "p0.key_down 80"}},
      {"= arrives as its character code", GLFW_KEY_EQUAL, {}, {}, {"key_down"},
       {"cb.key_down 61", "p0.key_down 61", "p1.key_down 61"}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    cb_handles = c.cb;
    p0.handles = c.h0;
    p1.handles = c.h1;
    // Scancode 0 and no modifiers; only the key and action matter here.
    viewer.key_event(c.key, 0, GLFW_PRESS, 0);
    EXPECT_EQ(log, c.expected);
  }
}

TEST_F(Dispatch, RepeatIsDroppedAndReleaseGoesToKeyUp) {
  // A repeat reaches neither the callback nor any plugin.
  viewer.key_event(GLFW_KEY_W, 0, GLFW_REPEAT, 0);
  EXPECT_THAT(log, IsEmpty());

  // A release takes the key_up path with the same low-byte and full-code split as a press.
  viewer.key_event(GLFW_KEY_KP_4, 0, GLFW_RELEASE, 0);
  EXPECT_THAT(log, ElementsAre("cb.key_up 68", "p0.key_up 324", "p1.key_up 324"));

  log.clear();
  cb_handles = {"key_up"};
  viewer.key_event(GLFW_KEY_W, 0, GLFW_RELEASE, 0);
  EXPECT_THAT(log, ElementsAre("cb.key_up 87"));
}

TEST_F(Dispatch, CharacterGoesToCallbackThenPluginsThenBuiltInKeys) {
  // 'a' turns animation on only because the callback and both plugins declined it; 'A' then turns
  // it off.
  viewer.char_event('a', 0);
  EXPECT_THAT(log, ElementsAre("cb.key_pressed 97", "p0.key_pressed 97", "p1.key_pressed 97"));
  EXPECT_TRUE(viewer.core.is_animating);
  viewer.char_event('A', 0);
  EXPECT_FALSE(viewer.core.is_animating);

  // Whoever handles the character first keeps the built-in key from acting.
  log.clear();
  p0.handles = {"key_pressed"};
  viewer.char_event('a', 0);
  EXPECT_THAT(log, ElementsAre("cb.key_pressed 97", "p0.key_pressed 97"));
  EXPECT_FALSE(viewer.core.is_animating);

  log.clear();
  cb_handles = {"key_pressed"};
  viewer.char_event('a', 0);
  EXPECT_THAT(log, ElementsAre("cb.key_pressed 97"));
  EXPECT_FALSE(viewer.core.is_animating);
}

TEST_F(Dispatch, BuiltInCharacterKeysToggleTheCore) {
  auto& core = viewer.core;
  struct Toggle {
    unsigned int upper, lower;
    bool* flag;
  };
  // Each built-in letter flips its flag in either case, so pressing the upper case and then the
  // lower case restores the starting value.
  const Toggle toggles[] = {{'A', 'a', &core.is_animating}, {'F', 'f', &core.show_faces},
                            {'L', 'l', &core.show_lines},   {'O', 'o', &core.orthographic},
                            {'I', 'i', &core.invert_normals}};
  for (const Toggle& t : toggles) {
    SCOPED_TRACE(static_cast<char>(t.upper));
    const bool before = *t.flag;
    EXPECT_TRUE(viewer.key_pressed(t.upper, 0));
    EXPECT_EQ(*t.flag, !before);
    EXPECT_TRUE(viewer.key_pressed(t.lower, 0));
    EXPECT_EQ(*t.flag, before);
  }

  viewer.data.dirty = ViewerData::DIRTY_NONE;
  // Inverting normals marks only the normals dirty.
  viewer.key_pressed('i', 0);
  EXPECT_EQ(viewer.data.dirty, ViewerData::DIRTY_NORMAL);

  core.trackball_angle = Eigen::Quaternionf(Eigen::AngleAxisf(0.2f, Eigen::Vector3f::UnitY()));
  // 'z' snaps the orientation: a 0.2 rad turn about y is nearest the identity, so w goes to plus
  // or minus 1.
  EXPECT_TRUE(viewer.key_pressed('z', 0));
  EXPECT_NEAR(std::abs(core.trackball_angle.w()), 1.0f, 1e-6f);

  // A letter with no built-in action reports that it was not handled.
  EXPECT_FALSE(viewer.key_pressed('q', 0));
}

// ------------------------------------------------------------------ mouse

TEST_F(Dispatch, CursorIsScaledAndStoredBeforeAnyoneSeesIt) {
  // With a factor of 2, 10.7 and 20.2 scale to 21.4 and 40.4, which become the integers 21 and 40
  // seen by everyone.
  viewer.highdpi = 2.0f;
  viewer.cursor_event(10.7, 20.2);
  EXPECT_EQ(viewer.current_mouse_x, 21);
  EXPECT_EQ(viewer.current_mouse_y, 40);
  EXPECT_THAT(log, ElementsAre("cb.mouse_move 21 40", "p0.mouse_move 21 40",
                               "p1.mouse_move 21 40"));
  EXPECT_THAT(cb_seen_mouse, ElementsAre(std::make_pair(21, 40)));
  EXPECT_THAT(p0.seen_mouse, ElementsAre(std::make_pair(21, 40)));

  log.clear();
  // The callback now consumes the move, so the plugins miss it, yet the stored position still
  // updates to 6.
  cb_handles = {"mouse_move"};
  viewer.cursor_event(3.0, 4.0);
  EXPECT_THAT(log, ElementsAre("cb.mouse_move 6 8"));
  EXPECT_EQ(viewer.current_mouse_x, 6);
}

TEST_F(Dispatch, ButtonsAndWheelReachTheCameraOnlyWhenNobodyHandlesThem) {
  auto& core = viewer.core;
  const Eigen::Quaternionf start = core.trackball_angle;

  // Left drag: everyone sees it, then the trackball turns.
  viewer.cursor_event(400, 300);
  log.clear();
  viewer.mouse_button_event(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
  // A drag 100 px to the right, which must turn the trackball.
  viewer.cursor_event(500, 300);
  viewer.mouse_button_event(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
  EXPECT_THAT(log, ElementsAre("cb.mouse_down 0", "p0.mouse_down 0", "p1.mouse_down 0",
                               "cb.mouse_move 500 300", "p0.mouse_move 500 300",
                               "p1.mouse_move 500 300", "cb.mouse_up 0", "p0.mouse_up 0",
                               "p1.mouse_up 0"));
  EXPECT_GT(start.angularDistance(core.trackball_angle), 0.1f);
  // The release clears the viewer's down state.
  EXPECT_FALSE(viewer.down);

  // A plugin that takes the press keeps the camera still.
  const Eigen::Quaternionf turned = core.trackball_angle;
  // p1 takes the press after the callback and p0 have already seen it.
  p1.handles = {"mouse_down"};
  viewer.mouse_button_event(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
  viewer.cursor_event(300, 200);
  viewer.mouse_button_event(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
  EXPECT_TRUE(core.trackball_angle.isApprox(turned));

  // Right drag moves the model; the right button arrives as 2.
  p1.handles.clear();
  log.clear();
  core.trackball_angle.setIdentity();
  const Eigen::Vector3f translation = core.model_translation;
  viewer.mouse_button_event(GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 0);
  // From (300, 200) to (350, 200): 50 px right with no vertical move. With the identity
  // orientation, model x grows and y stays put.
  viewer.cursor_event(350, 200);
  viewer.mouse_button_event(GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE, 0);
  EXPECT_EQ(log.front(), "cb.mouse_down 2");
  EXPECT_GT(core.model_translation.x() - translation.x(), 0.0f);
  EXPECT_NEAR(core.model_translation.y(), translation.y(), 1e-5f);

  // Wheel: callback, plugins, then the zoom; a callback that takes it stops it.
  log.clear();
  // One wheel step raises camera_zoom from 1.0 to 1.1.
  viewer.scroll_event(0.0, 1.0);
  EXPECT_THAT(log, ElementsAre("cb.mouse_scroll 1", "p0.mouse_scroll 1", "p1.mouse_scroll 1"));
  EXPECT_FLOAT_EQ(core.camera_zoom, 1.1f);
  cb_handles = {"mouse_scroll"};
  // Now the callback takes the step, so the zoom stays at 1.1.
  viewer.scroll_event(0.0, 1.0);
  EXPECT_FLOAT_EQ(core.camera_zoom, 1.1f);
}

// ------------------------------------------------------------------ menu

TEST_F(Dispatch, MenuConsumesWhatItWantsButNeverAButtonRelease) {
  FakeMenu* menu = install_fake_menu();
  menu->keyboard = true;
  menu->mouse = true;

  viewer.key_event(GLFW_KEY_W, 0, GLFW_PRESS, 0);
  viewer.key_event(GLFW_KEY_W, 0, GLFW_RELEASE, 0);
  viewer.char_event('a', 0);
  viewer.cursor_event(123, 45);
  viewer.scroll_event(0, 1);
  viewer.mouse_button_event(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
  // Every event above was consumed by the menu, so the cursor position was never stored and stays
  // 0, and neither animation nor zoom changed.
  EXPECT_THAT(log, IsEmpty());
  EXPECT_FALSE(viewer.core.is_animating);
  EXPECT_EQ(viewer.current_mouse_x, 0);
  EXPECT_EQ(viewer.current_mouse_y, 0);
  EXPECT_FLOAT_EQ(viewer.core.camera_zoom, 1.0f);

  // The release passes through even though the menu wants the mouse.
  viewer.mouse_button_event(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
  EXPECT_THAT(log, ElementsAre("cb.mouse_up 0", "p0.mouse_up 0", "p1.mouse_up 0"));

  // Keyboard taken, mouse free: the cursor passes again.
  log.clear();
  menu->mouse = false;
  viewer.cursor_event(123, 45);
  // The keyboard is still taken, so only the three cursor entries appear.
  viewer.key_event(GLFW_KEY_W, 0, GLFW_PRESS, 0);
  EXPECT_THAT(log, ElementsAre("cb.mouse_move 123 45", "p0.mouse_move 123 45",
                               "p1.mouse_move 123 45"));
}

TEST(ViewerMenu, WithoutInitConsumesNothing) {
  // A menu that was never initialised reports itself visible and declines every event.
  igl::viewer::ViewerMenu menu;
  EXPECT_TRUE(menu.getVisible());
  EXPECT_FALSE(menu.key_event(GLFW_KEY_W, 0, GLFW_PRESS, 0));
  EXPECT_FALSE(menu.char_event('w'));
  EXPECT_FALSE(menu.mouse_button_event(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0));
  EXPECT_FALSE(menu.cursor_event(1, 1));
  EXPECT_FALSE(menu.scroll_event(0, 1));
  menu.setVisible(false);
  EXPECT_FALSE(menu.getVisible());
}

// ------------------------------------------------------------------ resize and frame

TEST_F(Dispatch, ResizeSetsTheViewportThenCallsEveryPluginInOrder) {
  p0.viewer_for_resize = &viewer;
  p1.viewer_for_resize = &viewer;
  // A plugin that would stop other events does not stop the resize.
  p0.handles = {"key_down", "post_draw", "pre_draw"};
  // Odd sizes are passed to the plugins unchanged.
  viewer.resize(1281, 799);
  EXPECT_TRUE(viewer.core.viewport.isApprox(Eigen::Vector4f(0, 0, 1281, 799)));
  EXPECT_THAT(log, ElementsAre("p0.post_resize 1281 799", "p1.post_resize 1281 799"));
  ASSERT_EQ(p1.viewport_at_resize.size(), 1u);
  EXPECT_TRUE(p0.viewport_at_resize[0].isApprox(Eigen::Vector4f(0, 0, 1281, 799)));
  EXPECT_TRUE(p1.viewport_at_resize[0].isApprox(Eigen::Vector4f(0, 0, 1281, 799)));

  // A window-size event is scaled by the high-dpi factor.
  log.clear();
  viewer.highdpi = 2.0f;
  // 640x400 scaled by 2 gives 1280x800 for both the viewport and the plugins.
  viewer.window_size_event(640, 400);
  EXPECT_THAT(log, ElementsAre("p0.post_resize 1280 800", "p1.post_resize 1280 800"));
  EXPECT_TRUE(viewer.core.viewport.isApprox(Eigen::Vector4f(0, 0, 1280, 800)));
}

TEST(ViewerResize, WithoutPluginsOnlySetsTheViewport) {
  Viewer viewer;
  // With no plugins, resize only sets the viewport.
  viewer.resize(300, 200);
  EXPECT_TRUE(viewer.core.viewport.isApprox(Eigen::Vector4f(0, 0, 300, 200)));
}

TEST_F(Dispatch, FrameOrderAndWhatStopsIt) {
  struct FrameCase {
    const char* what;
    std::set<std::string> cb, h0;
    std::vector<std::string> expected;
  };
  // A true return from pre_draw, whether from the callback or a plugin, ends the frame. A
  // callback's post_draw ends the rest, and a plugin's post_draw skips only the plugins after it.
  // p1's handles stay empty throughout.
  const FrameCase cases[] = {
      {"nobody stops", {}, {},
       {"cb.pre_draw", "p0.pre_draw", "p1.pre_draw", "cb.post_draw", "p0.post_draw",
        "p1.post_draw"}},
      {"pre-draw callback ends the frame", {"pre_draw"}, {}, {"cb.pre_draw"}},
      {"a plugin's pre_draw ends the frame", {}, {"pre_draw"}, {"cb.pre_draw", "p0.pre_draw"}},
      {"post-draw callback ends the frame", {"post_draw"}, {},
       {"cb.pre_draw", "p0.pre_draw", "p1.pre_draw", "cb.post_draw"}},
      {"a plugin's post_draw skips the later plugins", {}, {"post_draw"},
       {"cb.pre_draw", "p0.pre_draw", "p1.pre_draw", "cb.post_draw", "p0.post_draw"}},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    cb_handles = c.cb;
    p0.handles = c.h0;
    viewer.draw();
    EXPECT_EQ(log, c.expected);
  }
}

TEST(ViewerLaunch, WithoutADisplayFailsSilentlyWithGlfwsReason) {
  // Removing both variables means GLFW finds no X11 or Wayland display.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  Log log;
  RecordingPlugin plugin("p", &log);
  Viewer viewer;
  viewer.plugins.push_back(&plugin);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // A failed launch must not initialise the plugin, print anything, or leave a window, and its
  // reason is kept in launch_failure.
  EXPECT_FALSE(viewer.launch());
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(viewer.window, nullptr);
  EXPECT_THAT(log, IsEmpty());
  // The caller prints the one line; the reason is GLFW's, on one line.
  EXPECT_EQ(err, "");
  EXPECT_EQ(out, "");
  const std::string& why = viewer.launch_failure;
  // rfind with position 0 returns 0 only when the string starts with the prefix.
  EXPECT_EQ(why.rfind("cannot start GLFW: ", 0), 0u) << why;
  EXPECT_NE(why.find("(GLFW error "), std::string::npos) << why;
  EXPECT_EQ(why.find('\n'), std::string::npos) << why;
}

}  // namespace
