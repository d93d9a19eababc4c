#include "igl/readOBJ.h"

#include "mesh_file_test_util.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace mesh_file_test;

struct ValidCase {
  const char* name;
  std::string text;
  Eigen::MatrixXd V;
  Eigen::MatrixXi F;
};

const Eigen::MatrixXd unit_square =
  rows_d({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});

TEST(ReadOBJ, ReadsValidForms)
{
  const ValidCase cases[] = {
    {"plain triangle", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", rows_d({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
     rows_i({{0, 1, 2}})},
    {"corner forms i, i/t, i//n, i/t/n",
     "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvn 0 0 1\n"
     "f 1 2/1 3//1\nf 1/1/1 3/2/1 4\n",
     unit_square, rows_i({{0, 1, 2}, {0, 2, 3}})},
    {"other records and comments are ignored",
     "# header comment\nmtllib a.mtl\no thing\ng group\ns off\nusemtl red\n"
     "v 0 0 0 # after data\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvp 0.5\nl 1 2\n\n   \n"
     "f 1 2 3 # a comment\nf 1 3 4#glued comment\n",
     unit_square, rows_i({{0, 1, 2}, {0, 2, 3}})},
    {"extra vertex columns (w, colours) are ignored",
     "v 0 0 0 1\nv 1 0 0 0.5 0.5 0.5\nv 0 1 0 1 0 0\nf 1 2 3\n", rows_d({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
     rows_i({{0, 1, 2}})},
    {"relative indices count back from the last vertex read",
     "v 0 0 0\nv 1 0 0\nv 1 1 0\nf -3 -2 -1\nv 0 1 0\nf -4/1 -2//1 -1/2/3\n", unit_square,
     rows_i({{0, 1, 2}, {0, 2, 3}})},
    {"polygons are fanned from their first corner",
     "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv -1 0.5 0\nf 1 2 3 4 5\n",
     rows_d({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 0.5, 0}}), rows_i({{0, 1, 2}, {0, 2, 3}, {0, 3, 4}})},
    {"CRLF line ends and tabs", "v\t0 0 0\r\nv 1 0 0\r\nv 1 1 0\r\nv 0 1 0\r\nf 1 2 3 4\r\n", unit_square,
     rows_i({{0, 1, 2}, {0, 2, 3}})},
    {"no line end after the last line", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3", rows_d({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
     rows_i({{0, 1, 2}})},
    {"faces may name vertices that come later", "f 1 2 3\nv 0 0 0\nv 1 0 0\nv 0 1 0\n",
     rows_d({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), rows_i({{0, 1, 2}})},
    {"number forms", "v +1.5 -0 .25\nv 1e-3 2E2 -3.\nv 0.1 -1e+2 7\nf 1 2 3\n",
     rows_d({{1.5, -0.0, 0.25}, {1e-3, 200, -3}, {0.1, -100, 7}}), rows_i({{0, 1, 2}})},
    {"vertices only: a point set without faces", "v 0 0 0\nv 1 2 3\n", rows_d({{0, 0, 0}, {1, 2, 3}}),
     Eigen::MatrixXi(0, 3)},
  };
  for (const ValidCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write_file(".obj", c.text);
    expect_mesh(read_capturing(igl::readOBJ, path), c.V, c.F);
  }
}

struct FailureCase {
  const char* name;
  std::string text;
  std::string where;  // after the path: ":line: " or ": "
  std::string reason;
};

TEST(ReadOBJ, ReportsEveryFailureWithFileAndLine)
{
  const std::string three = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  const FailureCase cases[] = {
    {"empty file", "", ": ", "no vertices in file"},
    {"comments only", "# nothing\nvt 0 0\n", ": ", "no vertices in file"},
    {"vertex with two coordinates", "v 0 0 0\nv 1 2\n", ":2: ", "vertex has fewer than 3 coordinates"},
    {"comment cuts a vertex short", "v 1 2 # 3\n", ":1: ", "vertex has fewer than 3 coordinates"},
    {"unreadable coordinate", "v 0 0 0\n\nv 1 x 3\n", ":3: ", "unreadable number 'x'"},
    {"coordinate with trailing garbage", "v 1 2 3.5abc\n", ":1: ", "unreadable number '3.5abc'"},
    {"comma as decimal separator", "v 1,5 2 3\n", ":1: ", "unreadable number '1,5'"},
    {"coordinate beyond double", "v 1 2 1e999\n", ":1: ", "coordinate '1e999' out of range"},
    {"nan coordinate", "v nan 0 0\n", ":1: ", "non-finite coordinate 'nan'"},
    {"infinite coordinate", "v 0 -inf 0\n", ":1: ", "non-finite coordinate '-inf'"},
    {"face index beyond the vertices", three + "f 1 2 9\n", ":4: ", "face index 9 out of range (3 vertices)"},
    {"forward index beyond the final count", "v 0 0 0\nf 1 2 5\nv 1 0 0\nv 0 1 0\nv 1 1 0\n", ":2: ",
     "face index 5 out of range (4 vertices)"},
    {"face index 0", three + "f 0 1 2\n", ":4: ", "face index 0 is invalid"},
    {"relative index before the first vertex", three + "f -4 1 2\n", ":4: ",
     "face index -4 out of range (3 vertices so far)"},
    {"face index beyond long long", three + "f 1 2 99999999999999999999\n", ":4: ",
     "face index '99999999999999999999' out of range"},
    {"face index beyond int", three + "f 1 2 3000000000\n", ":4: ", "face index 3000000000 out of range (3 vertices)"},
    {"unreadable face index", three + "f 1 2 a\n", ":4: ", "unreadable face index 'a'"},
    {"face index with trailing garbage", three + "f 1 2 3x\n", ":4: ", "unreadable face index '3x'"},
    {"face with two corners", three + "f 1 2\n", ":4: ", "polygon with 2 corners (at least 3 needed)"},
    {"face without corners", three + "f\n", ":4: ", "polygon with 0 corners"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write_file(".obj", c.text);
    expect_failure(read_capturing(igl::readOBJ, path), path, c.where, c.reason);
  }
}

TEST(ReadOBJ, MissingFileIsReportedWithItsName)
{
  const std::string path = temp_path("_does_not_exist.obj");
  expect_failure(read_capturing(igl::readOBJ, path), path, ": ", "cannot open file (No such file or directory)");
}

TEST(ReadOBJ, DirectoryIsReportedAsUnreadable)
{
  const std::string path = testing::TempDir();
  const ReadResult result = read_capturing(igl::readOBJ, path);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.V.size(), 0);
  EXPECT_EQ(result.F.size(), 0);
  EXPECT_NE(result.error.find("cannot read file"), std::string::npos) << result.error;
}

}  // namespace
