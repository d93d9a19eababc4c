#pragma once

struct ImGuiContext;

namespace igl {
namespace viewer {

class Viewer;

/// The viewer's menu window "libIGL-Viewer" (Dear ImGui). It is the first
/// receiver of input events and consumes those it uses. Owned by the viewer
/// (Viewer::ngui); hide it with viewer->ngui->setVisible(false).
///
/// Before init (and after shutdown) it draws nothing and consumes no event, so
/// the viewer's dispatch works without a window.
class ViewerMenu {
 public:
  ViewerMenu();
  virtual ~ViewerMenu();
  /// Sets up ImGui on the viewer's window (needs the GL context). Without a
  /// window, or when ImGui's OpenGL backend cannot start (one line on standard
  /// error), the menu stays uninitialised.
  void init(Viewer* viewer);
  void shutdown();
  /// Runs one ImGui frame and draws the menu window when visible (last thing
  /// of a frame).
  void draw();

  /// Whether the menu takes the current keyboard or mouse input: only when it
  /// is initialised and visible and ImGui asks for that input.
  virtual bool wants_keyboard() const;
  virtual bool wants_mouse() const;

  /// Window-system events (GLFW codes) are handed to ImGui first; the result
  /// says whether the menu consumes the event.
  virtual bool key_event(int key, int scancode, int action, int mods);
  virtual bool char_event(unsigned int codepoint);
  virtual bool mouse_button_event(int button, int action, int mods);
  virtual bool cursor_event(double x, double y);
  virtual bool scroll_event(double dx, double dy);
  void cursor_enter_event(int entered);
  void focus_event(int focused);

  void setVisible(bool v) { visible = v; }
  bool getVisible() const { return visible; }

  bool visible;      ///< true as constructed
  bool initialized;
  Viewer* viewer;

 private:
  void draw_window();
  void make_current() const;

  ImGuiContext* context_;
};

}  // namespace viewer
}  // namespace igl
