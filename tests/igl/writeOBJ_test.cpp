/*
 * Checks igl::writeOBJ by writing meshes to temporary files, then comparing the exact bytes, the
 * captured stderr text, and a round trip through igl::readOBJ. The mesh_file_test helpers build
 * the matrices, pick the paths and read the files back. Stderr is captured around each write, so
 * warnings and refusals are checked word for word. The cases cover the line layout, bit-exact
 * doubles, an empty mesh, non-finite coordinates, malformed matrices that must leave no file
 * behind, and open and write failures.
 */
#include "igl/writeOBJ.h"

#include "igl/readOBJ.h"
#include "mesh_file_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

using namespace mesh_file_test;

// Compares the stored bits rather than using ==, so -0.0 and 0.0 count as different and a lost
// sign of zero fails the round trip.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(WriteOBJ, WritesVertexLinesThenFaceLinesOneBased)
{
  const std::string path = temp_path(".obj");
  const Eigen::MatrixXd V = rows_d({{0, 0.5, 1}, {-2, 0.1, 1e-300}, {3, 4, 5}});
  const Eigen::MatrixXi F = rows_i({{0, 1, 2}, {2, 1, 0}});
  testing::internal::CaptureStderr();
  ASSERT_TRUE(igl::writeOBJ(path, V, F));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Indices in F are 0-based and are written 1-based, so the row {0, 1, 2} becomes "f 1 2 3". The
  // 1e-300 is expected in its shortest exponent form, not as a long fixed-point number.
  EXPECT_EQ(read_bytes(path), "v 0 0.5 1\nv -2 0.1 1e-300\nv 3 4 5\nf 1 2 3\nf 3 2 1\n");
}

TEST(WriteOBJ, RoundTripGivesTheSameDoubles)
{
  // Hand-picked values where too few digits would round wrongly, then values
  // with random bits over the whole range of finite doubles.
  std::vector<double> values = {0.1,
                                1.0 / 3.0,
                                2.0 / 3.0,
                                -0.0,
                                0.0,
                                1e-300,
                                5e-324,  // smallest subnormal
                                2.2250738585072014e-308,
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::lowest(),
                                123456789.123456789,
                                9007199254740993.0,
                                -1.5e17,
                                0.30000000000000004};
  // A fixed seed gives the same random doubles on every run, so a failing value can be reproduced.
  std::mt19937_64 random(12345);
  // Collects 6000 values, which makes 2000 vertex rows. Bit patterns that decode to NaN or
  // infinity are dropped, so only finite doubles are tested here.
  while (values.size() < 3 * 2000) {
    const std::uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isfinite(value)) values.push_back(value);
  }
  Eigen::MatrixXd V(static_cast<Eigen::Index>(values.size() / 3), 3);
  // Fills the rows in order; for example, value index 4 lands in row 1, column 1.
  for (Eigen::Index i = 0; i < V.size(); ++i) V(i / 3, i % 3) = values[static_cast<std::size_t>(i)];
  // Each face uses vertices f, f+2 and f+1, so its largest index is V.rows()-1 and every face
  // stays valid. With 2000 rows this gives 1998 faces.
  Eigen::MatrixXi F(V.rows() - 2, 3);
  for (Eigen::Index f = 0; f < F.rows(); ++f) F.row(f) << static_cast<int>(f), static_cast<int>(f + 2), static_cast<int>(f + 1);

  const std::string path = temp_path(".obj");
  ASSERT_TRUE(igl::writeOBJ(path, V, F));
  const ReadResult back = read_capturing(igl::readOBJ, path);
  ASSERT_TRUE(back.ok) << back.error;
  ASSERT_EQ(back.V.rows(), V.rows());
  EXPECT_TRUE(back.F == F);
  for (Eigen::Index i = 0; i < V.rows(); ++i) {
    for (Eigen::Index k = 0; k < 3; ++k) {
      // ASSERT stops at the first mismatch, so one wrongly rounded digit count does not flood the
      // output with thousands of failures.
      ASSERT_TRUE(same_bits(back.V(i, k), V(i, k)))
        << "vertex " << i << " coordinate " << k << ": wrote " << V(i, k) << ", read " << back.V(i, k);
    }
  }
}

