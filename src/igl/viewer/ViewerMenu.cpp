#include "ViewerMenu.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <iostream>

#include "Viewer.h"

namespace igl {
namespace viewer {

ViewerMenu::ViewerMenu() : visible(true), initialized(false), viewer(nullptr), context_(nullptr) {}

ViewerMenu::~ViewerMenu() { shutdown(); }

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
  if (!ImGui_ImplGlfw_InitForOpenGL(viewer->window, false)) {
    std::cerr << "ViewerMenu::init: ImGui's GLFW backend did not start; no menu\n";
    ImGui::DestroyContext(context_);
    context_ = nullptr;
    return;
  }
  if (!ImGui_ImplOpenGL3_Init("#version 150")) {
    std::cerr << "ViewerMenu::init: ImGui's OpenGL 3 backend did not start; no menu\n";
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext(context_);
    context_ = nullptr;
    return;
  }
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
}

void ViewerMenu::draw() {
  if (!initialized) return;
  make_current();
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  ImGui::NewFrame();
  if (visible) draw_window();
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void ViewerMenu::draw_window() {
  ViewerCore& core = viewer->core;
  ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(230.0f, 0.0f), ImGuiCond_FirstUseEver);
  ImGui::Begin("libIGL-Viewer", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
  if (ImGui::CollapsingHeader("Viewing options", ImGuiTreeNodeFlags_DefaultOpen)) {
    if (ImGui::Button("Center object")) core.align_camera_center(viewer->data.V);
    ImGui::SameLine();
    if (ImGui::Button("Snap canonical view")) core.snap_to_canonical_quaternion();
    ImGui::SliderFloat("Zoom", &core.camera_zoom, 0.05f, 50.0f, "%.2f",
                       ImGuiSliderFlags_Logarithmic);
    ImGui::Checkbox("Orthographic view", &core.orthographic);
  }
  if (ImGui::CollapsingHeader("Draw options", ImGuiTreeNodeFlags_DefaultOpen)) {
    ImGui::Checkbox("Fill", &core.show_faces);
    ImGui::Checkbox("Wireframe", &core.show_lines);
    ImGui::Checkbox("Overlays", &core.show_overlay);
    ImGui::Checkbox("Invert normals", &core.invert_normals);
    ImGui::ColorEdit4("Background", core.background_color.data(),
                      ImGuiColorEditFlags_NoInputs);
    ImGui::SliderFloat("Point size", &core.point_size, 1.0f, 60.0f, "%.0f");
  }
  ImGui::End();
}

bool ViewerMenu::wants_keyboard() const {
  if (!initialized || !visible) return false;
  make_current();
  return ImGui::GetIO().WantCaptureKeyboard;
}

bool ViewerMenu::wants_mouse() const {
  if (!initialized || !visible) return false;
  make_current();
  return ImGui::GetIO().WantCaptureMouse;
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
  return wants_mouse();
}

bool ViewerMenu::cursor_event(double /*x*/, double /*y*/) {
  // ImGui reads the cursor position itself at the start of each frame.
  return wants_mouse();
}

bool ViewerMenu::scroll_event(double dx, double dy) {
  if (initialized) {
    make_current();
    ImGui_ImplGlfw_ScrollCallback(viewer->window, dx, dy);
  }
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
