/*
 * End-to-end tests of gx_CorrespondenceData::solve, set up as set_corres_cons, then set_mesh for
 * the source and then the target. solve prints its progress to stdout, moves src_mesh.V and
 * appends to tri_pairs. The known-answer meshes share vertices and faces, and the target is an
 * exact affine image of the source, so each source vertex v should end on target vertex v. The
 * tests cover accuracy, repeated solves, the printed lines and weight schedule, the failure
 * messages, zero-area source faces, and the BLAS thread scope.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "blas_threads.h"
#include "generated_meshes.h"
#include "gx_CorrespondenceData.h"
#include "solve_time_lines.h"

// OpenBLAS's own query, used to read the count the scope sets.
extern "C" int openblas_get_num_threads(void);

namespace {

using namespace generated_meshes;

// A sphere and its image under a rigid motion with a non-uniform scale (same
// vertices, same faces), markers v -> v on a few vertices.
struct KnownAnswer {
  gx_MeshData src, tgt;
  gx_PairList markers;
  // The markers are spread by index: for 642 vertices and 10 markers, v = 0, 64, 128, and so on.
  explicit KnownAnswer(int frequency, int n_markers) {
    src = geodesic_sphere(frequency);
    tgt = mapped(src, example_map(), 0.0);
    const int n = static_cast<int>(src.V.rows());
    for (int m = 0; m < n_markers; ++m) {
      const int v = (n * m) / n_markers;
      markers.emplace_back(v, v);
    }
  }
  void set_up(gx_CorrespondenceData& d) const {
    d.set_corres_cons(markers);
    d.set_mesh(src.V, src.F, true);
    d.set_mesh(tgt.V, tgt.F, false);
  }
};

// Captures the progress lines so that tests can compare them instead of printing them; the result
// goes out through solved.
std::string solve_quietly(gx_CorrespondenceData& d, bool& solved) {
  testing::internal::CaptureStdout();
  solved = d.solve();
  return testing::internal::GetCapturedStdout();
}

// Every vertex must end within 1e-6 of the target's bounding diagonal, markers exactly on their
// targets, with the faces unchanged.
TEST(Solve, EverySourceVertexEndsOnItsImage) {
  const KnownAnswer k(8, 10);
  gx_CorrespondenceData d;
  k.set_up(d);
  bool solved = false;
  solve_quietly(d, solved);
  ASSERT_TRUE(solved);
  const double diagonal = bounding_box_diagonal(k.tgt.V);
  const double worst = (d.src_mesh.V - k.tgt.V).rowwise().norm().maxCoeff();
  EXPECT_LT(worst, 1e-6 * diagonal);
  EXPECT_EQ(d.src_mesh.F, k.src.F);
  for (const auto& m : k.markers) EXPECT_EQ(d.src_mesh.V.row(m.first), k.tgt.V.row(m.second));
  // every target face finds its own face among its pairs
  ASSERT_FALSE(d.tri_pairs.empty());
  std::vector<bool> own(k.tgt.F.rows(), false);
  for (const auto& p : d.tri_pairs) {
    // Target face f is covered once some pair matches it with source face f.
    if (p.src_face == p.tgt_face) own[p.tgt_face] = true;
  }
  EXPECT_EQ(std::count(own.begin(), own.end(), false), 0);
}

// The second solve starts from the deformed positions. The first solve's pairs stay as a prefix,
// and more pairs are added after them.
TEST(Solve, ASecondSolveStartsFromTheDeformedSourceAndAppendsItsPairs) {
  const KnownAnswer k(3, 6);
  gx_CorrespondenceData d;
  k.set_up(d);
  bool solved = false;
  solve_quietly(d, solved);
  ASSERT_TRUE(solved);
  const auto first = d.tri_pairs;
  solve_quietly(d, solved);
  ASSERT_TRUE(solved);
  ASSERT_GE(d.tri_pairs.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(d.tri_pairs[i].src_face, first[i].src_face);
    EXPECT_EQ(d.tri_pairs[i].tgt_face, first[i].tgt_face);
  }
  EXPECT_GT(d.tri_pairs.size(), first.size());
}

TEST(Solve, ProgressOutputInTheOrderWritten) {
  const KnownAnswer k(2, 4);  // 42 vertices, 4 markers: 38 free
  gx_CorrespondenceData d;
  k.set_up(d);
  // The printed weights climb by 10 from 1, so with an end of 30 they stop at 21: three
  // closest-point passes.
  d.set_w_closest_end(30.0);
  bool solved = false;
  const std::string out = solve_quietly(d, solved);
  ASSERT_TRUE(solved);
  // Times vary from run to run, so they are masked before the exact comparison.
  const std::string masked =
      std::regex_replace(out, std::regex("solve time [-+.0-9e]+\n"), "solve time <t>\n");
  EXPECT_EQ(masked,
            "solve Phase1...\n"
            "solve time <t>\n"
            "apply deformationto mesh model...\n"
            "solve Phase2...\n"
            "do closest point iteration...current weight: 1.000000\n"
            "the number of closest points is 38\n"
            "solve time <t>\n"
            "apply deformationto mesh model...\n"
            "current weight: 11.000000\n"
            "the number of closest points is 38\n"
            "solve time <t>\n"
            "apply deformationto mesh model...\n"
            "current weight: 21.000000\n"
            "the number of closest points is 38\n"
            "solve time <t>\n"
            "apply deformationto mesh model...\n");
}

TEST(Solve, DefaultWeightsRunTenPasses) {
  const KnownAnswer k(2, 4);
  gx_CorrespondenceData d;
  k.set_up(d);
  bool solved = false;
  const std::string out = solve_quietly(d, solved);
  ASSERT_TRUE(solved);
  std::vector<std::string> weights;
  const std::regex line("current weight: ([0-9.]+)\n");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator();
       ++it) {
    weights.push_back((*it)[1]);
  }
  EXPECT_THAT(weights, ::testing::ElementsAre("1.000000", "11.000000", "21.000000", "31.000000",
                                              "41.000000", "51.000000", "61.000000", "71.000000",
                                              "81.000000", "91.000000"));
  // Phase 1 prints 3 lines, "solve Phase2" 1, and each pass 4 (weight, closest count, time,
  // apply). That is 3 + 1 + 40 lines, and 11 time lines: one for phase 1 and one per pass.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3 + 1 + 10 * 4);
  // one time line per system, each in the stream's default notation
  const std::vector<std::string> times = solve_time_numbers(out);
  EXPECT_EQ(times.size(), 11u);
  EXPECT_TRUE(in_default_notation(times)) << out;
}

// Failures stop the solve with one line, keep the positions from before the
// failed system and record no triangle pairs.
TEST(Solve, FailuresStopWithOneLineAndKeepThePositions) {
  struct Case {
    const char* name;
    std::function<void(gx_CorrespondenceData&)> set_up;
    std::string output;
  };
  const KnownAnswer k(2, 4);
  // Each case sets up a solver that phase 1 must refuse, along with the exact line it must print.
  const Case cases[] = {
      {"no markers",
       [&](gx_CorrespondenceData& d) {
         d.set_corres_cons({});
         d.set_mesh(k.src.V, k.src.F, true);
         d.set_mesh(k.tgt.V, k.tgt.F, false);
       },
       "solve Phase1...\nsolve failed in phase 1: there are no marker pairs, so nothing fixes "
       "the position of the source mesh\n"},
      {"free vertex in no face",
       [&](gx_CorrespondenceData& d) {
         Eigen::MatrixXd V = k.src.V;
         V.conservativeResize(V.rows() + 1, 3);
         // Vertex 42 is appended outside every face.
         V.bottomRows(1) << 0, 0, 2;
         d.set_corres_cons(k.markers);
         d.set_mesh(V, k.src.F, true);
         d.set_mesh(k.tgt.V, k.tgt.F, false);
       },
       "solve Phase1...\nsolve failed in phase 1: free source vertex 42 lies in no face, so "
       "nothing determines its position\n"},
      {"part without a marker",
       [&](gx_CorrespondenceData& d) {
         // A second copy of the sphere, shifted by 5 in x with its face indices offset by 42,
         // holds no marker. Its first vertex, 42, is the one named.
         Eigen::MatrixXd V(2 * k.src.V.rows(), 3);
         V << k.src.V, k.src.V.rowwise() + Eigen::RowVector3d(5, 0, 0);
         Eigen::MatrixXi F(2 * k.src.F.rows(), 3);
         F << k.src.F, k.src.F.array() + static_cast<int>(k.src.V.rows());
         d.set_corres_cons(k.markers);
         d.set_mesh(V, F, true);
         d.set_mesh(k.tgt.V, k.tgt.F, false);
       },
       "solve Phase1...\nsolve failed in phase 1: the part of the source mesh that holds vertex "
       "42 has no marker vertex, so nothing fixes its position\n"},
      {"marker onto a target vertex that is not there",
       [&](gx_CorrespondenceData& d) {
         k.set_up(d);
         // Changed after set_mesh has classified the vertices. Marker 1 is vertex 42·1/4 = 10.
         d.corres_cons[1].second = 1000;  // after classification
       },
       "solve Phase1...\nsolve failed in phase 1: marker vertex 10 is paired with target vertex "
       "1000, outside the 42 target vertices\n"},
  };
  for (const Case& c : cases) {
    gx_CorrespondenceData d;
    c.set_up(d);
    const Eigen::MatrixXd before = d.src_mesh.V;
    bool solved = true;
    const std::string out = solve_quietly(d, solved);
    EXPECT_FALSE(solved) << c.name;
    EXPECT_EQ(out, c.output) << c.name;
    // A failed solve leaves the positions as they were and records no pairs.
    EXPECT_EQ(d.src_mesh.V, before) << c.name;
    EXPECT_TRUE(d.tri_pairs.empty()) << c.name;
  }
}

TEST(Solve, ZeroAreaSourceFacesLeaveEverythingFinite) {
  const KnownAnswer k(6, 8);
  gx_MeshData src = k.src;
  // vertex 100 moves onto a neighbour: the two faces on that edge lose their
  // area; and one face is squashed onto a line through its first corner
  int neighbour = -1;
  // The first face holding vertex 100 gives the next corner after it as the neighbour.
  for (Eigen::Index f = 0; f < src.F.rows() && neighbour < 0; ++f) {
    for (int c = 0; c < 3; ++c) {
      if (src.F(f, c) == 100) neighbour = src.F(f, (c + 1) % 3);
    }
  }
  ASSERT_GE(neighbour, 0);
  src.V.row(100) = src.V.row(neighbour);
  const int a = src.F(300, 0), b = src.F(300, 1), c = src.F(300, 2);
  // Face 300's third corner moves to the midpoint of its first two, making the face collinear.
  src.V.row(c) = src.V.row(a) + 0.5 * (src.V.row(b) - src.V.row(a));
  gx_CorrespondenceData d;
  d.set_corres_cons(k.markers);
  d.set_mesh(src.V, src.F, true);
  d.set_mesh(k.tgt.V, k.tgt.F, false);
  bool solved = false;
  const std::string out = solve_quietly(d, solved);
  ASSERT_TRUE(solved) << out;
  EXPECT_TRUE(d.src_mesh.V.allFinite());
  // The two moved vertices have no image of their own any more, which
  // disturbs their neighbourhood; every vertex outside it still ends on its
  // image.
  std::set<int> disturbed;
  // Every corner of a face touching vertex 100 or c is counted as disturbed and allowed 0.1 of the
  // diagonal; all other vertices are allowed 1e-3.
  for (Eigen::Index f = 0; f < src.F.rows(); ++f) {
    const auto row = src.F.row(f);
    if ((row.array() == 100).any() || (row.array() == c).any()) {
      for (int i = 0; i < 3; ++i) disturbed.insert(row(i));
    }
  }
  const double diagonal = bounding_box_diagonal(k.tgt.V);
  for (Eigen::Index v = 0; v < src.V.rows(); ++v) {
    const double error = (d.src_mesh.V.row(v) - k.tgt.V.row(v)).norm();
    EXPECT_LT(error, (disturbed.count(static_cast<int>(v)) ? 0.1 : 1e-3) * diagonal) << v;
  }
}

// The scope sets the OpenBLAS thread count to 1 while it lives and restores the earlier count when
// it ends.
TEST(BlasThreads, TheScopeSetsAndRestoresTheCount) {
  const int before = openblas_get_num_threads();
  {
    gx_BlasThreadScope scope(1);
    EXPECT_EQ(openblas_get_num_threads(), 1);
  }
  EXPECT_EQ(openblas_get_num_threads(), before);
  // gx_blas_threads_for must give at least one thread.
  EXPECT_GE(gx_blas_threads_for(400000), 1);
}

}  // namespace
