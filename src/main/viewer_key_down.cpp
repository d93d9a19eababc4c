/*
 * Handles the S and D keys through the corres_pick_plugin registered first. S saves the marker
 * pairs. D solves a deformation of the loaded source onto the target and shows it. Other keys
 * return false and are left to the viewer.
 */
#include "viewer_key_down.h"

#include "run_settings.h"

#include <corres_pick_plugin.h>
#include <gx_CorrespondenceData.h>

#include <iostream>

namespace {

/// Runs one solve for the plugin's pairs and shows and writes its result.
void solve_and_show(corres_pick_plugin& plugin) {
  // This takes a copy of the pairs, so the solve works on its own list.
  const std::vector<std::pair<int, int>> pairs = plugin.get_corres_cons();
  if (pairs.empty()) {
    std::cout << "D: no marker pairs to solve with (pick them with P and A); nothing solved, "
                 "deformed.obj not written"
              << std::endl;
    return;
  }
  gx_CorrespondenceData corres_data;
  corres_data.set_corres_cons(pairs);
  // The meshes passed in are those loaded at start-up, so each D solves from scratch, not from the
  // last deformed result.
  corres_data.set_mesh(V_src, F_src, true);
  corres_data.set_mesh(V_tgt, F_tgt, false);
  corres_data.set_w_closest_end(w_closest_end);
  if (!corres_data.solve()) {
    std::cout << "D: the solve failed; the shown source mesh and deformed.obj are unchanged"
              << std::endl;
    return;
  }
  // Only the sub-view's mesh changes; V_src keeps the loaded positions.
  plugin.subviews[0].data.set_mesh(corres_data.src_mesh.V, corres_data.src_mesh.F);
  plugin.show_source_markers();
  corres_data.save("deformed.obj");
}

}  // namespace

bool viewer_key_down(igl::viewer::Viewer& viewer, unsigned char key, int /*modifiers*/) {
  if (viewer.plugins.empty()) return false;
  // dynamic_cast gives null when plugin 0 is of another type, and the key is then not handled.
  corres_pick_plugin* plugin = dynamic_cast<corres_pick_plugin*>(viewer.plugins[0]);
  if (plugin == nullptr) return false;
  switch (key) {
    case 'S':
    case 's':
      plugin->save(cons_file.empty() ? std::string("corres.cons") : cons_file);
      return true;
    case 'D':
    case 'd':
      solve_and_show(*plugin);
      return true;
    default:
      return false;
  }
}
