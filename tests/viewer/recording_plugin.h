/*
 * Records every viewer hook as "name.hook args" in a Log owned by the test, so several plugins and
 * callbacks that share one log show the order of calls across all of them. The input and draw
 * hooks return true only when their hook name is in handles, which lets a test choose which plugin
 * consumes an event. init, post_resize and shutdown only log. post_resize and mouse_move also copy
 * viewer state at the moment of the call, so a test can check what the viewer had already updated.
 */
#pragma once
// A viewer plugin that writes every hook call into a shared log, and answers
// true from the hooks named in `handles`.

#include <igl/viewer/Viewer.h>
#include <igl/viewer/ViewerPlugin.h>

#include <set>
#include <string>
#include <vector>

using Log = std::vector<std::string>;

class RecordingPlugin : public igl::viewer::ViewerPlugin {
 public:
  // The log is not owned: note dereferences log_ on every hook, so the log must be non-null and
  // must outlive the plugin.
  RecordingPlugin(std::string name, Log* log) : name_(std::move(name)), log_(log) {}

  std::set<std::string> handles;  ///< hook names that return true

  void init(igl::viewer::Viewer* v) override {
    ViewerPlugin::init(v);
    note("init");
  }
  void post_resize(int w, int h) override {
    note("post_resize " + std::to_string(w) + " " + std::to_string(h));
    // Capturing the viewport inside the hook shows whether the viewer set it before or after
    // calling the plugin.
    if (viewer_for_resize) {
      const Eigen::Vector4f& vp = viewer_for_resize->core.viewport;
      viewport_at_resize.push_back(vp);
    }
  }
  void shutdown() override { note("shutdown"); }
  bool pre_draw() override { return answer("pre_draw"); }
  bool post_draw() override { return answer("post_draw"); }
  bool mouse_down(int button, int) override {
    return answer("mouse_down", std::to_string(button));
  }
  bool mouse_up(int button, int) override { return answer("mouse_up", std::to_string(button)); }
  bool mouse_move(int x, int y) override {
    // Stores the viewer's own cursor position next to the logged arguments, so a test can confirm
    // the viewer stored the position before dispatch.
    if (viewer) seen_mouse.emplace_back(viewer->current_mouse_x, viewer->current_mouse_y);
    return answer("mouse_move", std::to_string(x) + " " + std::to_string(y));
  }
  bool mouse_scroll(float delta) override {
    // The delta is truncated to int for the log, so a scroll of 1.0 logs as "1".
    return answer("mouse_scroll", std::to_string(static_cast<int>(delta)));
  }
  bool key_pressed(unsigned int key, int) override {
    return answer("key_pressed", std::to_string(key));
  }
  bool key_down(int key, int) override { return answer("key_down", std::to_string(key)); }
  bool key_up(int key, int) override { return answer("key_up", std::to_string(key)); }

  /// When set, post_resize records the core's viewport at the time of the call.
  igl::viewer::Viewer* viewer_for_resize = nullptr;
  std::vector<Eigen::Vector4f> viewport_at_resize;
  std::vector<std::pair<int, int>> seen_mouse;

 private:
  void note(const std::string& what) { log_->push_back(name_ + "." + what); }
  bool answer(const std::string& hook, const std::string& args = "") {
    note(args.empty() ? hook : hook + " " + args);
    // Matching uses the bare hook name, so handles entries never include arguments.
    return handles.count(hook) > 0;
  }

  std::string name_;
  Log* log_;
};
