/*
 * Runs a Dear ImGui menu on the viewer's GLFW window and decides which input events it takes from
 * the scene. init creates this menu's own ImGui context and backends, shutdown undoes them, and
 * the destructor calls shutdown. Each draw runs one ImGui frame, then records the screen boxes of
 * the menu's windows, whether a popup is open and whether another frame is needed. The event
 * methods forward to ImGui's GLFW callbacks and judge consumption from those boxes, the buttons
 * pressed in the menu and the last cursor position.
 */
#include "ViewerMenu.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>
#include <imgui_internal.h>  // the windows ImGui drew in its last frame

#include <iostream>

#include "Viewer.h"

namespace igl {
namespace viewer {

// The cursor starts at (-1, -1), outside every window, until init reads the real position.
ViewerMenu::ViewerMenu()
    : visible(true),
      initialized(false),
      viewer(nullptr),
      wants_frame(false),
      context_(nullptr),
      cursor_x_(-1.0),
      cursor_y_(-1.0),
      held_buttons_(0),
      popup_open_(false) {}

ViewerMenu::~ViewerMenu() { shutdown(); }

// ImGui works on one global current context, so every entry point that reaches ImGui selects this
// menu's first.
void ViewerMenu::make_current() const { ImGui::SetCurrentContext(context_); }

void ViewerMenu::init(Viewer* _viewer) {
  viewer = _viewer;
  if (initialized || viewer == nullptr || viewer->window == nullptr) return;
  IMGUI_CHECKVERSION();
  context_ = ImGui::CreateContext();
  make_current();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini in the working directory
  ImGui::StyleColorsDark();
  // false: ImGui installs no GLFW callbacks of its own; the viewer hands events over through the
  // *_event methods below.
  if (!ImGui_ImplGlfw_InitForOpenGL(viewer->window, false)) {
    std::cerr << "ViewerMenu::init: ImGui's GLFW backend did not start; no menu\n";
    ImGui::DestroyContext(context_);
    context_ = nullptr;
    return;
  }
  // On failure the GLFW backend and the context are undone, so initialized stays false and the
  // other methods do nothing.
  if (!ImGui_ImplOpenGL3_Init("#version 150")) {
    std::cerr << "ViewerMenu::init: ImGui's OpenGL 3 backend did not start; no menu\n";
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext(context_);
    context_ = nullptr;
    return;
  }
  // Seeds the cursor so a press before any cursor event is hit-tested where the cursor really is.
  glfwGetCursorPos(viewer->window, &cursor_x_, &cursor_y_);
  initialized = true;
}

void ViewerMenu::shutdown() {
  if (!initialized) return;
  make_current();
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext(context_);
  context_ = nullptr;
  initialized = false;
  drawn_windows.clear();
  wants_frame = false;
  held_buttons_ = 0;
  popup_open_ = false;
}

void ViewerMenu::draw() {
  if (!initialized) return;
  make_current();
  // The backends prepare the frame before ImGui::NewFrame; windows are recorded only after Render,
  // when this frame's positions and sizes are final.
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  ImGui::NewFrame();
  const bool changed = visible && draw_window();
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  keep_drawn_windows(changed);
}

void ViewerMenu::keep_drawn_windows(bool changed) {
  bool hidden = false;
  std::vector<Eigen::AlignedBox2f> shown;
  for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
    if (!w->Active) continue;
    // A top-level window kept hidden for a frame while ImGui sizes it needs one more frame to
    // appear; hidden child windows do not count.
    if (w->Hidden) {
      // A new window (or tooltip) is kept out of sight while ImGui measures it.
      hidden |= !(w->Flags & ImGuiWindowFlags_ChildWindow);
      continue;
    }
    if (w->Flags & ImGuiWindowFlags_NoMouseInputs) continue;  // tooltips
    shown.emplace_back(Eigen::Vector2f(w->Pos.x, w->Pos.y),
                       Eigen::Vector2f(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y));
  }
  // A change in count, or a box that differs beyond isApprox's tolerance at the same index, means
  // the menu moved and the picture may lag.
  bool moved = shown.size() != drawn_windows.size();
  for (size_t i = 0; !moved && i < shown.size(); ++i)
    moved = !shown[i].isApprox(drawn_windows[i]);
  drawn_windows.swap(shown);
  popup_open_ = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup);
  wants_frame = changed || hidden || moved || release_pending();
}

bool ViewerMenu::release_pending() const {
  // A click whose press and release came before one frame: ImGui saw the
  // press there and acts on the release (a checkbox toggles) only in the next.
  const ImGuiIO& io = ImGui::GetIO();
  // Bounded by both ImGui's button array and GLFW's last button code, so glfwGetMouseButton gets
  // only valid codes.
  for (int b = 0; b < IM_ARRAYSIZE(io.MouseDown) && b <= GLFW_MOUSE_BUTTON_LAST; ++b)
    if (io.MouseDown[b] && glfwGetMouseButton(viewer->window, b) != GLFW_PRESS) return true;
  return false;
}