TEST(WriteOBJ, EmptyMeshGivesAnEmptyFile)
{
  const std::string path = temp_path(".obj");
  ASSERT_TRUE(igl::writeOBJ(path, Eigen::MatrixXd(), Eigen::MatrixXi()));
  EXPECT_EQ(read_bytes(path), "");
}

TEST(WriteOBJ, NonFiniteCoordinatesAreWrittenWithOneWarning)
{
  const std::string path = temp_path(".obj");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Eigen::MatrixXd V = rows_d({{0, 0, 0}, {nan, 0, 0}, {0, -inf, inf}});
  testing::internal::CaptureStderr();
  ASSERT_TRUE(igl::writeOBJ(path, V, rows_i({{0, 1, 2}})));
  const std::string error = testing::internal::GetCapturedStderr();
  // The warning counts vertices, not coordinates. Rows 1 and 2 hold three non-finite values
  // between them, yet the message says 2.
  EXPECT_EQ(error, path + ": warning: 2 vertices have non-finite coordinates (written as nan or inf)\n");
  EXPECT_EQ(read_bytes(path), "v 0 0 0\nv nan 0 0\nv 0 -inf inf\nf 1 2 3\n");
}

struct Refusal {
  const char* name;
  Eigen::MatrixXd V;
  Eigen::MatrixXi F;
  std::string reason;
};

TEST(WriteOBJ, RefusesMeshesNoReaderWouldAcceptAndCreatesNoFile)
{
  const Eigen::MatrixXd triangle = rows_d({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  const Refusal cases[] = {
    {"face index beyond the vertices", triangle, rows_i({{0, 1, 2}, {0, 2, 3}}),
     "not written: face 1 has vertex index 3 out of range (3 vertices)"},
    {"negative face index", triangle, rows_i({{0, -1, 2}}),
     "not written: face 0 has vertex index -1 out of range (3 vertices)"},
    {"two-column vertices", Eigen::MatrixXd::Zero(3, 2), rows_i({{0, 1, 2}}),
     "not written: vertex matrix has 2 columns, 3 needed"},
    {"four-column faces", triangle, Eigen::MatrixXi::Zero(1, 4), "not written: face matrix has 4 columns, 3 needed"},
  };
  // Each case must return false and print exactly one line prefixed with the path. The fopen probe
  // then checks that no file exists, so the mesh must be rejected before the file is opened.
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = temp_path(".obj");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(igl::writeOBJ(path, c.V, c.F));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), path + ": " + c.reason + "\n");
    std::FILE* created = std::fopen(path.c_str(), "rb");
    EXPECT_EQ(created, nullptr) << "file was created";
    if (created) std::fclose(created);
  }
}

TEST(WriteOBJ, UnwritablePathIsReported)
{
  // The parent folder does not exist, so the open fails. The reason is expected in parentheses as
  // the system error text.
  const std::string path = temp_path("_no_such_dir/out.obj");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(igl::writeOBJ(path, rows_d({{0, 0, 0}}), Eigen::MatrixXi(0, 3)));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            path + ": cannot open file for writing (No such file or directory)\n");
}

TEST(WriteOBJ, WriteErrorIsReported)
{
  // /dev/full opens normally, but every write to it fails with "No space left on device". This
  // exercises the write-failure path. The probe skips the test where the device is missing.
  std::FILE* probe = std::fopen("/dev/full", "wb");
  if (!probe) GTEST_SKIP() << "/dev/full is not available";
  std::fclose(probe);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(igl::writeOBJ("/dev/full", rows_d({{0, 0, 0}}), Eigen::MatrixXi(0, 3)));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "/dev/full: write failed (No space left on device)\n");
}

}  // namespace
