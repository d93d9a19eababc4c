// A solver object is its public data and nothing more: a copy solves on its
// own, and a phase leaves nothing allocated behind it.

#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "blas_threads.h"
#include "generated_meshes.h"
#include "gx_CorrespondenceData.h"

namespace {

/// The members of gx_CorrespondenceData, in their order.
struct PublicMembers {
  gx_MeshData src_mesh;
  gx_MeshData tgt_mesh;
  gx_PairList corres_cons;
  gx_PairList adj_faces;
  gx_VertexTypeTable vertex_types;
  double w_smooth;
  double w_identity;
  double w_closest_begin;
  double w_closest_step;
  double w_closest_end;
  std::vector<gx_CorrespondenceData::gx_TrianglePair> tri_pairs;
};

/// About 3000 unknowns, ten closest-point passes.
gx_CorrespondenceData sphere_setup() { return generated_meshes::sphere_onto_bumped_sphere(10); }

/// Bytes the process holds from malloc (small chunks and mapped ones).
std::size_t heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

TEST(SolverObject, HoldsNothingButItsPublicMembers) {
  EXPECT_EQ(sizeof(gx_CorrespondenceData), sizeof(PublicMembers));
}

TEST(SolverCopies, RunTheirPhasesAtTheSameTimeAsIfEachWereAlone) {
  gx_BlasThreadScope one_blas_thread(1);
  gx_CorrespondenceData original = sphere_setup();
  testing::internal::CaptureStdout();
  const bool phase1_solved = original.solve_phase1();
  // The same passes on a copy, with nothing else running.
  gx_CorrespondenceData alone = original;
  const bool alone_solved = alone.solve_phase2();

  gx_CorrespondenceData copy = original;
  std::atomic<int> waiting{2};
  bool solved[2] = {false, false};
  auto run = [&waiting](gx_CorrespondenceData& d, bool& ok) {
    --waiting;
    while (waiting.load() > 0) std::this_thread::yield();  // start together
    ok = d.solve_phase2();
  };
  std::thread first(run, std::ref(original), std::ref(solved[0]));
  std::thread second(run, std::ref(copy), std::ref(solved[1]));
  first.join();
  second.join();
  testing::internal::GetCapturedStdout();

  ASSERT_TRUE(phase1_solved && alone_solved);
  EXPECT_TRUE(solved[0]);
  EXPECT_TRUE(solved[1]);
  EXPECT_EQ(original.src_mesh.V, alone.src_mesh.V);
  EXPECT_EQ(copy.src_mesh.V, alone.src_mesh.V);
}

TEST(SolverPhases, CalledOnTheirOwnLeaveNothingAllocated) {
  gx_BlasThreadScope one_blas_thread(1);
  const struct {
    const char* name;
    bool (gx_CorrespondenceData::*phase)();
  } phases[] = {{"solve_phase1", &gx_CorrespondenceData::solve_phase1},
                {"solve_phase2", &gx_CorrespondenceData::solve_phase2}};
  for (const auto& p : phases) {
    gx_CorrespondenceData warm_up = sphere_setup();  // first-use buffers of the libraries
    gx_CorrespondenceData d = sphere_setup();
    warm_up.set_w_closest_end(2.0);  // one pass
    d.set_w_closest_end(2.0);
    testing::internal::CaptureStdout();
    const bool warmed_up = (warm_up.*p.phase)();
    const std::size_t before = heap_in_use();
    const bool solved = (d.*p.phase)();
    const std::size_t after = heap_in_use();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(warmed_up && solved) << p.name;
    // The normal equations of this mesh take more than a megabyte.
    EXPECT_LT(after, before + 64 * 1024) << p.name << " left " << (after - before) << " bytes";
  }
}

}  // namespace
