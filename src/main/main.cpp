// Process entry of the correspondence viewer: command line, meshes, viewer.

#include "run_settings.h"
#include "viewer_setup.h"

#include <corres_pick_plugin.h>
#include <igl/viewer/Viewer.h>

int main(int argc, char* argv[]) {
  if (!read_command_line(argc, argv)) return 1;
  print_run_settings();
  if (!load_meshes()) return -2;

  igl::viewer::Viewer viewer;
  corres_pick_plugin plugin;
  Eigen::MatrixXd axis;
  set_up_viewer(viewer, plugin, axis);
  return launch_viewer(viewer) ? 0 : 1;
}
