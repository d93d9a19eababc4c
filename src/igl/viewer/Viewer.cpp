/*
 * Runs a GLFW window with an OpenGL 3.2 core context and routes its frames and input. Launch is
 * split into launch_init, launch_rendering and launch_shut, which must run in that order; each
 * GLFW handler finds its Viewer through the window user pointer that launch_init stores. Every
 * event goes first to the menu (ngui), then to the Viewer's own std::function callback, then to
 * each plugin in order. Only when none of them claims it do the built-in controls change core's
 * rotation, translation or zoom. The window pointer decides whether GL calls are made, so draw and
 * the dispatch functions also run while it is null.
 */
#include "Viewer.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "ViewerMenu.h"
#include "camera_drag.h"

namespace igl {
namespace viewer {

namespace {

// The last error GLFW reported, for the reason a failed launch gives.
std::string& last_glfw_error() {
  // A function-local static is built on first use, so glfw_error can write to it whenever GLFW
  // calls back.
  static std::string message;
  return message;
}

void glfw_error(int code, const char* description) {
  // GLFW may pass a null description; code 7 would then read "unknown error (GLFW error 7)".
  last_glfw_error() = std::string(description ? description : "unknown error") + " (GLFW error " +
                      std::to_string(code) + ")";
}

Viewer* viewer_of(GLFWwindow* window) {
  // This is null until launch_init stores the Viewer, and the handlers below ignore events until
  // then.
  return static_cast<Viewer*>(glfwGetWindowUserPointer(window));
}

// Each handler forwards one GLFW callback to the matching Viewer member and does nothing when no
// Viewer is attached.
void on_key(GLFWwindow* w, int key, int scancode, int action, int mods) {
  if (Viewer* v = viewer_of(w)) v->key_event(key, scancode, action, mods);
}
void on_char(GLFWwindow* w, unsigned int codepoint, int mods) {
  if (Viewer* v = viewer_of(w)) v->char_event(codepoint, mods);
}
void on_mouse_button(GLFWwindow* w, int button, int action, int mods) {
  if (Viewer* v = viewer_of(w)) v->mouse_button_event(button, action, mods);
}
void on_cursor(GLFWwindow* w, double x, double y) {
  if (Viewer* v = viewer_of(w)) v->cursor_event(x, y);
}
void on_scroll(GLFWwindow* w, double dx, double dy) {
  if (Viewer* v = viewer_of(w)) v->scroll_event(dx, dy);
}
void on_window_size(GLFWwindow* w, int width, int height) {
  if (Viewer* v = viewer_of(w)) v->window_size_event(width, height);
}
void on_cursor_enter(GLFWwindow* w, int entered) {
  // Cursor-enter and focus events go straight to the menu; the Viewer has no handling of its own
  // for them.
  if (Viewer* v = viewer_of(w)) v->ngui->cursor_enter_event(entered);
}
void on_focus(GLFWwindow* w, int focused) {
  if (Viewer* v = viewer_of(w)) v->ngui->focus_event(focused);
}

}  // namespace

Viewer::Viewer()
    : window(nullptr),
      ngui(new ViewerMenu()),
      highdpi(1.0f),
      current_mouse_x(0),
      current_mouse_y(0),
      down_mouse_x(0),
      down_mouse_y(0),
      down_mouse_z(0.0f),
      down(false),
      mouse_mode(MouseMode::None),
      down_rotation(Eigen::Quaternionf::Identity()),
      down_translation(Eigen::Vector3f::Zero()) {}

// GPU objects are freed before the window is destroyed, because they belong to that window's
// context.
Viewer::~Viewer() {
  if (window) {
    opengl.free();
    if (ngui) ngui->shutdown();
    glfwDestroyWindow(window);
    glfwTerminate();
    window = nullptr;
  }
  delete ngui;
}

// ---------------------------------------------------------------- launch

bool Viewer::launch(bool resizable, bool fullscreen) {
  if (!launch_init(resizable, fullscreen)) return false;
  // The result is not checked because launch_init has just left a window in place; launch fails
  // only at init.
  launch_rendering(true);
  launch_shut();
  return true;
}

bool Viewer::launch_init(bool resizable, bool fullscreen) {
  // A second launch_init while a window exists is refused and leaves the running window untouched.
  if (window) {
    launch_failure = "the viewer is already running";
    return false;
  }
  launch_failure.clear();
  // This is cleared so that a failure message never carries an error from an earlier launch.
  last_glfw_error().clear();
  // The error callback is installed before glfwInit so that an init failure is captured too.
  glfwSetErrorCallback(glfw_error);
  if (!glfwInit()) {
    launch_failure = "cannot start GLFW: " + last_glfw_error();
    return false;
  }
  // Context hints only take effect if they are set before glfwCreateWindow.
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 2);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_RESIZABLE, resizable ? GLFW_TRUE : GLFW_FALSE);
  GLFWmonitor* monitor = nullptr;
  // In fullscreen the primary monitor's current mode replaces this size. Without a monitor the
  // window opens windowed at 1280x800; with a monitor but no mode it opens fullscreen at 1280x800.
  int width = 1280, height = 800;
  if (fullscreen) {
    monitor = glfwGetPrimaryMonitor();
    if (const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr) {
      width = mode->width;
      height = mode->height;
    }
  }
  window = glfwCreateWindow(width, height, "libigl viewer", monitor, nullptr);
  if (!window) {
    launch_failure =
        "cannot open a window with an OpenGL 3.2 core context: " + last_glfw_error();
    // Undoing glfwInit lets a later launch_init start from scratch.
    glfwTerminate();
    return false;
  }
  glfwMakeContextCurrent(window);
  // GLEW needs this to load entry points on a core profile.
  glewExperimental = GL_TRUE;
  const GLenum glew = glewInit();
  glGetError();  // glewInit leaves GL_INVALID_ENUM behind on core profiles
  if (glew != GLEW_OK || !GLEW_VERSION_3_2) {
    launch_failure = glew != GLEW_OK
                         ? std::string("cannot load the OpenGL functions: ") +
                               reinterpret_cast<const char*>(glewGetErrorString(glew))
                         : std::string("OpenGL 3.2 is not available");
    glfwDestroyWindow(window);
    // The window is nulled so that launch_rendering, launch_shut and the destructor treat the
    // viewer as not running.
    window = nullptr;
    glfwTerminate();
    return false;
  }
  // This limits buffer swaps to one per display refresh.
  glfwSwapInterval(1);

