// The whole solve on a real mesh pair: the cat reference pose onto the lion
// (55 marker pairs).

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "gx_CorrespondenceData.h"
#include "readOBJ.h"

namespace {

const std::string data_dir = std::string(CT_SHARED_DATA_DIR) + "/cat-lion/";

TEST(CatLion, DeformsTheCatOntoTheLion) {
  if (!std::ifstream(data_dir + "cat-reference.obj")) {
    GTEST_SKIP() << "no real mesh data in " << data_dir;
  }
  gx_MeshData cat, lion;
  gx_PairList pairs;
  ASSERT_TRUE(igl::readOBJ(data_dir + "cat-reference.obj", cat.V, cat.F));
  ASSERT_TRUE(igl::readOBJ(data_dir + "lion-reference.obj", lion.V, lion.F));
  ASSERT_TRUE(read_corres_cons((data_dir + "cat-lion.cons").c_str(), pairs));
  ASSERT_EQ(pairs.size(), 55u);

  gx_CorrespondenceData d;
  d.set_corres_cons(pairs);
  d.set_mesh(cat.V, cat.F, true);
  d.set_mesh(lion.V, lion.F, false);
  ASSERT_EQ(d.vertex_types.n_marker, 55);

  testing::internal::CaptureStdout();
  const bool solved = d.solve();
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(solved) << out;
  EXPECT_EQ(out.find("solve failed"), std::string::npos);

  ASSERT_EQ(d.src_mesh.V.rows(), cat.V.rows());
  EXPECT_TRUE(d.src_mesh.V.allFinite());
  EXPECT_EQ(d.src_mesh.F, cat.F);
  for (const auto& pair : d.corres_cons) {
    EXPECT_EQ(d.src_mesh.V.row(pair.first), lion.V.row(pair.second)) << pair.first;
  }
  // Mean distance of the deformed cat's vertices to the nearest lion vertex:
  // 0.0395 before the solve, 0.00328 after it as measured (the lion's
  // bounding-box diagonal is 1.094).
  double sum = 0.0;
  for (Eigen::Index v = 0; v < d.src_mesh.V.rows(); ++v) {
    sum += (lion.V.rowwise() - d.src_mesh.V.row(v)).rowwise().norm().minCoeff();
  }
  EXPECT_LT(sum / static_cast<double>(d.src_mesh.V.rows()), 0.005);
  // every lion face is paired with cat faces that face its way
  std::vector<char> paired(lion.F.rows(), 0);
  for (const auto& p : d.tri_pairs) paired[p.tgt_face] = 1;
  EXPECT_EQ(std::count(paired.begin(), paired.end(), 0), 0);
}

}  // namespace
