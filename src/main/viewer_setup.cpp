/*
 * Connects the viewer to the pick plugin and the loaded meshes. Launching prints the viewer's
 * reason when no window opens.
 */
#include "viewer_setup.h"

#include "run_settings.h"
#include "viewer_key_down.h"

#include <corres_pick_plugin.h>

#include <iostream>

void set_up_viewer(igl::viewer::Viewer& viewer, corres_pick_plugin& plugin,
                   Eigen::MatrixXd& axis) {
  viewer.core.point_size = 10.0f;
  // The viewer keeps only a pointer, so plugin must outlive the viewer's run, as main's local
  // does.
  viewer.plugins.push_back(&plugin);
  plugin.subviews[0].data.set_mesh(V_src, F_src);
  plugin.subviews[1].data.set_mesh(V_tgt, F_tgt);
  // This must follow the set_mesh calls, because reading the file drops pairs whose vertices fall
  // outside these meshes.
  plugin.set_cons_file(cons_file.c_str());

  axis.resize(4, 3);
  // The rows are the origin, then 0.2 along x, y and z. Each add_edges draws one segment from the
  // origin.
  axis << 0, 0, 0, 0.2, 0, 0, 0, 0.2, 0, 0, 0, 0.2;
  viewer.data.add_edges(axis.row(0), axis.row(1), Eigen::RowVector3d(1, 0, 0));
  viewer.data.add_edges(axis.row(0), axis.row(2), Eigen::RowVector3d(0.3, 0.5, 0.2));
  viewer.data.add_edges(axis.row(0), axis.row(3), Eigen::RowVector3d(0, 0, 0));

  viewer.callback_key_down = viewer_key_down;
  viewer.core.background_color << 0.0f, 0.0f, 0.1f, 1.0f;
}

bool launch_viewer(igl::viewer::Viewer& viewer) {
  if (viewer.launch(true, false)) return true;
  std::cout << "corres_viewer: no window with OpenGL 3.2 could be opened: " << viewer.launch_failure
            << std::endl;
  return false;
}
