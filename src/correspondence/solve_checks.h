#pragma once
// Checks made before a solve reads its input, so that it never reads outside
// a matrix, never loops without end and never hands CHOLMOD a system whose
// answer is undetermined; and the line that reports a failed solve. Each check
// returns false with a one-line reason that names the first fault it meets.

#include <string>

#include "gx_CorrespondenceData.h"

/// Prints the one line that ends a failed solve on standard output:
/// "solve failed in <where>: <reason>".
void report_solve_failure(const std::string& where, const std::string& reason);

/// Most closest-point passes one solve runs (the default weights run 10). A
/// schedule w_closest_begin, + w_closest_step, ... below w_closest_end that
/// needs more is refused: it would keep the solve busy for days.
constexpr int gx_max_closest_passes = 100000;

/// Both meshes have vertices, three columns in V and F, finite coordinates
/// and face indices that are rows of their own V; the vertex table fits the
/// source and refers to the marker pairs it was made from; every marker pair
/// names a source vertex and a target vertex (none is left out quietly).
bool check_solve_input(const gx_CorrespondenceData& data, std::string& reason);

/// w_smooth is a finite number, 0 or more; w_identity a finite number above 0
/// (the identity rows hold the shape of every face; without them the system
/// is singular or nearly so).
bool check_weights(const gx_CorrespondenceData& data, std::string& reason);

/// w_closest_begin is a finite number, 0 or more; when at least one
/// closest-point pass runs (w_closest_end > w_closest_begin), w_closest_step
/// is a finite number above 0 and the weights reach w_closest_end within
/// gx_max_closest_passes passes (an infinite bound, or a step too small to
/// change the weight, never does). A bound that is not a number, or at or
/// below w_closest_begin, runs no pass and is accepted.
bool check_closest_schedule(const gx_CorrespondenceData& data, std::string& reason);

/// Every free source vertex lies in a face that is not degenerate (see
/// degenerate_faces.h), and every part of the source that such faces hold
/// together has a marker vertex or, when `closest_pts` is given, a vertex with
/// a closest-point pair. Otherwise nothing fixes those positions and the normal
/// equations are singular. Faces or a table that do not fit src (which
/// check_solve_input rules out) are refused too.
bool check_positions_determined(const gx_MeshData& src, const gx_VertexTypeTable& vertex_types,
                                std::string& reason, const gx_PairList* closest_pts = nullptr);
