#pragma once

/// Shows the mesh file out_file ("out.obj", read into V_src/F_src) in a plain
/// viewer window, grey on black. The arguments are not read. Not called by the
/// program. Returns 0.
int show_mesh_file(int argc, char* argv[]);
