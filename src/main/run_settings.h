#pragma once
// The run settings of the program: what the command line chose and the two
// meshes as loaded. Nothing changes the meshes after start-up, so every solve
// starts again from them.

#include <Eigen/Core>

#include <string>

extern std::string src_file;   ///< source mesh path (argument 1)
extern std::string tgt_file;   ///< target mesh path (argument 2)
extern std::string cons_file;  ///< marker pair file (argument 3; "corres.cons" with two arguments)
extern double w_closest_end;   ///< closest-point weight bound (argument 4, default 100)
extern Eigen::MatrixXd V_src;  ///< #V by 3 source vertices as loaded
extern Eigen::MatrixXi F_src;  ///< #F by 3 source faces (0-based)
extern Eigen::MatrixXd V_tgt;  ///< #V by 3 target vertices as loaded
extern Eigen::MatrixXi F_tgt;  ///< #F by 3 target faces (0-based)
extern const char* const out_file;  ///< "out.obj", read by show_mesh_file

/// Takes the arguments (argc counts the program name) into the run settings.
/// Three or more: the three paths, and with four or more argument 4 as the
/// weight, a decimal number (leading blanks skipped, the longest leading
/// decimal number taken and rounded to the nearest double, trailing text
/// ignored: "0x10" is 0). Exactly two: the two mesh paths and "corres.cons".
/// Fewer: the usage line; the compiled-in values stay.
/// @return false, after one line on standard output, when argument 4 does not
///         start with a decimal number (as "inf" and "nan" do not) or its value
///         lies beyond the largest double; the settings are then unchanged.
bool read_command_line(int argc, const char* const* argv);

/// Echoes the settings on one line: the three paths and the weight, tab-separated.
void print_run_settings();

/// Loads src_file into V_src/F_src and then tgt_file into V_tgt/F_tgt.
/// @return false, after "read model failed!", when either cannot be read
///         (the target is not tried when the source fails).
bool load_meshes();