  // The menu gets the viewer before any handler is installed, and events are only delivered during
  // polling.
  ngui->init(this);

  glfwSetWindowUserPointer(window, this);
  glfwSetKeyCallback(window, on_key);
  glfwSetCharModsCallback(window, on_char);
  glfwSetMouseButtonCallback(window, on_mouse_button);
  glfwSetCursorPosCallback(window, on_cursor);
  glfwSetScrollCallback(window, on_scroll);
  glfwSetWindowSizeCallback(window, on_window_size);
  glfwSetCursorEnterCallback(window, on_cursor_enter);
  glfwSetWindowFocusCallback(window, on_focus);

  int window_w = 0, window_h = 0, frame_w = 0, frame_h = 0;
  glfwGetWindowSize(window, &window_w, &window_h);
  glfwGetFramebufferSize(window, &frame_w, &frame_h);
  // This is the integer ratio of framebuffer to window size, at least 1. A 1280-wide window with a
  // 2560 framebuffer gives 2; with a 1920 framebuffer the integer division gives 1. A zero-width
  // window also gives 1.
  highdpi = window_w > 0 ? static_cast<float>(std::max(1, frame_w / window_w)) : 1.0f;
  // The viewport is in framebuffer pixels, so a 1280x800 window at factor 2 calls resize(2560,
  // 1600).
  resize(static_cast<int>(window_w * highdpi), static_cast<int>(window_h * highdpi));

  // The GPU objects need the context made current above. The camera is then fitted to whatever
  // data.V holds at launch.
  opengl.init();
  core.align_camera_center(data.V);

  // The callback's return value is ignored here.
  if (callback_init) callback_init(*this);
  for (ViewerPlugin* plugin : plugins) plugin->init(this);
  return true;
}

bool Viewer::launch_rendering(bool loop) {
  if (!window) return false;
  using clock = std::chrono::steady_clock;
  // With integer division this is 16666 microseconds, the frame budget used while animating.
  const auto frame_time = std::chrono::microseconds(1000000 / 60);
  while (!glfwWindowShouldClose(window)) {
    const auto start = clock::now();
    draw();
    glfwSwapBuffers(window);
    // In single-frame mode the events are still polled once, so input given during that frame is
    // handled.
    if (!loop) {
      glfwPollEvents();
      break;
    }
    if (core.is_animating) {
      glfwPollEvents();
      const auto spent = clock::now() - start;
      // Only the rest of the budget is slept; a frame that took longer is followed at once.
      if (spent < frame_time) std::this_thread::sleep_for(frame_time - spent);
    } else if (ngui->wants_frame) {
      // The menu changed something after the scene was drawn, or has not
      // shown itself yet: draw once more without waiting for input.
      ngui->wants_frame = false;
      glfwPollEvents();
    } else {
      // This blocks until input arrives, so an idle scene is not redrawn.
      glfwWaitEvents();
    }
  }
  return true;
}

