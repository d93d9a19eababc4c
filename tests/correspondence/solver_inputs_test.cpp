// Inputs that the solver cannot take as they are: every case either solves to
// a finite mesh with the markers on their targets, or fails with one line
// "solve failed in phase ...: reason" and leaves the source as it was. And the
// stage functions meet indices from outside their matrices without reading
// there.

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <limits>
#include <string>
#include <vector>

#include "generated_meshes.h"
#include "gx_CorrespondenceData.h"

namespace {

using namespace generated_meshes;

// The quiet NaN and infinity used below as bad weights and coordinates; -nan and -inf are formed
// from them.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// A sphere of 42 vertices and 80 faces, its image under an affine map, and
// markers v -> v on the vertices 0, 10, 21 and 31.
struct Scene {
  // Plain data: each case changes these members first, and set_up then copies them into a solver.
  gx_MeshData src, tgt;
  gx_PairList markers;
  /// Changes the set-up object after set_mesh (weights, late marker lists).
  std::function<void(gx_CorrespondenceData&)> after_set_up;
  // When false, the markers are set after the source mesh. The expected failure text says the
  // marker pairs must be set before the source mesh.
  bool markers_first = true;

  Scene() {
    src = geodesic_sphere(2);
    tgt = mapped(src, example_map(), 0.0);
    markers = {{0, 0}, {10, 10}, {21, 21}, {31, 31}};
  }
  // The order is markers (if first), source mesh (flag true), target mesh (flag false), late
  // markers, then the after_set_up hook. Because the hook runs last, it can overwrite anything
  // that set_mesh or set_corres_cons stored.
  void set_up(gx_CorrespondenceData& d) const {
    if (markers_first) d.set_corres_cons(markers);
    d.set_mesh(src.V, src.F, true);
    d.set_mesh(tgt.V, tgt.F, false);
    if (!markers_first) d.set_corres_cons(markers);
    if (after_set_up) after_set_up(d);
  }
};

// conservativeResize keeps the existing rows, so only the new last row is then written.
// append_face below works the same way on F.
void append_vertex(gx_MeshData& mesh, const Eigen::RowVector3d& p) {
  mesh.V.conservativeResize(mesh.V.rows() + 1, Eigen::NoChange);
  mesh.V.bottomRows(1) = p;
}

void append_face(gx_MeshData& mesh, int a, int b, int c) {
  mesh.F.conservativeResize(mesh.F.rows() + 1, Eigen::NoChange);
  mesh.F.bottomRows(1) << a, b, c;
}

/// Both meshes twice, the second copy shifted along x.
Scene two_pieces(const gx_PairList& markers) {
  // Each mesh gets a copy moved 5 along x. The copy's face indices are offset by the vertex count,
  // so the two pieces share no vertex. On the 42-vertex sphere, vertices 42 to 83 form the second
  // piece.
  Scene s;
  for (gx_MeshData* mesh : {&s.src, &s.tgt}) {
    // V and F are copied first because resize discards a matrix's contents.
    const Eigen::MatrixXd V = mesh->V;
    const Eigen::MatrixXi F = mesh->F;
    mesh->V.resize(2 * V.rows(), 3);
    mesh->V << V, V.rowwise() + Eigen::RowVector3d(5, 0, 0);
    mesh->F.resize(2 * F.rows(), 3);
    mesh->F << F, F.array() + static_cast<int>(V.rows());
  }
  s.markers = markers;
  return s;
}

// The default scene with a hook that runs after set_mesh, so the weights it sets are the ones
// solve() sees.
Scene with_weights(std::function<void(gx_CorrespondenceData&)> set) {
  Scene s;
  s.after_set_up = std::move(set);
  return s;
}

/// The first edge (a, b) of face f.
std::pair<int, int> first_edge(const gx_MeshData& mesh, int f) {
  return {mesh.F(f, 0), mesh.F(f, 1)};
}

struct Case {
  std::string name;
  std::function<Scene()> scene;
  /// Empty: the solve succeeds. Otherwise the one line it ends with.
  std::string failure;
  /// A further check of a successful solve (its output given).
  std::function<void(const gx_CorrespondenceData&, const std::string&)> check;
};

// Makes gtest print a failing case by its name instead of as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Each closest-point pass prints "current weight". Its absence shows that the case solved without
// running any pass.
void no_pass_runs(const gx_CorrespondenceData&, const std::string& out) {
  EXPECT_EQ(out.find("current weight"), std::string::npos) << out;
}

// fail() and solve() both append to c through a by-reference capture. A failing case carries its
// exact last line and no check.
std::vector<Case> cases() {
  std::vector<Case> c;
  auto fail = [&](std::string name, std::function<Scene()> scene, std::string line) {
    c.push_back({std::move(name), std::move(scene), std::move(line), nullptr});
  };
  auto solve = [&](std::string name, std::function<Scene()> scene,
                   std::function<void(const gx_CorrespondenceData&, const std::string&)> check =
                       nullptr) {
    c.push_back({std::move(name), std::move(scene), "", std::move(check)});
  };
  const std::string p1 = "solve failed in phase 1: ";
  const std::string p2 = "solve failed in phase 2: ";

  // ---- marker pairs naming a vertex outside a mesh --------------------------
  const std::pair<const char*, int> outside[] = {
      {"Negative", -1}, {"AtVertexCount", 42}, {"Huge", INT_MAX}};
  // Each bad index (-1, one past the last vertex 42, INT_MAX) gives two cases: the index as source
  // and as target of a pair added to the four valid markers. For -1 as source, the expected line
  // is "the marker pair (-1, 5) names source vertex -1, outside the 42 source vertices".
  for (const auto& o : outside) {
    const int v = o.second;
    fail(
        std::string("MarkerSource") + o.first,
        [v] {
          Scene s;
          s.markers.emplace_back(v, 5);
          return s;
        },
        p1 + "the marker pair (" + std::to_string(v) + ", 5) names source vertex " +
            std::to_string(v) + ", outside the 42 source vertices");
    fail(
        std::string("MarkerTarget") + o.first,
        [v] {
          Scene s;
          s.markers.emplace_back(5, v);
          return s;
        },
        p1 + "the marker pair (5, " + std::to_string(v) + ") names target vertex " +
            std::to_string(v) + ", outside the 42 target vertices");
  }
  fail(
      "MarkersSetAfterTheSource",
      [] {
        Scene s;
        s.markers_first = false;
        return s;
      },
      p1 + "none of the 4 marker pairs is classified (set the marker pairs before the source "
           "mesh)");
  // The source was classified with markers on vertices 0, 10, 21 and 31. The replacement list
  // names 5, 15, 25 and 35, so marker vertex 0 now points to the pair (5, 5), which the expected
  // message reports.
  fail(
      "MarkersReplacedAfterTheSource",
      [] {
        Scene s;
        s.after_set_up = [](gx_CorrespondenceData& d) {
          d.set_corres_cons({{5, 5}, {15, 15}, {25, 25}, {35, 35}});
        };
        return s;
      },
      p1 + "marker vertex 0 names the marker pair (5, 5) of another vertex (set the marker "
           "pairs before the source mesh)");

  // ---- face indices and matrix shapes ----------------------------------------
  fail(
      "SourceFaceIndexAtVertexCount",
      [] {
        Scene s;
        // 42 is one past the last vertex index of the 42-vertex sphere.
        s.src.F(3, 1) = 42;
        return s;
      },
      p1 + "source face 3 names vertex 42, outside the 42 source vertices");
  fail(
      "SourceFaceIndexNegative",
      [] {
        Scene s;
        s.src.F(7, 2) = -1;
        return s;
      },
      p1 + "source face 7 names vertex -1, outside the 42 source vertices");
  fail(
      "TargetFaceIndexHuge",
      [] {
        Scene s;
        s.tgt.F(0, 0) = INT_MAX;
        return s;
      },
      p1 + "target face 0 names vertex " + std::to_string(INT_MAX) +
          ", outside the 42 target vertices");
  fail(
      "TargetFaceIndexNegative",
      [] {
        Scene s;
        s.tgt.F(79, 0) = -7;
        return s;
      },
      p1 + "target face 79 names vertex -7, outside the 42 target vertices");
  // A matrix of another width than 3 (a new fourth column is zero).
  const auto reshape = [](auto& M, int cols) {
    M.conservativeResize(Eigen::NoChange, cols);
    if (cols > 3) M.col(3).setZero();
  };
  // Two widths times four matrices give eight cases, such as "TargetFaceMatrixWith2Columns", each
  // expecting "... has 2 columns instead of 3".
  for (int cols : {2, 4}) {
    const std::string n = std::to_string(cols);
    const struct {
      const char* name;
      const char* text;
      std::function<void(Scene&)> change;
    } shapes[] = {
        {"SourceVertexMatrix", "the source vertex matrix",
         [reshape, cols](Scene& s) { reshape(s.src.V, cols); }},
        {"TargetVertexMatrix", "the target vertex matrix",
         [reshape, cols](Scene& s) { reshape(s.tgt.V, cols); }},
        {"SourceFaceMatrix", "the source face matrix",
         [reshape, cols](Scene& s) { reshape(s.src.F, cols); }},
        {"TargetFaceMatrix", "the target face matrix",
         [reshape, cols](Scene& s) { reshape(s.tgt.F, cols); }},
    };
    for (const auto& shape : shapes) {
      fail(
          std::string(shape.name) + "With" + n + "Columns",
          [change = shape.change] {
            Scene s;
            change(s);
            return s;
          },
          p1 + shape.text + " has " + n + " columns instead of 3");
    }
  }

  // ---- meshes without faces or vertices --------------------------------------
  fail(
      "SourceWithoutFaces",
      [] {
        // With no faces, every free vertex lies in none. The expected message names vertex 1
        // because vertex 0 is a marker.
        Scene s;
        s.src.F.resize(0, 3);
        return s;
      },
      p1 + "free source vertex 1 lies in no face, so nothing determines its position");
  // Keeps vertices 0 to 2 and makes each a marker, so there is no free vertex and no face is
  // needed. .eval() copies the rows first, because the assignment would otherwise read from the
  // matrix it resizes.
  solve("SourceWithoutFacesAllMarkers", [] {
    Scene s;
    s.src.V = s.src.V.topRows(3).eval();
    s.src.F.resize(0, 3);
    s.markers = {{0, 7}, {1, 8}, {2, 9}};
    return s;
  });
  // Expects a successful solve that pairs no triangles, since the target has none.
  solve(
      "TargetWithoutFaces",
      [] {
        Scene s;
        s.tgt.F.resize(0, 3);
        return s;
      },
      [](const gx_CorrespondenceData& d, const std::string&) { EXPECT_TRUE(d.tri_pairs.empty()); });
  fail(
      "EmptySource",
      [] {
        Scene s;
        s.src = gx_MeshData();
        return s;
      },
      p1 + "the source mesh has no vertices");
  // Resizing to 0 by 3 keeps the width valid, so the vertex count is what fails rather than the
  // column check.
  fail(
      "EmptyTarget",
      [] {
        Scene s;
        s.tgt.V.resize(0, 3);
        s.tgt.F.resize(0, 3);
        return s;
      },
      p1 + "the target mesh has no vertices");

  // ---- duplicate faces and a non-manifold edge -------------------------------
  solve("DuplicateFace", [] {
    Scene s;
    append_face(s.src, s.src.F(0, 0), s.src.F(0, 1), s.src.F(0, 2));
    return s;
  });
  solve("DuplicateFaceReversed", [] {
    Scene s;
    append_face(s.src, s.src.F(0, 0), s.src.F(0, 2), s.src.F(0, 1));
    return s;
  });
  solve("NonManifoldEdge", [] {
    // a fin on the edge of faces 5 and its neighbour: three faces on one edge
    Scene s;
    // On both meshes, a new vertex 42 is placed at 1.5 times the edge's midpoint, and a third face
    // (a, b, 42) is added on that edge. Both vertex counts stay equal, so the v -> v markers still
    // hold.
    const auto e = first_edge(s.src, 5);
    for (gx_MeshData* mesh : {&s.src, &s.tgt}) {
      const Eigen::RowVector3d mid = 0.5 * (mesh->V.row(e.first) + mesh->V.row(e.second));
      append_vertex(*mesh, 1.5 * mid);
      append_face(*mesh, e.first, e.second, 42);
    }
    return s;
  });

  // ---- disconnected pieces ----------------------------------------------------
  fail(
      "TwoPiecesOneWithoutMarkers",
      [] {
        // No marker falls in the second piece. The message names vertex 42, the first vertex of
        // that piece.
        return two_pieces({{0, 0}, {10, 10}, {21, 21}});
      },
      p1 + "the part of the source mesh that holds vertex 42 has no marker vertex, so nothing "
           "fixes its position");
  solve("TwoPiecesEachWithMarkers", [] {
    return two_pieces({{0, 0}, {10, 10}, {21, 21}, {42, 42}, {60, 60}, {75, 75}});
  });

  // ---- zero-area faces ----------------------------------------------------------
  fail(
      "SourceFaceOfThreeEqualCornersHoldingFreeVertices",
      [] {
        // Vertices 42 and 43 copy vertex 1, so the face (1, 42, 43) has zero area. 42 and 43 are
        // free and lie only in that face, and the message names the first of them.
        Scene s;
        append_vertex(s.src, s.src.V.row(1));
        append_vertex(s.src, s.src.V.row(1));
        append_face(s.src, 1, 42, 43);
        return s;
      },
      p1 + "free source vertex 42 lies only in degenerate faces (zero or almost zero area), so "
           "nothing determines its position");
  // The same zero-area face, but with 42 and 43 as markers onto target vertex 1, so no free vertex
  // depends on the face and the solve is expected to succeed.
  solve("SourceFaceOfThreeEqualCornersHoldingMarkers", [] {
    Scene s;
    append_vertex(s.src, s.src.V.row(1));
    append_vertex(s.src, s.src.V.row(1));
    append_face(s.src, 1, 42, 43);
    s.markers.emplace_back(42, 1);
    s.markers.emplace_back(43, 1);
    return s;
  });
  // Pointers to members let the same three lambdas change either the source or the target mesh.
  const std::pair<const char*, gx_MeshData Scene::*> sides[] = {{"Source", &Scene::src},
                                                                 {"Target", &Scene::tgt}};
  for (const auto& side : sides) {
    const auto mesh = side.second;
    // Moves corners b and c of face 20 onto a. The face gets zero area, but its vertices also lie
    // in other faces, so a solve is expected.
    solve(std::string(side.first) + "FaceCollapsedToAPoint", [mesh] {
      Scene s;
      gx_MeshData& m = s.*mesh;
      const int a = m.F(20, 0), b = m.F(20, 1), c = m.F(20, 2);
      m.V.row(b) = m.V.row(a);
      m.V.row(c) = m.V.row(a);
      return s;
    });
    // Puts corner c at the midpoint of a and b, which makes face 30's corners collinear.
    solve(std::string(side.first) + "FaceWithCollinearCorners", [mesh] {
      Scene s;
      gx_MeshData& m = s.*mesh;
      const int a = m.F(30, 0), b = m.F(30, 1), c = m.F(30, 2);
      m.V.row(c) = m.V.row(a) + 0.5 * (m.V.row(b) - m.V.row(a));
      return s;
    });
    // Appends the face (a, a, b) built from face 12's first edge, alongside the existing faces.
    solve(std::string(side.first) + "FaceNamingAVertexTwice", [mesh] {
      Scene s;
      const auto e = first_edge(s.*mesh, 12);
      append_face(s.*mesh, e.first, e.first, e.second);
      return s;
    });
  }
  // The new vertex 42 lies only in (4, 4, 42), which has zero area, so nothing places it.
  fail(
      "SourceFaceNamingAVertexTwiceHoldingANewVertex",
      [] {
        Scene s;
        append_vertex(s.src, Eigen::RowVector3d(0, 0, 3));
        append_face(s.src, 4, 4, 42);
        return s;
      },
      p1 + "free source vertex 42 lies only in degenerate faces (zero or almost zero area), so "
           "nothing determines its position");

  // ---- weights --------------------------------------------------------------------
  // A weight member set to each bad value fails with "<what> is <value>; <rule>".
  struct BadWeight {
    const char* name;
    double gx_CorrespondenceData::*member;
    std::string prefix;
    const char* what;
    const char* rule;
    std::vector<std::pair<const char*, double>> values;
  };
  // w_smooth may be 0 but w_identity must be above 0. The w_closest_begin failures are expected in
  // phase 2, not phase 1.
  const BadWeight bad_weights[] = {
      {"SmoothWeight", &gx_CorrespondenceData::w_smooth, p1, "the smoothness weight w_smooth",
       "it must be a finite number, 0 or more",
       {{"NaN", nan}, {"Infinite", inf}, {"Negative", -1.0}}},
      {"IdentityWeight", &gx_CorrespondenceData::w_identity, p1,
       "the identity weight w_identity", "it must be a finite number above 0",
       {{"NaN", nan}, {"Infinite", inf}, {"Zero", 0.0}, {"Negative", -0.001}}},
      {"ClosestBegin", &gx_CorrespondenceData::w_closest_begin, p2,
       "the first closest-point weight w_closest_begin", "it must be a finite number, 0 or more",
       {{"NaN", nan}, {"Infinite", inf}, {"MinusInfinite", -inf}, {"Negative", -1.0}}},
  };
  for (const BadWeight& w : bad_weights) {
    for (const auto& v : w.values) {
      const auto member = w.member;
      const double value = v.second;
      // %g gives the text the message expects: "nan", "inf", "-1", "-0.001". Sixteen bytes hold
      // any of these.
      char text[16];
      std::snprintf(text, sizeof text, "%g", value);
      fail(
          std::string(w.name) + v.first,
          [member, value] {
            // Copies member and value because the loop variables do not outlive the iteration,
            // while the case's function does.
            return with_weights([member, value](gx_CorrespondenceData& d) { d.*member = value; });
          },
          w.prefix + w.what + " is " + text + "; " + w.rule);
    }
  }
  solve("SmoothWeightZero",
        [] { return with_weights([](gx_CorrespondenceData& d) { d.w_smooth = 0.0; }); });
  // The passes are expected to start at weight 0 and to reach a pass at 90, with the weight
  // printed with six decimals.
  solve(
      "ClosestBeginZero",
      [] { return with_weights([](gx_CorrespondenceData& d) { d.w_closest_begin = 0.0; }); },
      [](const gx_CorrespondenceData&, const std::string& out) {
        EXPECT_NE(out.find("current weight: 0.000000\n"), std::string::npos) << out;
        EXPECT_NE(out.find("current weight: 90.000000\n"), std::string::npos) << out;
      });
  // The step as the other weight messages write a number (%g, "nan").
  const struct {
    const char* name;
    double value;
    const char* text;
  } bad_step[] = {{"NaN", nan, "nan"},
                  {"MinusNaN", -nan, "nan"},
                  {"Zero", 0.0, "0"},
                  {"Negative", -10.0, "-10"},
                  {"MinusInfinite", -inf, "-inf"}};
  // The expected text is given, not formatted, so both NaN signs must appear as "nan".
  for (const auto& w : bad_step) {
    const double value = w.value;
    fail(
        std::string("ClosestStep") + w.name,
        [value] {
          return with_weights([value](gx_CorrespondenceData& d) { d.w_closest_step = value; });
        },
        p2 + "the closest-point weight step " + w.text +
            " is not positive, so the passes would never end");
  }
  // An infinite step is positive, so it fails with the finite-number rule instead of the "not
  // positive" message.
  fail(
      "ClosestStepInfinite",
      [] { return with_weights([](gx_CorrespondenceData& d) { d.w_closest_step = inf; }); },
      p2 + "the closest-point weight step w_closest_step is inf; it must be a finite number "
           "above 0");
  // End 1.0 leaves no pass to run, so the NaN step is expected not to stop the solve. The next two
  // cases expect the same for a NaN or -inf bound.
  solve(
      "ClosestStepNaNWithoutPasses",
      [] {
        return with_weights([](gx_CorrespondenceData& d) {
          d.w_closest_step = nan;
          d.set_w_closest_end(1.0);
        });
      },
      no_pass_runs);
  fail(
      "ClosestEndInfinite",
      [] { return with_weights([](gx_CorrespondenceData& d) { d.set_w_closest_end(inf); }); },
      p2 + "the closest-point weight bound w_closest_end is inf, so the passes would never end");
  solve(
      "ClosestEndNaN",
      [] { return with_weights([](gx_CorrespondenceData& d) { d.set_w_closest_end(nan); }); },
      no_pass_runs);
  solve(
      "ClosestEndMinusInfinite",
      [] { return with_weights([](gx_CorrespondenceData& d) { d.set_w_closest_end(-inf); }); },
      no_pass_runs);
  // Doubles near 1e20 are 16384 apart, so 1e20 + 1 rounds back to 1e20 and the weight would never
  // reach 1e21.
  fail(
      "ClosestStepTooSmallToChangeTheWeight",
      [] {
        return with_weights([](gx_CorrespondenceData& d) {
          d.w_closest_begin = 1e20;
          d.w_closest_step = 1.0;
          d.set_w_closest_end(1e21);
        });
      },
      p2 + "the closest-point weight step 1 does not change the weight 1e+20, so the passes "
           "would never end");
  // Reaching the bound of 100 from 0 in steps of 1e-6 takes 1e8 passes, far above the 100000 the
  // message allows.
  fail(
      "ClosestStepTooSmallToReachTheBound",
      [] {
        return with_weights([](gx_CorrespondenceData& d) {
          d.w_closest_begin = 0.0;
          d.w_closest_step = 1e-6;
        });
      },
      p2 + "the closest-point weights 0, 1e-06, ... below 100 need more than 100000 passes");

  // ---- coordinates that are not finite -------------------------------------------
  fail(
      "SourceCoordinateNaN",
      [] {
        // Each non-finite coordinate is expected to be reported by side and vertex. NaN, +inf and
        // -inf are spread over both meshes.
        Scene s;
        s.src.V(5, 1) = nan;
        return s;
      },
      p1 + "source vertex 5 has a non-finite coordinate");
  fail(
      "SourceCoordinateInfinite",
      [] {
        Scene s;
        s.src.V(41, 2) = inf;
        return s;
      },
      p1 + "source vertex 41 has a non-finite coordinate");
  fail(
      "TargetCoordinateMinusInfinite",
      [] {
        Scene s;
        s.tgt.V(3, 0) = -inf;
        return s;
      },
      p1 + "target vertex 3 has a non-finite coordinate");
  fail(
      "TargetCoordinateNaN",
      [] {
        Scene s;
        s.tgt.V(0, 0) = nan;
        return s;
      },
      p1 + "target vertex 0 has a non-finite coordinate");
  return c;
}

/// Equal shapes and entries, a NaN matching a NaN.
bool same_matrix(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b) {
  if (a.rows() != b.rows() || a.cols() != b.cols()) return false;
  return (a.array() == b.array() || (a.array().isNaN() && b.array().isNaN())).all();
}

/// solve() with its standard output; a solve that does not return within
/// the watchdog's generous limit ends the test program.
bool watched_solve(gx_CorrespondenceData& d, const std::string& name, std::string& out) {
  // Standard output is captured before the thread starts, so everything solve() prints is caught.
  // A running thread cannot be cancelled, and returning would destroy d under it, so a timeout
  // aborts the whole program.
  testing::internal::CaptureStdout();
  std::future<bool> done = std::async(std::launch::async, [&d] { return d.solve(); });
  if (done.wait_for(std::chrono::minutes(10)) != std::future_status::ready) {
    std::fprintf(stderr, "%s: solve() did not return\n", name.c_str());
    std::abort();
  }
  // The result is taken before the capture ends, so solve() has finished writing.
  const bool solved = done.get();
  out = testing::internal::GetCapturedStdout();
  return solved;
}

class SolverInputs : public testing::TestWithParam<Case> {};

TEST_P(SolverInputs, SolveFinitelyOrFailWithOneLineKeepingTheSource) {
  const Case& c = GetParam();
  const Scene scene = c.scene();
  gx_CorrespondenceData d;
  scene.set_up(d);
  // A copy of the source taken before solving. Faces must match it in every case, and vertices too
  // when the solve fails.
  const gx_MeshData before = d.src_mesh;
  std::string out;
  const bool solved = watched_solve(d, c.name, out);

  // Expects every solve, failed or not, to print something.
  ASSERT_FALSE(out.empty());
  std::size_t failure_lines = 0;
  // Counts every occurrence of "solve failed". Searching again from at + 1 moves past the last
  // match.
  for (std::size_t at = out.find("solve failed"); at != std::string::npos;
       at = out.find("solve failed", at + 1)) {
    ++failure_lines;
  }
  EXPECT_EQ(d.src_mesh.F, before.F);

  if (!c.failure.empty()) {
    EXPECT_FALSE(solved);
    EXPECT_EQ(failure_lines, 1u) << out;
    // the failure ends the output: it is the last line, and a whole one
    ASSERT_EQ(out.back(), '\n') << out;
    // Starting at size - 2 skips the final newline. For "a\nb\n", rfind finds index 1 and the last
    // line is "b\n". If there is no earlier newline, the whole output is one line.
    const std::size_t last_start = out.rfind('\n', out.size() - 2);
    const std::string last_line =
        out.substr(last_start == std::string::npos ? 0 : last_start + 1, std::string::npos);
    EXPECT_EQ(last_line, c.failure + "\n") << out;
    EXPECT_TRUE(same_matrix(d.src_mesh.V, before.V));
    EXPECT_TRUE(d.tri_pairs.empty());
    return;
  }
  ASSERT_TRUE(solved) << out;
  EXPECT_EQ(failure_lines, 0u) << out;
  // Marker vertices are expected to land exactly on their target positions, with no tolerance.
  ASSERT_EQ(d.src_mesh.V.rows(), before.V.rows());
  EXPECT_TRUE(d.src_mesh.V.allFinite());
  for (const auto& pair : scene.markers) {
    EXPECT_EQ(d.src_mesh.V.row(pair.first), d.tgt_mesh.V.row(pair.second))
        << "marker (" << pair.first << ", " << pair.second << ")";
  }
  // Each triangle pair must name faces inside both meshes and carry a finite squared distance.
  for (const auto& p : d.tri_pairs) {
    EXPECT_TRUE(p.src_face >= 0 && p.src_face < d.src_mesh.F.rows());
    EXPECT_TRUE(p.tgt_face >= 0 && p.tgt_face < d.tgt_mesh.F.rows());
    EXPECT_TRUE(std::isfinite(p.dist_sqr));
  }
  if (c.check) c.check(d, out);
}

// gtest names each instance after the case name. These names are built only from letters and
// digits, and each is distinct.
INSTANTIATE_TEST_SUITE_P(Cases, SolverInputs, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(SolverInputs, NothingSetUpFailsOnTheEmptySource) {
  gx_CorrespondenceData d;
  std::string out;
  EXPECT_FALSE(watched_solve(d, "nothing set up", out));
  // With nothing set up, the output is expected to be exactly the phase 1 heading followed by the
  // failure line.
  EXPECT_EQ(out, "solve Phase1...\nsolve failed in phase 1: the source mesh has no vertices\n");
}

// ---- the stage functions, given indices from outside their matrices --------------

/// One free unit face (0, 1, 2) and a marker vertex 3 on target vertex 0.
gx_CorrespondenceData unit_face_and_marker() {
  // Vertices 0 to 2 are free (3 free unknowns) and vertex 3 is a marker. Face (1, 3, 2) is the
  // only face that holds the marker.
  gx_CorrespondenceData d;
  d.src_mesh.V.resize(4, 3);
  d.src_mesh.V << 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0;
  d.src_mesh.F.resize(2, 3);
  d.src_mesh.F << 0, 1, 2, 1, 3, 2;
  d.tgt_mesh.V = Eigen::RowVector3d(4, 5, 6);
  d.set_corres_cons({{3, 0}});
  classify_vertices(4, d.corres_cons, d.vertex_types, 1);
  adjacent_face_pairs(d.src_mesh.F, d.adj_faces);
  return d;
}

// Face 1 now names vertex 99. The frame is prefilled with 7s and the centroid with 1, 2, 3, so the
// checks show these outputs were overwritten for -1, a spoiled face, one past the last face and
// INT_MAX. Face 0 is the unit right triangle at the origin, and its entry is expected to be
// exactly the identity.
TEST(StageIndices, FaceFramesAndCentroidsOfFacesThatAreNotThere) {
  gx_CorrespondenceData d = unit_face_and_marker();
  d.src_mesh.F(1, 1) = 99;  // face 1 names a vertex that is not there
  for (int f : {-1, 1, 2, INT_MAX}) {
    Eigen::Matrix3d frame = Eigen::Matrix3d::Constant(7.0);
    d.face_frame(f, frame);
    EXPECT_TRUE(frame.isZero(0.0)) << "face " << f;
    double centroid[3] = {1, 2, 3};
    face_centroid(d.src_mesh, f, centroid);
    for (double x : centroid) EXPECT_TRUE(std::isnan(x)) << "face " << f;
  }
  std::vector<Eigen::Matrix3d> sinvlist;
  d.compute_sinvlist(sinvlist);
  ASSERT_EQ(sinvlist.size(), 2u);
  EXPECT_TRUE(sinvlist[0].isIdentity(0.0));
  EXPECT_TRUE(sinvlist[1].isZero(0.0));
}

TEST(StageIndices, CoefficientsOfFacesWhoseIndicesLeadNowhereAreZero) {
  // Each spoil leaves one index that face 1's coefficients depend on leading nowhere: a frame list
  // with only face 0, a table of three vertices, no marker pair, or a pair onto target vertex 1
  // when the target has only vertex 0.
  struct Spoil {
    const char* name;
    std::function<void(gx_CorrespondenceData&, std::vector<Eigen::Matrix3d>&)> apply;
  };
  const Spoil spoils[] = {
      {"no inverse frame", [](gx_CorrespondenceData&, auto& s) { s.resize(1); }},
      {"corner outside the table",
       [](gx_CorrespondenceData& d, auto&) { classify_vertices(3, {}, d.vertex_types); }},
      {"marker without its pair", [](gx_CorrespondenceData& d, auto&) { d.corres_cons.clear(); }},
      {"marker onto a missing target vertex",
       [](gx_CorrespondenceData& d, auto&) { d.corres_cons[0].second = 1; }},
  };
  for (const Spoil& spoil : spoils) {
    gx_CorrespondenceData d = unit_face_and_marker();
    std::vector<Eigen::Matrix3d> sinvlist;
    d.compute_sinvlist(sinvlist);
    spoil.apply(d, sinvlist);
    // Prefilled with five matrices of ones, so the checks show resizing to the two faces and
    // zeroing of face 1.
    std::vector<gx_Matrix34d> Q(5, gx_Matrix34d::Ones());
    std::vector<Eigen::Matrix3d> C(5, Eigen::Matrix3d::Ones());
    d.compute_transformation_coefs(d.tgt_mesh, d.corres_cons, d.vertex_types, sinvlist, Q, C);
    ASSERT_EQ(Q.size(), 2u) << spoil.name;
    ASSERT_EQ(C.size(), 2u) << spoil.name;
    EXPECT_TRUE(Q[1].isZero(0.0)) << spoil.name;  // the face of vertex 3
    EXPECT_TRUE(C[1].isZero(0.0)) << spoil.name;
  }
}

// Each smoothness pair advances the row by 3 whether or not its indices lead anywhere, so three
// pairs give 9. The identity rows add 3 for each of the two faces, giving 15.
TEST(StageIndices, RowsForIndicesThatLeadNowhereStayEmptyAndTheRowCountHolds) {
  gx_CorrespondenceData d = unit_face_and_marker();
  std::vector<Eigen::Matrix3d> sinvlist;
  d.compute_sinvlist(sinvlist);
  std::vector<gx_Matrix34d> Q;
  std::vector<Eigen::Matrix3d> C;
  d.compute_transformation_coefs(d.tgt_mesh, d.corres_cons, d.vertex_types, sinvlist, Q, C);
  Q.resize(1);  // face 1 has no matrices
  C.resize(1);
  gx_Triplets trips;
  gx_Vectors3 b;  // left empty: the builders make room for their rows
  int row =
      d.add_smoothness_rows({{0, 1}, {-3, 0}, {0, 500}}, d.vertex_types, Q, C, trips, b, 1.0, 0);
  EXPECT_EQ(row, 9);
  EXPECT_TRUE(trips.empty());
  row = d.add_identity_rows(d.vertex_types, Q, C, trips, b, 0.5, row);
  EXPECT_EQ(row, 15);
  // face 1 only holds its extra vertex (unknown n_free + 1 = 4)
  ASSERT_FALSE(trips.empty());
  // The last entry sits in the first row of face 1's identity block (9 + 3 = 12), in the column of
  // face 1's extra unknown.
  EXPECT_EQ(trips.back().row(), 12);
  EXPECT_EQ(trips.back().col(), 4);
  const std::size_t before = trips.size();
  // a marker vertex, a vertex outside the table, a target vertex that is not there
  row = d.add_closest_rows(d.tgt_mesh, d.vertex_types, {{3, 0}, {-1, 0}, {40, 0}, {0, 9}}, trips, b,
                           2.0, row);
  // Each of the four closest pairs advances the row by one without adding an entry, so each
  // right-hand side grows to 19 rows with its last four zero.
  EXPECT_EQ(row, 19);
  EXPECT_EQ(trips.size(), before);
  for (const auto& v : b) {
    ASSERT_EQ(v.size(), 19);
    EXPECT_TRUE(v.tail(4).isZero(0.0));
  }
  // A negative start row is expected to come back unchanged, with nothing added.
  EXPECT_EQ(d.add_identity_rows(d.vertex_types, Q, C, trips, b, 0.5, -1), -1);
}

TEST(StageIndices, SolveLeastSquaresRefusesASystemThatDoesNotFitWithOneLine) {
  // The five cases put an entry in column 5 of a 5-column system, in row 2 of a 2-row system, in
  // column -1, give a 1-entry right-hand side for 2 rows, and ask for -1 rows.
  const gx_CorrespondenceData d = unit_face_and_marker();  // 3 free + 2 faces: 5 columns
  struct Bad {
    gx_Triplets trips;
    int b_rows, rows;
    std::string line;
  };
  const Bad bad[] = {
      {{{0, 5, 1.0}},
       2,
       2,
       "solve_least_squares: the entry (0, 5) lies outside the 2 by 5 system\n"},
      {{{2, 0, 1.0}},
       2,
       2,
       "solve_least_squares: the entry (2, 0) lies outside the 2 by 5 system\n"},
      {{{0, -1, 1.0}},
       2,
       2,
       "solve_least_squares: the entry (0, -1) lies outside the 2 by 5 system\n"},
      {{{0, 0, 1.0}},
       1,
       2,
       "solve_least_squares: right-hand side 0 has 1 entries for the 2 rows\n"},
      {{}, 0, -1, "solve_least_squares: no -1 by 5 system\n"},
  };
  for (const Bad& c : bad) {
    gx_Vectors3 b;
    for (auto& v : b) v = Eigen::VectorXd::Ones(c.b_rows);
    gx_Vectors3 X;
    // Preset to 42 so the check shows that a refused system leaves X untouched.
    X[0] = Eigen::VectorXd::Constant(1, 42.0);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(d.solve_least_squares(c.trips, b, c.rows, X));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    EXPECT_EQ(X[0], Eigen::VectorXd::Constant(1, 42.0));
  }
}

TEST(StageIndices, NormalsAndSolutionsOutsideTheirMatricesChangeNothing) {
  const Eigen::MatrixXd N = Eigen::MatrixXd::Constant(2, 3, 1.0);
  // N has two rows, so 2 and INT_MAX fall outside it just as -1 does.
  for (const auto& ij : {std::pair<int, int>{-1, 0}, {2, 0}, {0, -1}, {0, 2}, {INT_MAX, 0}}) {
    EXPECT_FALSE(normals_agree(N, N, ij.first, ij.second, 1e-4));
  }
  // A two-column normal matrix does not fit, so even the in-range rows 0 and 0 are expected to
  // disagree.
  EXPECT_FALSE(normals_agree(N.leftCols(2), N, 0, 0, 1e-4));
  EXPECT_TRUE(normals_agree(N, N, 1, 1, 1e-4));

  gx_CorrespondenceData d = unit_face_and_marker();
  const Eigen::MatrixXd before = d.src_mesh.V;
  gx_Vectors3 X;
  for (auto& x : X) x = Eigen::VectorXd::Zero(5);
  gx_VertexTypeTable short_table = d.vertex_types;
  // A table that indexes only vertices 0 and 1 is expected to leave every vertex where it was.
  short_table.index.resize(2);
  apply_deformation(d.src_mesh, d.tgt_mesh, d.corres_cons, short_table, X);
  EXPECT_EQ(d.src_mesh.V, before);
}

// With a NaN and an infinite coordinate, matching in both directions must still name only faces 0
// to 79 of the two 80-face spheres.
TEST(StageIndices, TrianglePairsOfMeshesWithCoordinatesThatAreNotFinite) {
  gx_MeshData src = geodesic_sphere(2);
  const gx_MeshData tgt = mapped(src, example_map(), 0.0);
  src.V(3, 0) = nan;
  src.V(9, 2) = inf;
  std::vector<gx_CorrespondenceData::gx_TrianglePair> pairs;
  match_triangles(src, tgt, pairs);
  match_triangles(tgt, src, pairs);
  for (const auto& p : pairs) {
    EXPECT_TRUE(p.src_face >= 0 && p.src_face < 80);
    EXPECT_TRUE(p.tgt_face >= 0 && p.tgt_face < 80);
  }
}

}  // namespace
