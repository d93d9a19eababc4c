/*
 * Runs one correspondence solve from three files and shows the deformed source mesh in a plain
 * viewer. Its three paths are locals, separate from the run settings, and the command line is read
 * here on its own.
 */
#include "transfer_and_show.h"

#include "viewer_setup.h"

#include <gx_CorrespondenceData.h>
#include <igl/viewer/Viewer.h>

#include <string>

int transfer_and_show(int argc, char* argv[]) {
  std::string src_file = "E:\\Pellam\\varnel\\horse_ref.obj";
  std::string tgt_file = "E:\\Pellam\\varnel\\camel_ref.obj";
  std::string cons_file = "E:\\Pellam\\varnel\\horse_camel.cons";
  if (argc - 1 >= 3) {
    src_file = argv[1];
    tgt_file = argv[2];
    cons_file = argv[3];
  }
  // The paths are passed as C strings. The std::strings that own them live until the function
  // returns.
  gx_CorrespondenceData corres_data(src_file.c_str(), tgt_file.c_str(), cons_file.c_str());
  corres_data.solve();

  igl::viewer::Viewer viewer;
  viewer.data.set_mesh(corres_data.src_mesh.V, corres_data.src_mesh.F);
  viewer.data.uniform_colors(Eigen::Vector3d(0.5, 0.5, static_cast<double>(0.6f)),
                             Eigen::Vector3d(0.5, 0.5, 0.5), Eigen::Vector3d(0.5, 0.5, 0.5));
  viewer.core.background_color << 0.0f, 0.0f, 0.0f, 1.0f;
  // This replaces the colours set just above with a constant grey, one row per vertex.
  viewer.data.set_colors(Eigen::MatrixXd::Constant(corres_data.src_mesh.V.rows(), 3, 0.5));
  launch_viewer(viewer);
  return 0;
}
