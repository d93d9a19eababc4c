#pragma once
#include <igl/viewer/Viewer.h>

#include <Eigen/Core>

class corres_pick_plugin;

/// Prepares the viewer from the run settings, before launch: point size 10,
/// `plugin` registered (not owned by the viewer) with the source mesh in
/// sub-view 0 and the target in sub-view 1, the marker pair file cons_file read
/// into it, three short axis segments in the viewer's own data (end points kept
/// in `axis`, 4 by 3), the key callback viewer_key_down and a dark blue
/// background.
void set_up_viewer(igl::viewer::Viewer& viewer, corres_pick_plugin& plugin,
                   Eigen::MatrixXd& axis);

/// Launches the viewer (resizable, not full screen) and runs it until its
/// window closes. False, after one line on standard output that gives the
/// viewer's reason, when no window with OpenGL 3.2 can be opened.
bool launch_viewer(igl::viewer::Viewer& viewer);
