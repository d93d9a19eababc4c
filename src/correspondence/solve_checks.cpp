/*
 * Validates a correspondence solve's input before the solve runs, and prints the one line that
 * reports a failed solve. check_solve_input passes both meshes through check_mesh, then tests the
 * vertex type table against the source mesh and the marker pairs. check_weights and
 * check_closest_schedule test the scalar weights. check_positions_determined joins the corners of
 * faces that have area into a union-find forest, and requires the part holding each unanchored
 * free vertex to contain an anchor. Each check stops at the first fault, writes a one-line message
 * into the caller's reason and returns false; when a check passes, reason is left untouched.
 */
#include "solve_checks.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <numeric>

#include "degenerate_faces.h"

namespace {

/// A weight as it reads best in a message: 1, 0.001, 1e+20, inf, nan.
std::string number(double value) {
  // NaN is spelled out by hand, because %g may print a sign for a NaN and the messages should read
  // the same either way.
  if (std::isnan(value)) return "nan";
  char text[32];
  // %g keeps at most six significant digits, and 32 bytes hold any double in that form; for
  // example, 1e-300 prints as "1e-300".
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string pair_text(const std::pair<int, int>& pair) {
  return "(" + std::to_string(pair.first) + ", " + std::to_string(pair.second) + ")";
}

// Column counts are tested only for non-empty matrices, so an empty V or F of any width passes
// them. The vertex-count test comes last, so a mesh with faces but no vertices reports its first
// face index as out of range.
bool check_mesh(const gx_MeshData& mesh, const char* name, std::string& reason) {
  if (mesh.V.rows() > 0 && mesh.V.cols() != 3) {
    reason = std::string("the ") + name + " vertex matrix has " + std::to_string(mesh.V.cols()) +
             " columns instead of 3";
    return false;
  }
  if (mesh.F.rows() > 0 && mesh.F.cols() != 3) {
    reason = std::string("the ") + name + " face matrix has " + std::to_string(mesh.F.cols()) +
             " columns instead of 3";
    return false;
  }
  for (Eigen::Index v = 0; v < mesh.V.rows(); ++v) {
    // allFinite rejects inf and NaN alike, in any of the three coordinates.
    if (!mesh.V.row(v).allFinite()) {
      reason = std::string(name) + " vertex " + std::to_string(v) + " has a non-finite coordinate";
      return false;
    }
  }
  const Eigen::Index n_vertices = mesh.V.rows();
  for (Eigen::Index f = 0; f < mesh.F.rows(); ++f) {
    for (int c = 0; c < 3; ++c) {
      const int v = mesh.F(f, c);
      if (v < 0 || v >= n_vertices) {
        reason = std::string(name) + " face " + std::to_string(f) + " names vertex " +
                 std::to_string(v) + ", outside the " + std::to_string(n_vertices) + " " + name +
                 " vertices";
        return false;
      }
    }
  }
  // Only a mesh with no faces reaches this test with no vertices, because any face index would
  // have failed the range test above.
  if (n_vertices == 0) {
    reason = std::string("the ") + name + " mesh has no vertices";
    return false;
  }
  return true;
}

// Union-find lookup with path halving: each step points v at its grandparent, so later lookups
// along the same chain are shorter. Every entry of parent must be an index into parent, and a root
// is its own parent.
int find_root(std::vector<int>& parent, int v) {
  while (parent[v] != v) {
    parent[v] = parent[parent[v]];
    v = parent[v];
  }
  return v;
}

/// Face f of src (its indices known to be rows of V) is not degenerate.
bool face_has_area(const gx_MeshData& src, Eigen::Index f) {
  const Eigen::RowVector3d v1 = src.V.row(src.F(f, 0));
  Eigen::Matrix3d frame = Eigen::Matrix3d::Zero();
  frame.col(0) = (src.V.row(src.F(f, 1)) - v1).transpose();
  frame.col(1) = (src.V.row(src.F(f, 2)) - v1).transpose();
  return !face_frame_is_degenerate(frame);
}

}  // namespace

// Flushing std::cout first keeps earlier iostream output ahead of this printf line, and the final
// fflush writes the line out at once even when stdout is buffered.
void report_solve_failure(const std::string& where, const std::string& reason) {
  std::cout << std::flush;
  std::printf("solve failed in %s: %s\n", where.c_str(), reason.c_str());
  std::fflush(stdout);
}

bool check_solve_input(const gx_CorrespondenceData& data, std::string& reason) {
  if (!check_mesh(data.src_mesh, "source", reason) ||
      !check_mesh(data.tgt_mesh, "target", reason)) {
    return false;
  }
  const gx_VertexTypeTable& table = data.vertex_types;
  const int n_vertices = static_cast<int>(data.src_mesh.V.rows());
  // The table must have one type and one index per source vertex, and its free and marker counts
  // must add up to the vertex count. A table built for a different source mesh fails here.
  if (static_cast<int>(table.type.size()) != n_vertices ||
      static_cast<int>(table.index.size()) != n_vertices ||
      table.n_free + table.n_marker != n_vertices || table.n_free < 0) {
    reason = "the vertex classification does not fit the " + std::to_string(n_vertices) +
             " source vertices (set the marker pairs before the source mesh)";
    return false;
  }
  const int n_pairs = static_cast<int>(data.corres_cons.size());
  const int n_target = static_cast<int>(data.tgt_mesh.V.rows());
  for (int v = 0; v < n_vertices; ++v) {
    // For a free vertex, index is its number among the free vertices. For a marker vertex, it is
    // the position of its pair in corres_cons; that pair must name this vertex as its source and a
    // target vertex that is in range.
    const int i = table.index[v];
    if (table.type[v] == FreeVertex) {
      if (i < 0 || i >= table.n_free) {
        reason = "source vertex " + std::to_string(v) + " has free number " + std::to_string(i) +
                 ", outside 0.." + std::to_string(table.n_free - 1);
        return false;
      }
    } else if (i < 0 || i >= n_pairs) {
      reason = "marker vertex " + std::to_string(v) + " names marker pair " + std::to_string(i) +
               " of " + std::to_string(n_pairs);
      return false;
    } else if (data.corres_cons[i].first != v) {
      reason = "marker vertex " + std::to_string(v) + " names the marker pair " +
               pair_text(data.corres_cons[i]) +
               " of another vertex (set the marker pairs before the source mesh)";
      return false;
    } else if (data.corres_cons[i].second < 0 || data.corres_cons[i].second >= n_target) {
      reason = "marker vertex " + std::to_string(v) + " is paired with target vertex " +
               std::to_string(data.corres_cons[i].second) + ", outside the " +
               std::to_string(n_target) + " target vertices";
      return false;
    }
  }
  // Classification leaves such pairs out without a word; the solve does not.
  for (const auto& pair : data.corres_cons) {
    // This loop also covers pairs that no marker vertex refers to, which the loop above never
    // reaches.
    if (pair.first < 0 || pair.first >= n_vertices) {
      reason = "the marker pair " + pair_text(pair) + " names source vertex " +
               std::to_string(pair.first) + ", outside the " + std::to_string(n_vertices) +
               " source vertices";
      return false;
    }
    if (pair.second < 0 || pair.second >= n_target) {
      reason = "the marker pair " + pair_text(pair) + " names target vertex " +
               std::to_string(pair.second) + ", outside the " + std::to_string(n_target) +
               " target vertices";
      return false;
    }
  }
  // For example, three pairs that are all in range but with n_marker equal to 0 fail here, even
  // though each pair looks valid on its own.
  if (n_pairs > 0 && table.n_marker == 0) {
    reason = "none of the " + std::to_string(n_pairs) +
             " marker pairs is classified (set the marker pairs before the source mesh)";
    return false;
  }
  for (const auto& pair : data.adj_faces) {
    const int n_faces = static_cast<int>(data.src_mesh.F.rows());
    // Face pairs index rows of the source F, and both members are tested, so (0, -1) fails.
    if (pair.first < 0 || pair.first >= n_faces || pair.second < 0 || pair.second >= n_faces) {
      reason = "the adjacent face pair " + pair_text(pair) + " is outside the " +
               std::to_string(n_faces) + " source faces";
      return false;
    }
  }
  return true;
}

bool check_weights(const gx_CorrespondenceData& data, std::string& reason) {
  // Written as !(finite && ...) so that a NaN weight fails; every comparison with NaN is false, so
  // NaN would slip past a plain < 0 test.
  if (!(std::isfinite(data.w_smooth) && data.w_smooth >= 0.0)) {
    reason = "the smoothness weight w_smooth is " + number(data.w_smooth) +
             "; it must be a finite number, 0 or more";
    return false;
  }
  // w_identity must be strictly positive: 0 fails here, while w_smooth accepts 0.
  if (!(std::isfinite(data.w_identity) && data.w_identity > 0.0)) {
    reason = "the identity weight w_identity is " + number(data.w_identity) +
             "; it must be a finite number above 0";
    return false;
  }
  return true;
}

bool check_closest_schedule(const gx_CorrespondenceData& data, std::string& reason) {
  const double begin = data.w_closest_begin;
  const double step = data.w_closest_step;
  const double end = data.w_closest_end;
  // The negated form also rejects a NaN begin.
  if (!(std::isfinite(begin) && begin >= 0.0)) {
    reason = "the first closest-point weight w_closest_begin is " + number(begin) +
             "; it must be a finite number, 0 or more";
    return false;
  }
  // This also returns true for a NaN end, since NaN > begin is false; the step is then not checked
  // at all.
  if (!(end > begin)) return true;  // no pass runs
  // This test comes before the finiteness test, so 0, negative and NaN steps all get the "never
  // end" message. A step of +inf passes here and fails below.
  if (!(step > 0.0)) {
    reason = "the closest-point weight step " + number(step) +
             " is not positive, so the passes would never end";
    return false;
  }
  if (!std::isfinite(step)) {
    reason = "the closest-point weight step w_closest_step is " + number(step) +
             "; it must be a finite number above 0";
    return false;
  }
  if (!std::isfinite(end)) {
    reason = "the closest-point weight bound w_closest_end is " + number(end) +
             ", so the passes would never end";
    return false;
  }
  // The weights exactly as the passes will form them.
  int passes = 0;
  // For example, begin 0, step 0.5 and end 5 count passes at weights 0, 0.5, ..., 4.5: ten in all.
  for (double weight = begin; end > weight; weight += step) {
    // The count is raised before the test, so exactly gx_max_closest_passes passes are allowed and
    // one more fails.
    if (++passes > gx_max_closest_passes) {
      reason = "the closest-point weights " + number(begin) + ", " + number(begin + step) +
               ", ... below " + number(end) + " need more than " +
               std::to_string(gx_max_closest_passes) + " passes";
      return false;
    }
    // This catches a step so small next to the weight that the addition rounds back to the same
    // value; for example, 1e20 + 1 is still 1e20.
    if (weight + step == weight) {
      reason = "the closest-point weight step " + number(step) + " does not change the weight " +
               number(weight) + ", so the passes would never end";
      return false;
    }
  }
  return true;
}

bool check_positions_determined(const gx_MeshData& src, const gx_VertexTypeTable& vertex_types,
                                std::string& reason, const gx_PairList* closest_pts) {
  // The vertex count comes from the table, not from src, so the face test below bounds indices by
  // both.
  const int n_vertices = static_cast<int>(vertex_types.type.size());
  // With no free vertex, there is nothing left to determine, and src is not inspected.
  if (vertex_types.n_free == 0) return true;
  // An empty F fits any V. Otherwise every index must be below both the table size and the number
  // of V rows, so the per-vertex arrays and the V rows read below stay in range.
  const bool faces_fit =
      src.F.rows() == 0 || (src.F.cols() == 3 && src.V.cols() == 3 && src.F.minCoeff() >= 0 &&
                            src.F.maxCoeff() < std::min<Eigen::Index>(n_vertices, src.V.rows()));
  if (!faces_fit) {
    reason = "the source faces do not fit the " + std::to_string(n_vertices) +
             " classified source vertices";
    return false;
  }
  std::vector<char> anchor(n_vertices, 0);
  bool any_anchor = false;
  for (int v = 0; v < n_vertices; ++v) {
    if (vertex_types.type[v] == MarkerVertex) anchor[v] = 1, any_anchor = true;
  }
  if (closest_pts != nullptr) {
    for (const auto& pair : *closest_pts) {
      // Closest-point pairs whose source index is out of range are skipped without a message.
      if (pair.first >= 0 && pair.first < n_vertices) anchor[pair.first] = 1, any_anchor = true;
    }
  }
  if (!any_anchor) {
    reason = "there are no marker pairs, so nothing fixes the position of the source mesh";
    return false;
  }
  // Only faces of usable shape hold their corners together: a degenerate face
  // gets no rows on its corners.
  std::vector<int> parent(n_vertices);
  // Each vertex starts as its own root.
  std::iota(parent.begin(), parent.end(), 0);
  std::vector<char> in_face(n_vertices, 0), in_shaped_face(n_vertices, 0);
  for (Eigen::Index f = 0; f < src.F.rows(); ++f) {
    // in_face is set before the area test, so that a vertex lying only in degenerate faces can be
    // told apart from one lying in no face.
    for (int c = 0; c < 3; ++c) in_face[src.F(f, c)] = 1;
    if (!face_has_area(src, f)) continue;
    // Corners 1 and 2 are linked under the root a of corner 0. a stays a root, because only the
    // root b is repointed. For example, face (4, 7, 9) with all three vertices still singletons
    // makes 7 and 9 point at 4.
    const int a = find_root(parent, src.F(f, 0));
    in_shaped_face[src.F(f, 0)] = 1;
    for (int c = 1; c < 3; ++c) {
      in_shaped_face[src.F(f, c)] = 1;
      const int b = find_root(parent, src.F(f, c));
      if (a != b) parent[b] = a;
    }
  }
  std::vector<char> anchored(n_vertices, 0);
  for (int v = 0; v < n_vertices; ++v) {
    // All unions are done by now, so the roots are final; each root whose set holds an anchor is
    // marked.
    if (anchor[v]) anchored[find_root(parent, v)] = 1;
  }
  for (int v = 0; v < n_vertices; ++v) {
    // Marker vertices and anchor vertices are skipped. Only free vertices with no anchor of their
    // own need their part to hold one.
    if (vertex_types.type[v] != FreeVertex || anchor[v]) continue;
    if (!in_face[v]) {
      reason = "free source vertex " + std::to_string(v) +
               " lies in no face, so nothing determines its position";
      return false;
    }
    if (!in_shaped_face[v]) {
      reason = "free source vertex " + std::to_string(v) +
               " lies only in degenerate faces (zero or almost zero area), so nothing "
               "determines its position";
      return false;
    }
    if (!anchored[find_root(parent, v)]) {
      reason = "the part of the source mesh that holds vertex " + std::to_string(v) +
               " has no marker vertex, so nothing fixes its position";
      return false;
    }
  }
  return true;
}
