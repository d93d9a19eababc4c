// Damaged files: every reader, given a valid small file cut at every byte or
// with any one byte replaced, either reads a consistent mesh or fails with one
// line and empty outputs, and never reads outside the file.
#include "igl/readOBJ.h"
#include "igl/readOFF.h"
#include "igl/readPLY.h"
#include "mesh_file_test_util.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace mesh_file_test;

// triangles is the expected row count of F after quads are split; every sample has four vertices,
// which SamplesAreValid checks.
struct Sample {
  const char* name;
  Reader reader;
  const char* suffix;
  std::string bytes;
  Eigen::Index triangles;
};

// The header puts a material element before the vertices and interleaves the coordinates with
// other properties in the order red, z, x, s, y, with z a double and x, y floats, so a reader has
// to place properties by name and skip each one by its own width.
std::string binary_ply(bool big_endian)
{
  BinaryWriter out(big_endian);
  out.put(std::uint8_t{2}).put(1.5f).put(2.5f);  // material
  const float xyz[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  for (const auto& p : xyz) out.put(std::uint8_t{9}).put(static_cast<double>(p[2])).put(p[0]).put(std::int16_t{-3}).put(p[1]);
  // First face: triangle 1, 2, 3 followed by a uv list whose ushort count is 1; the second face is
  // a quad with an empty uv list, so the mesh has 1 + 2 = 3 triangles.
  out.put(std::uint8_t{3}).put(std::int32_t{1}).put(std::int32_t{2}).put(std::int32_t{3}).put(std::uint16_t{1}).put(0.5);
  out.put(std::uint8_t{4});
  for (std::int32_t i = 0; i < 4; ++i) out.put(i);
  out.put(std::uint16_t{0});
  return std::string("ply\nformat ") + (big_endian ? "binary_big_endian" : "binary_little_endian") +
         " 1.0\ncomment sample\nelement material 1\nproperty list uchar float values\n"
         "element vertex 4\nproperty uchar red\nproperty double z\nproperty float x\nproperty short s\n"
         "property float y\nelement face 2\nproperty list uchar int vertex_indices\n"
         "property list ushort double uv\nend_header\n" +
         out.data;
}

// The OBJ sample mixes texture indices, negative indices counted back from the last vertex (−4,
// −2, −1 are vertices 1, 3, 4), a trailing comment and a quad, giving 1 + 1 + 2 = 4 triangles; the
// OFF and ASCII PLY samples carry colours or an extra list per vertex and one triangle plus one
// quad, giving 3.
const Sample samples[] = {
  {"OBJ", igl::readOBJ, ".obj",
   "# sample\nv 0 0 0\nv 1 0 0 0.5 0.5 0.5\nv 1 1 0\nv 0 1 0\nvt 0 0\n"
   "f 1/1 2/1 3/1\nf -4//1 -2//1 -1//1 # c\nf 1 2 3 4\n", 4},
  {"OFF", igl::readOFF, ".off", "COFF\n# c\n4 2 0\n0 0 0 1 0 0 1\n1 0 0 0 1 0\n1 1 0 0 0 1\n0 1 0 9 9 9\n3 0 1 2 255 0 0\n4 0 1 2 3\n", 3},
  {"PLY ascii", igl::readPLY, ".ply",
   "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
   "property list uchar int extra\nelement face 2\nproperty list uchar int vertex_indices\nend_header\n"
   "0 0 0 0\n1 0 0 1 5\n1 1 0 0\n0 1 0 0\n3 1 2 3\n4 0 1 2 3\n", 3},
  {"PLY binary little endian", igl::readPLY, ".ply", binary_ply(false), 3},
  {"PLY binary big endian", igl::readPLY, ".ply", binary_ply(true), 3},
};

// True when the outcome is one of the two allowed ones.
::testing::AssertionResult consistent(const ReadResult& result)
{
  // Success needs silent standard error, three columns, at least one vertex, finite coordinates
  // and indices in [0, rows of V); an empty F is accepted.
  if (result.ok) {
    if (!result.error.empty()) return ::testing::AssertionFailure() << "success with output: " << result.error;
    if (result.V.cols() != 3 || result.F.cols() != 3 || result.V.rows() == 0) {
      return ::testing::AssertionFailure() << "bad shapes";
    }
    if (!result.V.allFinite()) return ::testing::AssertionFailure() << "non-finite vertex";
    if (result.F.size() > 0 && (result.F.minCoeff() < 0 || result.F.maxCoeff() >= result.V.rows())) {
      return ::testing::AssertionFailure() << "face index out of range";
    }
    return ::testing::AssertionSuccess();
  }
  if (result.V.size() != 0 || result.F.size() != 0) return ::testing::AssertionFailure() << "outputs not emptied";
  // The count test comes first, so back() is only reached when the string holds a newline and is
  // not empty; together they demand a single line that ends the output.
  if (std::count(result.error.begin(), result.error.end(), '\n') != 1 || result.error.back() != '\n') {
    return ::testing::AssertionFailure() << "not exactly one error line: " << result.error;
  }
  return ::testing::AssertionSuccess();
}

// The damage tests below only mean something if each undamaged sample reads with the expected
// counts.
TEST(MeshReadersRobustness, SamplesAreValid)
{
  for (const Sample& sample : samples) {
    SCOPED_TRACE(sample.name);
    const ReadResult result = read_capturing(sample.reader, write_file(sample.suffix, sample.bytes));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.V.rows(), 4);
    EXPECT_EQ(result.F.rows(), sample.triangles);
  }
}

TEST(MeshReadersRobustness, FileCutAtEveryByte)
{
  for (const Sample& sample : samples) {
    SCOPED_TRACE(sample.name);
    const std::string path = temp_path(sample.suffix);
    // Prefixes of length 0 up to size − 1, so the empty file is included and the whole file is
    // left to SamplesAreValid; one path is overwritten for each cut.
    for (std::size_t cut = 0; cut < sample.bytes.size(); ++cut) {
      write_file_at(path, sample.bytes.substr(0, cut));
      EXPECT_TRUE(consistent(read_capturing(sample.reader, path))) << "cut at " << cut;
    }
  }
}

TEST(MeshReadersRobustness, AnyOneByteReplaced)
{
  // Each of the 8 values is written at every offset, giving 8 × size reads per sample; they
  // include a NUL, bytes above 0x7f, a digit, a sign, a line break, a space and the comment sign.
  const char replacements[] = {'\0', '\xff', '\x80', '9', '-', '\n', ' ', '#'};
  for (const Sample& sample : samples) {
    SCOPED_TRACE(sample.name);
    const std::string path = temp_path(sample.suffix);
    for (std::size_t at = 0; at < sample.bytes.size(); ++at) {
      for (char replacement : replacements) {
        std::string bytes = sample.bytes;
        bytes[at] = replacement;
        write_file_at(path, bytes);
        // The replacement is reported as its unsigned value 0–255 rather than as a raw character.
        EXPECT_TRUE(consistent(read_capturing(sample.reader, path)))
          << "byte " << at << " set to " << static_cast<int>(static_cast<unsigned char>(replacement));
      }
    }
  }
}

}  // namespace
