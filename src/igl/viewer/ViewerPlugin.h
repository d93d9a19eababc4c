#pragma once
#include <string>
#include <vector>

namespace igl {
namespace viewer {

class Viewer;

/// Base of every viewer plugin. Hooks that return bool return true when the
/// plugin handled the event: the viewer then offers it to no later plugin.
class ViewerPlugin {
 public:
  ViewerPlugin() : plugin_name("dummy"), viewer(nullptr) {}
  virtual ~ViewerPlugin() {}

  /// Called once at launch, after the launch-time post_resize.
  virtual void init(Viewer* _viewer) { viewer = _viewer; }
  /// Called after every resize of the viewer (and once at launch, before init),
  /// with the framebuffer size that the core's viewport has just been given.
  virtual void post_resize(int /*w*/, int /*h*/) {}
  virtual void shutdown() {}

  virtual bool load(std::string /*filename*/) { return false; }
  virtual bool save(std::string /*filename*/) { return false; }
  virtual bool serialize(std::vector<char>& /*buffer*/) const { return false; }
  virtual bool deserialize(const std::vector<char>& /*buffer*/) { return false; }
  virtual bool post_load() { return false; }

  virtual bool pre_draw() { return false; }
  virtual bool post_draw() { return false; }

  virtual bool mouse_down(int /*button*/, int /*modifier*/) { return false; }
  virtual bool mouse_up(int /*button*/, int /*modifier*/) { return false; }
  virtual bool mouse_move(int /*mouse_x*/, int /*mouse_y*/) { return false; }
  virtual bool mouse_scroll(float /*delta_y*/) { return false; }

  virtual bool key_pressed(unsigned int /*key*/, int /*modifiers*/) { return false; }
  virtual bool key_down(int /*key*/, int /*modifiers*/) { return false; }
  virtual bool key_up(int /*key*/, int /*modifiers*/) { return false; }

  std::string plugin_name;
  Viewer* viewer;  ///< set by init
};

}  // namespace viewer
}  // namespace igl
