/*
 * Checks igl::readOFF with tables of OFF texts and the vertex and triangle matrices they must
 * give, and tables of texts with the error location and reason they must cause. Each text is
 * written to its own file, read through read_capturing, and compared by expect_mesh or
 * expect_failure. The cases cover header keywords with colour, normal and texture prefixes, counts
 * on the header line, comments, polygon fanning and line-end mixes. They also cover errors in the
 * header, the counts, the vertices and the faces.
 */
#include "igl/readOFF.h"

#include "mesh_file_test_util.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace mesh_file_test;

// OFF face indices already start at 0, so a face "3 0 1 2" is expected as the F row {0, 1, 2}.
struct ValidCase {
  const char* name;
  std::string text;
  Eigen::MatrixXd V;
  Eigen::MatrixXi F;
};

// Expected vertices for the three- and four-vertex texts, in the order their vertex lines appear.
const Eigen::MatrixXd triangle = rows_d({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
const Eigen::MatrixXd square = rows_d({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
const Eigen::MatrixXi one_triangle = rows_i({{0, 1, 2}});
// A quad "4 0 1 2 3" is split from corner 0 into these two triangles; each further corner of a
// polygon adds one more triangle.
const Eigen::MatrixXi fanned_square = rows_i({{0, 1, 2}, {0, 2, 3}});

TEST(ReadOFF, ReadsValidForms)
{
  // The counts line decides how much is read, so anything after the announced faces is ignored and
  // the duplicated face in "text after the last face is ignored" is not added. A face line may
  // also carry a colour of 1, 3 or 4 numbers after its indices, which is dropped.
  const ValidCase cases[] = {
    {"plain", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", triangle, one_triangle},
    {"counts on the header line", "OFF 4 1 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3\n", square, fanned_square},
    {"two counts, no edge count", "OFF\n3 1\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", triangle, one_triangle},
    {"comments and blank lines anywhere",
     "# made by hand\nOFF # header\n\n# counts next\n3 1 0\n0 0 0 # first\n\n1 0 0\n# between\n0 1 0\n3 0 1 2 # face\n",
     triangle, one_triangle},
    {"COFF: vertex and face colours are ignored",
     "COFF\n3 1 0\n0 0 0 255 0 0 255\n1 0 0 0 255 0 255\n0 1 0 0 0 255 255\n3 0 1 2 0.5 0.5 0.5 1\n", triangle,
     one_triangle},
    {"NOFF: normals are ignored", "NOFF\n3 1 0\n0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n3 0 1 2\n", triangle,
     one_triangle},
    {"CNOFF", "CNOFF\n3 1 0\n0 0 0 0 0 1 1 0 0\n1 0 0 0 0 1 1 0 0\n0 1 0 0 0 1 1 0 0\n3 0 1 2\n", triangle,
     one_triangle},
    {"STOFF", "STOFF\n3 1 0\n0 0 0 0 0\n1 0 0 1 0\n0 1 0 0 1\n3 0 1 2\n", triangle, one_triangle},
    {"pentagon is fanned", "OFF\n5 1 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n-1 0.5 0\n5 0 1 2 3 4\n",
     rows_d({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 0.5, 0}}), rows_i({{0, 1, 2}, {0, 2, 3}, {0, 3, 4}})},
    {"CRLF and tabs", "OFF\r\n4\t2\t0\r\n0 0 0\r\n1 0 0\r\n1 1 0\r\n0 1 0\r\n3 0 1 2\r\n3\t0 2 3\r\n", square,
     fanned_square},
    {"no line end at the end", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2", triangle, one_triangle},
    {"vertices only", "OFF\n2 0 0\n0 0 0\n1 2 3\n", rows_d({{0, 0, 0}, {1, 2, 3}}), Eigen::MatrixXi(0, 3)},
    {"text after the last face is ignored", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n3 0 1 2\n", triangle,
     one_triangle},
    {"lone CR line ends", "OFF\r3 1 0\r0 0 0\r1 0 0\r0 1 0\r3 0 1 2\r", triangle, one_triangle},
    {"LF, CRLF and lone CR mixed", "OFF\r\n4 2\r\r0 0 0\n1 0 0\r1 1 0\r\n0 1 0\r3 0 1 2\n\r3 0 2 3", square,
     fanned_square},
    {"COFF with r g b colours",
     "COFF\n3 1 0\n0 0 0 1 0 0\n1 0 0 0 1 0\n0 1 0 0 0 1\n3 0 1 2\n", triangle, one_triangle},
    {"STCNOFF: 3 + 3 + 4 + 2 values per vertex",
     "STCNOFF\n3 1 0\n0 0 0 0 0 1 1 0 0 1 0 0\n1 0 0 0 0 1 1 0 0 1 1 0\n0 1 0 0 0 1 1 0 0 1 0 1\n3 0 1 2\n", triangle,
     one_triangle},
    {"face colours of 1, 3 and 4 numbers", "OFF\n4 3 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2 7\n3 0 2 3 255 0 0\n3 1 2 3 0.1 0.2 0.3 1\n",
     square, rows_i({{0, 1, 2}, {0, 2, 3}, {1, 2, 3}})},
  };
  // Each case gets a fresh file, and the case name labels any mismatch.
  for (const ValidCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write_file(".off", c.text);
    expect_mesh(read_capturing(igl::readOFF, path), c.V, c.F);
  }
}

struct FailureCase {
  const char* name;
  std::string text;
  // Text between the path and the reason: ":N: " for a 1-based line of the file, or ": " for
  // errors about the whole file.
  std::string where;
  std::string reason;
};

TEST(ReadOFF, ReportsEveryFailureWithFileAndLine)
{
  const std::string head = "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n";  // the face goes on line 6
  const FailureCase cases[] = {
    {"empty file", "", ": ", "empty file, expected an OFF header"},
    {"only comments", "# nothing here\n\n", ": ", "empty file, expected an OFF header"},
    {"another format", "ply\nformat ascii 1.0\n", ":1: ", "expected an OFF header, found 'ply'"},
    {"counts without header", "3 1 0\n0 0 0\n", ":1: ", "expected an OFF header, found '3'"},
    {"lower-case keyword", "off\n3 1 0\n", ":1: ", "expected an OFF header, found 'off'"},
    {"homogeneous variant", "4OFF\n3 1 0\n", ":1: ", "unsupported OFF variant '4OFF'"},
    {"n-dimensional variant", "nOFF\n3\n3 1 0\n", ":1: ", "unsupported OFF variant 'nOFF'"},
    {"binary OFF", "OFF BINARY\n", ":1: ", "binary OFF is not supported"},
    {"no counts", "OFF\n", ":1: ", "file ends before the vertex and face counts"},
    {"one count", "OFF\n3\n", ":2: ", "expected the vertex and face counts"},
    {"negative vertex count", "OFF\n-3 1 0\n", ":2: ", "invalid vertex count '-3'"},
    {"unreadable face count", "OFF\n3 x 0\n", ":2: ", "invalid face count 'x'"},
    {"vertex count beyond int", "OFF\n3000000000 0 0\n", ":2: ", "vertex count 3000000000 too large"},
    {"zero vertices", "OFF\n0 0 0\n", ": ", "no vertices in file"},
    {"fewer vertices than announced", "OFF\n3 1 0\n0 0 0\n1 0 0\n", ":4: ", "file ends after 2 of 3 vertices"},
    {"huge vertex count, tiny file", "OFF\n2000000000 1 0\n0 0 0\n", ":3: ",
     "file ends after 1 of 2000000000 vertices"},
    {"fewer faces than announced", "OFF\n3 2 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", ":6: ",
     "file ends after 1 of 2 faces"},
    {"vertex with two coordinates", "OFF\n3 1 0\n0 0 0\n1 0\n", ":4: ", "vertex has fewer than 3 coordinates"},
    {"unreadable coordinate", "OFF\n3 1 0\n0 0 0\n1 0 zero\n", ":4: ", "unreadable number 'zero'"},
    {"coordinate beyond double", "OFF\n3 1 0\n0 0 0\n1 0 -1e400\n", ":4: ", "coordinate '-1e400' out of range"},
    {"nan coordinate", "OFF\n3 1 0\n0 0 0\n1 0 nan\n", ":4: ", "non-finite coordinate 'nan'"},
    {"face index beyond the vertices", head + "3 0 1 3\n", ":6: ", "face index 3 out of range (3 vertices)"},
    {"negative face index", head + "3 0 -1 2\n", ":6: ", "face index -1 out of range (3 vertices)"},
    {"face index beyond long long", head + "3 0 1 99999999999999999999\n", ":6: ",
     "face index '99999999999999999999' out of range (3 vertices)"},
    {"unreadable face index", head + "3 0 1 b\n", ":6: ", "unreadable face index 'b'"},
    {"face with two corners", head + "2 0 1\n", ":6: ", "polygon with 2 corners (at least 3 needed)"},
    {"face with fewer indices than its count", head + "4 0 1 2\n", ":6: ",
     "face has 3 of 4 announced vertex indices"},
    {"face with a huge count", head + "2000000000 0 1 2\n", ":6: ", "face has 3 of 2000000000 announced"},
    {"negative corner count", head + "-3 0 1 2\n", ":6: ", "invalid face corner count '-3'"},
    {"unreadable corner count", head + "three 0 1 2\n", ":6: ", "invalid face corner count 'three'"},
    {"lone CR line ends count as lines", "OFF\r3 1 0\r\r0 0 0\r1 0\r", ":5: ", "vertex has fewer than 3 coordinates"},
    {"text after the counts", "OFF\n3 1 0 x\n", ":2: ", "unexpected 'x' after the counts"},
    {"unreadable edge count", "OFF\n3 1 x\n", ":2: ", "invalid edge count 'x'"},
    {"text after the coordinates", "OFF\n3 1 0\n0 0 0\n1 0 0 one\n", ":4: ",
     "unexpected 'one' after the vertex coordinates"},
    {"two vertices on one line", "OFF\n3 1 0\n0 0 0 1 0 0\n0 1 0\n", ":3: ",
     "vertex has 3 values after x y z (the header 'OFF' announces none)"},
    {"COFF vertex without its colour", "COFF\n3 1 0\n0 0 0 1 0 0\n1 0 0\n", ":4: ",
     "vertex has 0 values after x y z (the header 'COFF' announces 3 or 4)"},
    {"NOFF vertex with a short normal", "NOFF\n3 1 0\n0 0 0 0 1\n", ":3: ",
     "vertex has 2 values after x y z (the header 'NOFF' announces 3)"},
    {"text after the face", head + "3 0 1 2 red\n", ":6: ", "unexpected 'red' after the face's vertex indices"},
    {"a face with two colour values", head + "3 0 1 2 0.5 0.5\n", ":6: ",
     "face has 2 values after its vertex indices (expected a colour of 1, 3 or 4 numbers)"},
    {"a face with five values after its indices", head + "3 0 1 2 1 1 1 1 1\n", ":6: ",
     "face has 5 values after its vertex indices"},
  };
  // Each case gets its own file, so the path in each message is compared with the file just read.
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write_file(".off", c.text);
    expect_failure(read_capturing(igl::readOFF, path), path, c.where, c.reason);
  }
}

// The named file is never created, so opening fails; the message has ": " after the path because
// no line is involved.
TEST(ReadOFF, MissingFileIsReportedWithItsName)
{
  const std::string path = temp_path("_does_not_exist.off");
  expect_failure(read_capturing(igl::readOFF, path), path, ": ", "cannot open file (No such file or directory)");
}

}  // namespace
