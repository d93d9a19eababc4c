/*
 * Checks igl::readOBJ against two tables of cases plus two single-file cases. Each valid case is
 * an OBJ text with the vertex rows and zero-based triangle rows it must yield. Each failure case
 * is a text with the location and reason its error must carry. Every case text is given to
 * write_file, the returned path is read through read_capturing with igl::readOBJ, and expect_mesh
 * or expect_failure compares the result while SCOPED_TRACE names the case. The cases cover corner
 * forms, relative and forward indices, polygon fanning, line-end mixes, number syntax and
 * per-record errors.
 */
#include "igl/readOBJ.h"

#include "mesh_file_test_util.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace mesh_file_test;

// One accepted input: a label for SCOPED_TRACE, the file text, and the expected V and F. F holds
// zero-based indices, so the file's "f 1 2 3" is expected as {0, 1, 2}.
struct ValidCase {
  const char* name;
  std::string text;
  Eigen::MatrixXd V;
  Eigen::MatrixXi F;
};

// Expected vertices shared by the four-vertex cases; row k is the vertex that faces in the file
// name as k + 1.
const Eigen::MatrixXd unit_square =
  rows_d({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});

TEST(ReadOBJ, ReadsValidForms)
{
  // A polygon becomes n - 2 triangles that share its first corner, so "f 1 2 3 4 5" gives {0,1,2},
  // {0,2,3}, {0,3,4}. Relative indices count back from the vertices read so far: after three v
  // records "f -3 -2 -1" is 1 2 3, and after the fourth "-4 -2 -1" is 1 3 4.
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
    {"lone CR line ends", "v 0 0 0\rv 1 0 0\rv 0 1 0\rf 1 2 3\r", rows_d({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
     rows_i({{0, 1, 2}})},
    {"LF, CRLF and lone CR mixed, blank lines between",
     "v 0 0 0\r\rv 1 0 0\r\n\r\nv 1 1 0\n\rv 0 1 0\rf 1 2 3\r\nf 1 3 4", unit_square,
     rows_i({{0, 1, 2}, {0, 2, 3}})},
    {"w, r g b and a comment after x y z",
     "v 0 0 0 1.0 # w\nv 1 0 0 0.5 0.25 1\nv 0 1 0 -2e0 0 +1\nf 1 2 3\n",
     rows_d({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), rows_i({{0, 1, 2}})},
    {"texture and normal parts that are integers, relative or empty",
     "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1//3 2/2/3 3/-1 4/-2/-1\n", unit_square,
     rows_i({{0, 1, 2}, {0, 2, 3}})},
  };
  // All valid cases run in one loop, and the trace label makes a failed comparison name its row in
  // the table.
  for (const ValidCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write_file(".obj", c.text);
    expect_mesh(read_capturing(igl::readOBJ, path), c.V, c.F);
  }
}

// One rejected input; reason is the text expected after where, and both are checked against the
// path handed to expect_failure.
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
    {"lone CR line ends count as lines", "v 0 0 0\rv 1 0 0\r\rv 0 y 0\r", ":4: ", "unreadable number 'y'"},
    {"a record after the coordinates", "v 0 0 0 v 1 0 0\n", ":1: ",
     "unexpected 'v' after the vertex coordinates"},
    {"a face after the coordinates", three + "v 1 1 0 f 1 2 3\n", ":4: ",
     "unexpected 'f' after the vertex coordinates"},
    {"text after w", "v 0 0 0 1 abc\n", ":1: ", "unexpected 'abc' after the vertex coordinates"},
    {"non-finite w", "v 0 0 0 nan\n", ":1: ", "unexpected 'nan' after the vertex coordinates"},
    {"two values after x y z", "v 0 0 0\nv 1 0 0 1 1\n", ":2: ",
     "vertex has 2 values after x y z (expected w, or r g b)"},
    {"four values after x y z", "v 0 0 0 1 0.5 0.5 0.5\n", ":1: ", "vertex has 4 values after x y z"},
    {"texture part not an integer", three + "f 1/abc 2 3\n", ":4: ",
     "unreadable texture or normal index in face corner '1/abc'"},
    {"texture and normal parts not integers", three + "f 1 2/x/y 3\n", ":4: ",
     "unreadable texture or normal index in face corner '2/x/y'"},
    {"normal part not an integer", three + "f 1 2 3//1.5\n", ":4: ",
     "unreadable texture or normal index in face corner '3//1.5'"},
    {"empty normal part", three + "f 1// 2 3\n", ":4: ", "unreadable texture or normal index in face corner '1//'"},
    {"slash without a texture part", three + "f 1/ 2 3\n", ":4: ",
     "unreadable texture or normal index in face corner '1/'"},
    {"four parts", three + "f 1/1/1/1 2 3\n", ":4: ", "unreadable texture or normal index in face corner '1/1/1/1'"},
  };
  // Each failure case gets its own file, so the path in each message is compared with the file
  // just read.
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write_file(".obj", c.text);
    expect_failure(read_capturing(igl::readOBJ, path), path, c.where, c.reason);
  }
}

// temp_path only yields a name here and nothing is written to it, so opening fails and the reason
// must carry the system's text for a missing file.
TEST(ReadOBJ, MissingFileIsReportedWithItsName)
{
  const std::string path = temp_path("_does_not_exist.obj");
  expect_failure(read_capturing(igl::readOBJ, path), path, ": ", "cannot open file (No such file or directory)");
}

// The temporary directory exists but cannot be read as a file. Only the "cannot read file" part of
// the message is required, and both V and F must come back empty.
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
