#pragma once

namespace igl {
namespace viewer {

class Viewer;

/// The viewer's menu window "libIGL-Viewer" (Dear ImGui). It is the first
/// receiver of input events and consumes those it uses.
class ViewerMenu {
 public:
  ViewerMenu();
  ~ViewerMenu();
  /// Sets up ImGui on the viewer's window (needs the GL context).
  void init(Viewer* viewer);
  void shutdown();
  /// Draws the menu window when visible (last thing of a frame).
  void draw();

  /// Whether the menu takes the current keyboard or mouse input.
  bool wants_keyboard() const;
  bool wants_mouse() const;

  void setVisible(bool v) { visible = v; }
  bool getVisible() const { return visible; }

  bool visible;
  bool initialized;
  Viewer* viewer;
};

}  // namespace viewer
}  // namespace igl
