// The readers on the real meshes of the shared data folder, and the same
// meshes carried through every other format and back.
#include "igl/readOBJ.h"
#include "igl/readOFF.h"
#include "igl/readPLY.h"
#include "igl/writeOBJ.h"
#include "mesh_file_test_util.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using namespace mesh_file_test;

// Expected sizes after reading: vertices is the row count of V and triangles the row count of F
// once every polygon is split into triangles, so a quad counts twice; for cat-quads.obj, 170 + 2 ×
// 312 = 794.
struct RealMesh {
  const char* file;
  Eigen::Index vertices;
  Eigen::Index triangles;
};

const RealMesh real_meshes[] = {
  {"cat-lion/cat-reference.obj", 7207, 14410},
  {"cat-lion/lion-reference.obj", 5000, 9996},
  {"lowpoly/cat-quads.obj", 398, 794},  // 170 triangles and 312 quads
  {"lowpoly/dog.obj", 485, 960},
};

std::string shared_path(const char* file) { return std::string(CT_SHARED_DATA_DIR) + "/" + file; }

// Only the first listed file is probed, so a folder that holds it but lacks another mesh makes the
// tests fail rather than skip.
bool shared_data_present()
{
  return std::ifstream(shared_path(real_meshes[0].file)).good();
}

// Besides the counts, every coordinate must be finite and every face index must lie in [0,
// vertices).
void expect_valid_mesh(const ReadResult& result, const RealMesh& mesh)
{
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.V.rows(), mesh.vertices);
  EXPECT_EQ(result.F.rows(), mesh.triangles);
  EXPECT_TRUE(result.V.allFinite());
  EXPECT_GE(result.F.minCoeff(), 0);
  EXPECT_LT(result.F.maxCoeff(), mesh.vertices);
}

TEST(MeshFilesSharedData, ObjMeshesLoadWithTheirCounts)
{
  if (!shared_data_present()) GTEST_SKIP() << "shared data folder not found at " << CT_SHARED_DATA_DIR;
  for (const RealMesh& mesh : real_meshes) {
    SCOPED_TRACE(mesh.file);
    expect_valid_mesh(read_capturing(igl::readOBJ, shared_path(mesh.file)), mesh);
  }
}

TEST(MeshFilesSharedData, QuadsAreFannedWithVertexNumberingUnchanged)
{
  if (!shared_data_present()) GTEST_SKIP() << "shared data folder not found at " << CT_SHARED_DATA_DIR;
  const ReadResult result = read_capturing(igl::readOBJ, shared_path("lowpoly/cat-quads.obj"));
  ASSERT_TRUE(result.ok) << result.error;
  // The first vertex line and a quad of the file, checked against the text.
  std::ifstream in(shared_path("lowpoly/cat-quads.obj"));
  std::string line;
  double first[3] = {0, 0, 0};
  bool have_vertex = false;
  int quad[4] = {0, 0, 0, 0};
  Eigen::Index triangles_before_quad = 0;
  bool have_quad = false;
  // Stops at the first face line with exactly four corners; each earlier face line with n corners
  // adds n − 2 triangles, which gives the row of F where that quad's triangles start, e.g. three
  // triangle lines before it put the quad at rows 3 and 4.
  while (std::getline(in, line) && !have_quad) {
    if (line.rfind("v ", 0) == 0 && !have_vertex) {
      have_vertex = std::sscanf(line.c_str(), "v %lf %lf %lf", &first[0], &first[1], &first[2]) == 3;
    } else if (line.rfind("f ", 0) == 0) {
      int corners = 0;
      std::size_t at = 1;
      // Each space after the leading 'f' starts a corner; std::stoi reads only the leading vertex
      // number of a token like 12/3/7, and 1 is subtracted for zero-based indices. Counting stops
      // at five, so a longer face is never taken as a quad.
      while ((at = line.find(' ', at)) != std::string::npos && corners < 5) {
        if (corners < 4) quad[corners] = std::stoi(line.substr(at + 1)) - 1;
        ++corners;
        ++at;
      }
      if (corners == 4) {
        have_quad = true;
      } else {
        triangles_before_quad += corners - 2;
      }
    }
  }
  ASSERT_TRUE(have_vertex && have_quad);
  // Exact comparison: the reader must turn the decimal text into the same double that sscanf
  // gives.
  EXPECT_EQ(result.V.row(0), Eigen::RowVector3d(first[0], first[1], first[2]));
  // The quad (q0, q1, q2, q3) is expected as the fan (q0, q1, q2), (q0, q2, q3) in consecutive
  // rows.
  EXPECT_EQ(result.F.row(triangles_before_quad), Eigen::RowVector3i(quad[0], quad[1], quad[2]));
  EXPECT_EQ(result.F.row(triangles_before_quad + 1), Eigen::RowVector3i(quad[0], quad[2], quad[3]));
}

TEST(MeshFilesSharedData, EveryFormatGivesTheSameMesh)
{
  if (!shared_data_present()) GTEST_SKIP() << "shared data folder not found at " << CT_SHARED_DATA_DIR;
  for (const RealMesh& mesh : real_meshes) {
    SCOPED_TRACE(mesh.file);
    const ReadResult original = read_capturing(igl::readOBJ, shared_path(mesh.file));
    ASSERT_TRUE(original.ok) << original.error;

    // expect_mesh compares with ==, so each copy must carry the coordinates bit for bit: off_text
    // and the ASCII PLY use 17 significant digits, binary PLY stores the raw doubles, and writeOBJ
    // has to keep them as exactly for the first copy to pass.
    const std::string obj = temp_path(".obj");
    ASSERT_TRUE(igl::writeOBJ(obj, original.V, original.F));
    const struct {
      const char* name;
      Reader reader;
      std::string path;
    } copies[] = {
      {"OBJ written by writeOBJ", igl::readOBJ, obj},
      {"OFF", igl::readOFF, write_file(".off", off_text(original.V, original.F))},
      {"PLY ascii", igl::readPLY, write_file(".ply", ply_bytes(original.V, original.F, "ascii"))},
      {"PLY binary little endian", igl::readPLY,
       write_file(".ply", ply_bytes(original.V, original.F, "binary_little_endian"))},
      {"PLY binary big endian", igl::readPLY,
       write_file(".ply", ply_bytes(original.V, original.F, "binary_big_endian"))},
    };
    for (const auto& copy : copies) {
      SCOPED_TRACE(copy.name);
      expect_mesh(read_capturing(copy.reader, copy.path), original.V, original.F);
    }
  }
}

}  // namespace