void Viewer::launch_shut() {
  if (!window) return;
  // GPU state is freed while its context still exists, and the plugins and the menu shut down
  // before the window goes away.
  opengl.free();
  for (ViewerPlugin* plugin : plugins) plugin->shutdown();
  ngui->shutdown();
  glfwDestroyWindow(window);
  window = nullptr;
  // glfwTerminate comes last, after the window it owns is destroyed.
  glfwTerminate();
}

// ---------------------------------------------------------------- frame

void Viewer::draw() {
  // Without a window no GL call is made, which lets the callbacks and plugins be driven without a
  // display.
  const bool gl = window != nullptr;
  if (gl) core.clear_framebuffers();

  // A true from the pre-draw stage skips the scene and the menu for this frame, although the clear
  // has already been done.
  if (callback_pre_draw && callback_pre_draw(*this)) return;
  for (ViewerPlugin* plugin : plugins)
    if (plugin->pre_draw()) return;

  if (gl) core.draw(data, opengl);

  if (callback_post_draw && callback_post_draw(*this)) return;
  for (ViewerPlugin* plugin : plugins)
    if (plugin->post_draw()) break;

  // The menu is drawn last so that it lies over the scene.
  if (gl) ngui->draw();
}

void Viewer::resize(int w, int h) {
  core.viewport = Eigen::Vector4f(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h));
  for (ViewerPlugin* plugin : plugins) plugin->post_resize(w, h);
}

// ---------------------------------------------------------------- window-system events

void Viewer::key_event(int key, int scancode, int action, int mods) {
  // The menu sees every key first, releases and repeats included.
  const bool consumed = ngui->key_event(key, scancode, action, mods);
  if (key == GLFW_KEY_ESCAPE && action == GLFW_PRESS && window)
    glfwSetWindowShouldClose(window, GLFW_TRUE);
  if (consumed) return;
  // GLFW_REPEAT matches neither branch, so a held key reaches key_down only once.
  if (action == GLFW_PRESS)
    key_down(key, mods);
  else if (action == GLFW_RELEASE)
    key_up(key, mods);
}

void Viewer::char_event(unsigned int codepoint, int mods) {
  if (ngui->char_event(codepoint)) return;
  key_pressed(codepoint, mods);
}

void Viewer::mouse_button_event(int button, int action, int mods) {
  const bool consumed = ngui->mouse_button_event(button, action, mods);
  // A release is passed on even when the menu consumed it, so a drag started in the scene still
  // ends in mouse_up.
  if (consumed && action != GLFW_RELEASE) return;
  MouseButton b = MouseButton::Left;
  if (button == GLFW_MOUSE_BUTTON_RIGHT)
    b = MouseButton::Right;
  else if (button == GLFW_MOUSE_BUTTON_MIDDLE)
    b = MouseButton::Middle;
  else if (button != GLFW_MOUSE_BUTTON_LEFT)
    return;  // extra buttons have no meaning here
  if (action == GLFW_PRESS)
    mouse_down(b, mods);
  else if (action == GLFW_RELEASE)
    mouse_up(b, mods);
}

void Viewer::cursor_event(double x, double y) {
  if (ngui->cursor_event(x, y)) return;
  // GLFW reports window units; they are scaled to the framebuffer pixels of the viewport. For
  // example, x = 100.7 at factor 2 becomes 201.
  mouse_move(static_cast<int>(x * highdpi), static_cast<int>(y * highdpi));
}

void Viewer::scroll_event(double dx, double dy) {
  if (ngui->scroll_event(dx, dy)) return;
  // Horizontal scroll is dropped.
  mouse_scroll(static_cast<float>(dy));
}

void Viewer::window_size_event(int w, int h) {
  // highdpi is the factor measured in launch_init: a 640x400 event at factor 2 gives resize(1280,
  // 800).
  resize(static_cast<int>(w * highdpi), static_cast<int>(h * highdpi));
}

// ---------------------------------------------------------------- dispatch