bool ViewerMenu::draw_window() {
  ViewerCore& core = viewer->core;
  // FirstUseEver applies position and width only the first time, so a window the user moved stays
  // put; height 0 with AlwaysAutoResize fits the contents.
  ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(230.0f, 0.0f), ImGuiCond_FirstUseEver);
  ImGui::Begin("libIGL-Viewer", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
  // The scene of this frame is drawn already: a change shows in the next one.
  bool changed = false;
  const bool viewing = ImGui::CollapsingHeader("Viewing options", ImGuiTreeNodeFlags_DefaultOpen);
  // Opening or closing a header resizes the window, so it counts as a change.
  changed |= ImGui::IsItemToggledOpen();
  if (viewing) {
    if (ImGui::Button("Center object")) {
      core.align_camera_center(viewer->data.V);
      changed = true;
    }
    ImGui::SameLine();
    if (ImGui::Button("Snap canonical view")) {
      core.snap_to_canonical_quaternion();
      changed = true;
    }
    // Logarithmic: equal slider travel multiplies the zoom by equal factors across 0.05 to 50.
    changed |= ImGui::SliderFloat("Zoom", &core.camera_zoom, 0.05f, 50.0f, "%.2f",
                                  ImGuiSliderFlags_Logarithmic);
    changed |= ImGui::Checkbox("Orthographic view", &core.orthographic);
  }
  const bool drawing = ImGui::CollapsingHeader("Draw options", ImGuiTreeNodeFlags_DefaultOpen);
  changed |= ImGui::IsItemToggledOpen();
  if (drawing) {
    changed |= ImGui::Checkbox("Fill", &core.show_faces);
    changed |= ImGui::Checkbox("Wireframe", &core.show_lines);
    changed |= ImGui::Checkbox("Overlays", &core.show_overlay);
    changed |= ImGui::Checkbox("Invert normals", &core.invert_normals);
    changed |= ImGui::ColorEdit4("Background", core.background_color.data(),
                                 ImGuiColorEditFlags_NoInputs);
    changed |= ImGui::SliderFloat("Point size", &core.point_size, 1.0f, 60.0f, "%.0f");
  }
  ImGui::End();
  return changed;
}

bool ViewerMenu::wants_keyboard() const {
  if (!initialized || !visible) return false;
  make_current();
  return ImGui::GetIO().WantCaptureKeyboard;
}

bool ViewerMenu::wants_mouse_at(double x, double y) const {
  if (!initialized || !visible) return false;
  // A press the menu took keeps the mouse in the menu until release, so a slider drag that leaves
  // the window still goes to the slider.
  if (held_buttons_ != 0) return true;
  const Eigen::Vector2f p(static_cast<float>(x), static_cast<float>(y));
  for (const Eigen::AlignedBox2f& box : drawn_windows)
    if (box.contains(p)) return true;
  return false;
}

bool ViewerMenu::wants_mouse() const {
  return wants_mouse_at(cursor_x_, cursor_y_) || (initialized && visible && popup_open_);
}

bool ViewerMenu::key_event(int key, int scancode, int action, int mods) {
  if (initialized) {
    make_current();
    ImGui_ImplGlfw_KeyCallback(viewer->window, key, scancode, action, mods);
  }
  return wants_keyboard();
}

bool ViewerMenu::char_event(unsigned int codepoint) {
  if (initialized) {
    make_current();
    ImGui_ImplGlfw_CharCallback(viewer->window, codepoint);
  }
  return wants_keyboard();
}

bool ViewerMenu::mouse_button_event(int button, int action, int mods) {
  if (initialized) {
    make_current();
    ImGui_ImplGlfw_MouseButtonCallback(viewer->window, button, action, mods);
  }
  // Consumption is decided before a release clears its bit, so the release ending a drag begun in
  // the menu is consumed too: a press on a slider sets bit 0, and the matching release still
  // returns true.
  const bool consumed = wants_mouse();
  // Buttons outside 0 to 31 get no bit and are never counted as held.
  const unsigned bit = button >= 0 && button < 32 ? 1u << button : 0u;
  if (action == GLFW_PRESS && consumed) held_buttons_ |= bit;
  if (action == GLFW_RELEASE) held_buttons_ &= ~bit;
  return consumed;
}

bool ViewerMenu::cursor_event(double x, double y) {
  // ImGui reads the cursor position itself at the start of each frame; whether
  // this event is the menu's depends on where it goes, not on that frame.
  cursor_x_ = x;
  cursor_y_ = y;
  return wants_mouse_at(x, y);
}

bool ViewerMenu::scroll_event(double dx, double dy) {
  if (initialized) {
    make_current();
    ImGui_ImplGlfw_ScrollCallback(viewer->window, dx, dy);
  }
  // The wheel goes to the menu by the last cursor position, as a press does.
  return wants_mouse();
}

void ViewerMenu::cursor_enter_event(int entered) {
  if (!initialized) return;
  make_current();
  ImGui_ImplGlfw_CursorEnterCallback(viewer->window, entered);
}

void ViewerMenu::focus_event(int focused) {
  if (!initialized) return;
  make_current();
  ImGui_ImplGlfw_WindowFocusCallback(viewer->window, focused);
}

}  // namespace viewer
}  // namespace igl
