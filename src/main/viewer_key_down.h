#pragma once
#include <igl/viewer/Viewer.h>

/// The viewer's key-down callback. The viewer's first plugin must be the
/// corres_pick_plugin whose sub-views show the source (0) and the target (1).
///
/// S: hands cons_file ("corres.cons" when empty) to that plugin's save hook,
/// which writes the marker pair file; true.
/// D: solves with the plugin's pairs on the meshes as loaded; on success shows
/// the deformed source in sub-view 0 with its markers and writes "deformed.obj".
/// With no pairs, or when the solve fails, one line says so and the shown
/// source and "deformed.obj" stay as they were; true.
/// Any other key, or no such plugin: false.
bool viewer_key_down(igl::viewer::Viewer& viewer, unsigned char key, int modifiers);
