#pragma once

/// Solves from files and shows the deformed source in a plain viewer window.
/// With three or more arguments (argc counts the program name) the source mesh,
/// target mesh and marker pair file are arguments 1 to 3; otherwise compiled-in
/// paths. The meshes are read as OBJ; the process ends with status 1 when the
/// marker pair file cannot be opened. Not called by the program. Returns 0.
int transfer_and_show(int argc, char* argv[]);
