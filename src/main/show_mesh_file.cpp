/*
 * Loads out_file into the source mesh globals, replacing what load_meshes read, and shows it grey
 * on black in a viewer with no plugin.
 */
#include "show_mesh_file.h"

#include "run_settings.h"
#include "viewer_setup.h"

#include <igl/readOBJ.h>
#include <igl/viewer/Viewer.h>

int show_mesh_file(int /*argc*/, char* /*argv*/[]) {
  igl::readOBJ(out_file, V_src, F_src);
  igl::viewer::Viewer viewer;
  viewer.data.set_mesh(V_src, F_src);
  viewer.core.background_color << 0.0f, 0.0f, 0.0f, 1.0f;
  viewer.data.set_colors(Eigen::MatrixXd::Constant(V_src.rows(), 3, 0.5));
  launch_viewer(viewer);
  return 0;
}
