#pragma once
// Checks made before a solve reads its input, so that it never reads outside
// a matrix and never hands CHOLMOD a system whose answer is undetermined.

#include <string>

#include "gx_CorrespondenceData.h"

/// Both meshes have three columns in V and F, every face index is a row of
/// its mesh's V, all coordinates are finite, the vertex table fits the source
/// and every marker vertex names a pair whose target vertex is a row of the
/// target V. False with a one-line reason (naming the first fault) otherwise.
bool check_solve_input(const gx_CorrespondenceData& data, std::string& reason);

/// Every free source vertex lies in a face, and every connected part of the
/// source holds a marker vertex (otherwise nothing fixes its position and the
/// normal equations are singular). False with a one-line reason otherwise.
bool check_positions_determined(const gx_MeshData& src, const gx_VertexTypeTable& vertex_types,
                                std::string& reason);
