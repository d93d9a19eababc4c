#pragma once
#include <Eigen/Geometry>

#include <vector>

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
  /// of a frame); keeps the menu's windows as drawn (drawn_windows) and sets
  /// wants_frame.
  void draw();

  /// Whether the menu takes the current keyboard input: only when it is
  /// initialised and visible and ImGui asks for it.
  virtual bool wants_keyboard() const;
  /// Whether the menu takes the mouse at the window point (x, y) (window
  /// units from the top left): only when it is initialised and visible, and a
  /// button press that it took is still held (a drag that began in the menu)
  /// or the point lies in one of drawn_windows. Decided by the point itself,
  /// not by what ImGui saw at its last frame.
  virtual bool wants_mouse_at(double x, double y) const;
  /// Whether the menu takes a button press or a wheel step now:
  /// wants_mouse_at the last cursor position, or a popup of the menu is open
  /// (a press elsewhere only closes it).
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
  /// The menu's windows (popups included) as shown by the last frame, in
  /// window units from the top left; empty while the menu is hidden.
  std::vector<Eigen::AlignedBox2f> drawn_windows;
  /// Set by draw when the picture may lag behind the menu: a widget changed
  /// the viewer after the scene was drawn, a window was kept hidden while
  /// ImGui measured it, a window appeared, moved or changed size, or a click
  /// was released before ImGui saw the release. The viewer's loop then draws
  /// another frame without waiting for input.
  bool wants_frame;

 private:
  /// Draws the menu window; true when a widget changed something.
  bool draw_window();
  /// Updates drawn_windows, the open popup and wants_frame after a frame.
  void keep_drawn_windows(bool changed);
  /// A mouse button that ImGui's last frame saw down has been released since.
  bool release_pending() const;
  void make_current() const;

  ImGuiContext* context_;
  double cursor_x_, cursor_y_;  ///< last cursor position given to the menu
  unsigned held_buttons_;       ///< bit per mouse button whose press the menu took
  bool popup_open_;             ///< a popup of the menu was open at the last frame
};

}  // namespace viewer
}  // namespace igl
