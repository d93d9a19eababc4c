#pragma once
#include <GL/glew.h>

#include <functional>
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

  Viewer();
  ~Viewer();

  /// Opens a 1280x800 window (first titled "libigl viewer"), runs the event loop
  /// until the window is asked to close, then shuts down. False, with one line
  /// on standard error, when no window or no OpenGL 3.2 context can be had.
  bool launch(bool resizable = true, bool fullscreen = false);
  /// The three steps of launch, for tests that drive frames themselves.
  bool launch_init(bool resizable = true, bool fullscreen = false);
  bool launch_rendering(bool loop = true);
  void launch_shut();

  /// One frame: clear, pre-draw, own data, post-draw, plugins, menu.
  void draw();
  /// core.viewport = (0, 0, w, h), then every plugin's post_resize(w, h).
  void resize(int w, int h);

  // Input dispatch; all coordinates in framebuffer pixels from the top left.
  bool key_pressed(unsigned int unicode_key, int modifier);  ///< character event
  bool key_down(int key, int modifier);
  bool key_up(int key, int modifier);
  bool mouse_down(MouseButton button, int modifier);
  bool mouse_up(MouseButton button, int modifier);
  bool mouse_move(int mouse_x, int mouse_y);
  bool mouse_scroll(float delta_y);

  GLFWwindow* window;
  ViewerData data;
  OpenGL_state opengl;
  ViewerCore core;
  std::vector<ViewerPlugin*> plugins;  ///< not owned
  ViewerMenu* ngui;                    ///< the menu window "libIGL-Viewer"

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
