#pragma once
#include <GL/glew.h>

#include <functional>
#include <string>
#include <vector>

#include "OpenGL_state.h"
#include "ViewerCore.h"
#include "ViewerData.h"
#include "ViewerPlugin.h"

struct GLFWwindow;

namespace igl {
namespace viewer {

class ViewerMenu;

/// An OpenGL window that draws its own data through one camera core and hands
/// every input event to the menu, then its callbacks, then its plugins.
///
/// The dispatch functions (key_down, mouse_move, resize, ...) work without a
/// window too, so that the dispatch order can be tested without a display.
class Viewer {
 public:
  enum class MouseButton { Left = 0, Middle = 1, Right = 2 };
  enum class MouseMode { None, Rotation, Zoom, Pan, Translation };

  /// No window yet; the menu is created (hidden from input until launch).
  Viewer();
  /// Frees the window if launch_init ran without launch_shut (without calling
  /// the plugins, which may be gone by then) and deletes the menu.
  ~Viewer();
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  /// Opens a 1280x800 window (first titled "libigl viewer"), runs the event loop
  /// until the window is asked to close, then shuts down. False, printing
  /// nothing, when no window or no OpenGL 3.2 context can be had; the reason
  /// is then in launch_failure, for the caller's one line.
  bool launch(bool resizable = true, bool fullscreen = false);
  /// The three steps of launch, for tests that drive frames themselves.
  /// launch_init: window, GL, menu, handlers, high-dpi factor and the first
  /// resize, own GPU state and camera fit, init callback and plugins' init.
  bool launch_init(bool resizable = true, bool fullscreen = false);
  /// Frames until the window is asked to close; with loop false exactly one
  /// frame (draw, swap, poll events). Between frames it waits for input, unless
  /// the core is animating or the menu wants another frame (ngui->wants_frame).
  /// False without a window.
  bool launch_rendering(bool loop = true);
  /// Own GPU state freed, plugins' shutdown, menu shut down, window destroyed.
  void launch_shut();

  /// One frame: clear, pre-draw, own data, post-draw, plugins, menu. Without a
  /// window only the callbacks and plugins run (nothing is drawn).
  void draw();
  /// core.viewport = (0, 0, w, h), then every plugin's post_resize(w, h).
  void resize(int w, int h);

  // Window-system events as GLFW reports them (GLFW key codes and actions,
  // window units). Each goes to the menu first and then, unless the menu
  // consumes it, to the dispatch functions below. Esc asks the window to close
  // whatever the menu does; auto-repeat is dropped; a mouse-button release
  // always passes. They work without a window too.
  void key_event(int key, int scancode, int action, int mods);
  void char_event(unsigned int codepoint, int mods);
  void mouse_button_event(int button, int action, int mods);
  void cursor_event(double x, double y);
  void scroll_event(double dx, double dy);
  /// A window-size event: resize with the size times highdpi, truncated.
  void window_size_event(int w, int h);

  // Input dispatch after the menu; all coordinates in framebuffer pixels from
  // the top left. Each returns true when someone handled the event.
  /// Character event: callback_key_pressed, plugins' key_pressed until one
  /// returns true, then the built-in keys: A/a animation, F/f faces, L/l
  /// wireframe, O/o orthographic, I/i inverted normals, Z/z canonical view.
  bool key_pressed(unsigned int unicode_key, int modifier);
  /// callback_key_down with the low 8 bits of key, then plugins' key_down with
  /// the full key until one returns true.
  bool key_down(int key, int modifier);
  /// As key_down, with callback_key_up and the plugins' key_up.
  bool key_up(int key, int modifier);
  /// Callback, plugins, then the camera: left drag rotates, right drag moves
  /// the model.
  bool mouse_down(MouseButton button, int modifier);
  /// Ends the viewer's own drag, then callback and plugins.
  bool mouse_up(MouseButton button, int modifier);
  /// Stores the position in current_mouse_x/y, then callback, plugins and the
  /// drag in progress.
  bool mouse_move(int mouse_x, int mouse_y);
  /// Callback, plugins, then the camera zoom (positive delta zooms in).
  bool mouse_scroll(float delta_y);

  GLFWwindow* window;
  /// Why the last launch_init failed, GLFW's own reason included ("cannot
  /// start GLFW: ..."); empty after one that succeeded.
  std::string launch_failure;
  ViewerData data;
  OpenGL_state opengl;
  ViewerCore core;
  std::vector<ViewerPlugin*> plugins;  ///< not owned
  ViewerMenu* ngui;  ///< the menu window "libIGL-Viewer"; owned by the viewer

  float highdpi;  ///< framebuffer pixels per window unit
  int current_mouse_x;
  int current_mouse_y;
  int down_mouse_x;
  int down_mouse_y;
  float down_mouse_z;
  bool down;
  MouseMode mouse_mode;
  Eigen::Quaternionf down_rotation;
  Eigen::Vector3f down_translation;

  // Callbacks run before the plugins; true means handled (see the dispatch
  // functions). Mouse buttons arrive as MouseButton values (0 left, 1 middle,
  // 2 right).
  /// At launch, after the first resize and before the plugins' init, which run
  /// whatever it returns.
  std::function<bool(Viewer&)> callback_init;
  std::function<bool(Viewer&)> callback_pre_draw;
  std::function<bool(Viewer&)> callback_post_draw;
  std::function<bool(Viewer&, int, int)> callback_mouse_down;
  std::function<bool(Viewer&, int, int)> callback_mouse_up;
  std::function<bool(Viewer&, int, int)> callback_mouse_move;
  std::function<bool(Viewer&, float)> callback_mouse_scroll;
  std::function<bool(Viewer&, unsigned int, int)> callback_key_pressed;
  std::function<bool(Viewer&, unsigned char, int)> callback_key_down;
  std::function<bool(Viewer&, unsigned char, int)> callback_key_up;
};

}  // namespace viewer
}  // namespace igl