bool Viewer::key_pressed(unsigned int unicode_key, int modifier) {
  if (callback_key_pressed && callback_key_pressed(*this, unicode_key, modifier)) return true;
  for (ViewerPlugin* plugin : plugins)
    if (plugin->key_pressed(unicode_key, modifier)) return true;

  switch (unicode_key) {
    case 'A':
    case 'a':
      // This also switches launch_rendering between 60-frame pacing and waiting for input.
      core.is_animating = !core.is_animating;
      return true;
    case 'F':
    case 'f':
      core.show_faces = !core.show_faces;
      return true;
    case 'L':
    case 'l':
      core.show_lines = !core.show_lines;
      return true;
    case 'O':
    case 'o':
      core.orthographic = !core.orthographic;
      return true;
    case 'I':
    case 'i':
      core.invert_normals = !core.invert_normals;
      // The dirty bit makes the next set_data upload the normals again with the new sign.
      data.dirty |= ViewerData::DIRTY_NORMAL;
      return true;
    case 'Z':
    case 'z':
      core.snap_to_canonical_quaternion();
      return true;
    default:
      return false;
  }
}

bool Viewer::key_down(int key, int modifier) {
  // The callback gets the key truncated to unsigned char, so a key code of 262 arrives as 6, while
  // the plugins get the full code.
  if (callback_key_down && callback_key_down(*this, static_cast<unsigned char>(key), modifier))
    return true;
  for (ViewerPlugin* plugin : plugins)
    if (plugin->key_down(key, modifier)) return true;
  return false;
}

bool Viewer::key_up(int key, int modifier) {
  if (callback_key_up && callback_key_up(*this, static_cast<unsigned char>(key), modifier))
    return true;
  for (ViewerPlugin* plugin : plugins)
    if (plugin->key_up(key, modifier)) return true;
  return false;
}

bool Viewer::mouse_down(MouseButton button, int modifier) {
  if (callback_mouse_down && callback_mouse_down(*this, static_cast<int>(button), modifier))
    return true;
  for (ViewerPlugin* plugin : plugins)
    if (plugin->mouse_down(static_cast<int>(button), modifier)) return true;

  // Each drag is measured from the state saved here, so mouse_move recomputes the pose rather than
  // adding increments.
  down = true;
  down_mouse_x = current_mouse_x;
  down_mouse_y = current_mouse_y;
  down_rotation = core.trackball_angle;
  down_translation = core.model_translation;
  switch (button) {
    case MouseButton::Left:
      mouse_mode = MouseMode::Rotation;
      break;
    case MouseButton::Right:
      mouse_mode = MouseMode::Translation;
      // The depth is taken once at the press, so the whole translation drag uses the same value.
      down_mouse_z = translation_drag_depth(core);
      break;
    // A middle press still sets down, but with mode None later moves change nothing.
    default:
      mouse_mode = MouseMode::None;
      break;
  }
  return true;
}

bool Viewer::mouse_up(MouseButton button, int modifier) {
  // A drag ends with its button whoever handles the release.
  down = false;
  mouse_mode = MouseMode::None;
  // The return value reflects only the callback and the plugins; the drag has already ended.
  if (callback_mouse_up && callback_mouse_up(*this, static_cast<int>(button), modifier))
    return true;
  for (ViewerPlugin* plugin : plugins)
    if (plugin->mouse_up(static_cast<int>(button), modifier)) return true;
  return false;
}

bool Viewer::mouse_move(int mouse_x, int mouse_y) {
  // The position is stored before the callbacks, so mouse_down can use it as the drag start even
  // when a callback claims the move.
  current_mouse_x = mouse_x;
  current_mouse_y = mouse_y;
  if (callback_mouse_move && callback_mouse_move(*this, mouse_x, mouse_y)) return true;
  for (ViewerPlugin* plugin : plugins)
    if (plugin->mouse_move(mouse_x, mouse_y)) return true;

  if (!down) return false;
  switch (mouse_mode) {
    case MouseMode::Rotation:
      // The rotation is rebuilt from down_rotation and the press point on every move.
      core.trackball_angle = trackball(core.viewport(2), core.viewport(3), down_rotation,
                                       down_mouse_x, down_mouse_y, mouse_x, mouse_y);
      return true;
    case MouseMode::Translation:
      core.model_translation = drag_translation(core, down_translation, down_mouse_z,
                                                down_mouse_x, down_mouse_y, mouse_x, mouse_y);
      return true;
    default:
      return false;
  }
}

bool Viewer::mouse_scroll(float delta_y) {
  if (callback_mouse_scroll && callback_mouse_scroll(*this, delta_y)) return true;
  for (ViewerPlugin* plugin : plugins)
    if (plugin->mouse_scroll(delta_y)) return true;
  // The built-in zoom always claims the event.
  core.camera_zoom = scroll_zoom(core.camera_zoom, delta_y);
  return true;
}

}  // namespace viewer
}  // namespace igl
