/*
 * Checks igl::readPLY on ascii text and on binary bodies in both byte orders. header and
 * simple_header build the header text. Binary bodies are built with BinaryWriter, whose chained
 * put calls append one value each in the writer's byte order, and put_as writes an integer as any
 * named PLY type so list count and index types can be combined. Each file is read through
 * read_capturing and compared by expect_mesh or expect_failure. The expected error location is a
 * line for header lines and ascii bodies, but only the element name and index for binary bodies.
 */
#include "igl/readPLY.h"

#include "mesh_file_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace mesh_file_test;

// Puts the declarations between the "ply" line, a format line with version 1.0 and end_header.
// Each declaration must end in its own line end, so header("ascii", "element vertex 0\n") has four
// lines.
std::string header(const std::string& format, const std::string& declarations)
{
  return "ply\nformat " + format + " 1.0\n" + declarations + "end_header\n";
}

// Three scalar float coordinates, so each vertex of a binary body is 12 bytes, as
// put_square_vertices writes them.
const std::string xyz_float = "property float x\nproperty float y\nproperty float z\n";
// Face lists with a uchar corner count followed by that many int indices, the layout with_faces
// writes.
const std::string triangle_faces = "property list uchar int vertex_indices\n";

// The usual layout: three float coordinates, faces as uchar/int lists.
std::string simple_header(const std::string& format, int vertices, int faces)
{
  // The vertex element comes before the face element, each with its count, so a body must give
  // every vertex before any face.
  return header(format, "element vertex " + std::to_string(vertices) + "\n" + xyz_float + "element face " +
                          std::to_string(faces) + "\n" + triangle_faces);
}

// Four corners of the unit square; the z column is all zero.
const Eigen::MatrixXd square = rows_d({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
// Expected F for the bodies "3 1 2 3" then "4 0 1 2 3": the triangle keeps its order and the quad
// is fanned from its first corner, in file order.
const Eigen::MatrixXi triangle_and_quad = rows_i({{1, 2, 3}, {0, 1, 2}, {0, 2, 3}});

// A case label, the whole file text, and the expected V and F.
struct TextCase {
  const char* name;
  std::string text;
  Eigen::MatrixXd V;
  Eigen::MatrixXi F;
};

TEST(ReadPLY, ReadsAsciiForms)
{
  // The reader must find x, y, z and the face list by name and skip the rest. In the second case
  // the row "255 0 0.5 0 2 0.1 0.2 0 -1" reads red 255, z 0, nx 0.5, x 0, a uv list of two, y 0
  // and flags -1, giving vertex (0, 0, 0). Ascii records may break across lines, and an element
  // with no properties must be accepted whatever its count.
  const TextCase cases[] = {
    {"plain, with comment and obj_info",
     "ply\nformat ascii 1.0\ncomment made by hand\nobj_info nothing\nelement vertex 4\n" + xyz_float +
       "element face 2\n" + triangle_faces + "end_header\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 1 2 3\n4 0 1 2 3\n",
     square, triangle_and_quad},
    {"any property order, other vertex properties, double",
     header("ascii",
            "element vertex 4\nproperty uchar red\nproperty double z\nproperty float nx\nproperty double x\n"
            "property list uchar float uv\nproperty double y\nproperty int flags\n"
            "element face 2\nproperty list uchar int vertex_indices\n") +
       "255 0 0.5 0 2 0.1 0.2 0 -1\n0 0 0.5 1 0 0 7\n1 0 0.5 1 2 0.5 0.5 1 0\n9 0 0.5 0 0 1 0\n"
       "3 1 2 3\n4 0 1 2 3\n",
     square, triangle_and_quad},
    {"vertex_index, other list types, extra elements and face properties",
     header("ascii",
            "element material 2\nproperty list uint double coeffs\nproperty float shine\n"
            "element vertex 4\n" + xyz_float +
            "element edge 1\nproperty int vertex1\nproperty int vertex2\n"
            "element face 2\nproperty int flags\nproperty list ushort uint vertex_index\n"
            "property list int float texcoord\nproperty list float char odd\n"
            "element trailer 1\nproperty list char short stuff\n") +
       "2 0.5 0.25 1\n0 1.5\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n0 1\n"
       "7 3 1 2 3 0 2.0 -1 -2\n8 4 0 1 2 3 6 0 0 1 0 1 1 0\n3 1 2 3\n",
     square, triangle_and_quad},
    {"records need not follow lines", header("ascii", "element vertex 4\n" + xyz_float + "element face 2\n" + triangle_faces) +
                                          "0 0 0 1 0\n0 1 1 0 0 1 0 3\n1 2 3 4 0 1\n2 3",
     square, triangle_and_quad},
    {"face element before the vertex element",
     header("ascii", "element face 2\n" + triangle_faces + "element vertex 4\n" + xyz_float) +
       "3 1 2 3\n4 0 1 2 3\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n",
     square, triangle_and_quad},
    {"CRLF header and body",
     "ply\r\nformat ascii 1.0\r\nelement vertex 4\r\nproperty float x\r\nproperty float y\r\nproperty float z\r\n"
     "element face 2\r\nproperty list uchar int vertex_indices\r\nend_header\r\n"
     "0 0 0\r\n1 0 0\r\n1 1 0\r\n0 1 0\r\n3 1 2 3\r\n4 0 1 2 3\r\n",
     square, triangle_and_quad},
    {"element without properties and a huge count",
     header("ascii", "element nothing 4000000000000000000\nelement vertex 2\n" + xyz_float) + "0 0 0\n1 2 3\n",
     rows_d({{0, 0, 0}, {1, 2, 3}}), Eigen::MatrixXi(0, 3)},
    {"point set without a face element", header("ascii", "element vertex 2\n" + xyz_float) + "0 0 0\n1 2 3\n",
     rows_d({{0, 0, 0}, {1, 2, 3}}), Eigen::MatrixXi(0, 3)},
    {"integer coordinates", header("ascii", "element vertex 3\nproperty int x\nproperty short y\nproperty uchar z\n") +
                              "1 -2 3\n4 5 6\n7 8 9\n",
     rows_d({{1, -2, 3}, {4, 5, 6}, {7, 8, 9}}), Eigen::MatrixXi(0, 3)},
    {"lone CR header and body",
     "ply\rformat ascii 1.0\relement vertex 4\rproperty float x\rproperty float y\rproperty float z\r"
     "element face 2\rproperty list uchar int vertex_indices\rend_header\r"
     "0 0 0\r1 0 0\r1 1 0\r0 1 0\r3 1 2 3\r4 0 1 2 3\r",
     square, triangle_and_quad},
  };
  // Each text gets its own file, and the case name labels any mismatch.
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write_file(".ply", c.text);
    expect_mesh(read_capturing(igl::readPLY, path), c.V, c.F);
  }
}

// One rejected file: its full contents, the location text expected after the path, and the reason.
struct FailureCase {
  const char* name;
  std::string bytes;
  std::string where;
  std::string reason;
};

// Runs expect_failure on each case in [begin, end), so a test passes std::begin and std::end of
// its array; every case is read from a new .ply file.
void expect_failures(const FailureCase* begin, const FailureCase* end)
{
  for (const FailureCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->name);
    const std::string path = write_file(".ply", c->bytes);
    expect_failure(read_capturing(igl::readPLY, path), path, c->where, c->reason);
  }
}

TEST(ReadPLY, ReportsHeaderFailures)
{
  const std::string faces = "element face 1\n" + triangle_faces;
  const FailureCase cases[] = {
    {"empty file", "", ": ", "empty file, expected a PLY header"},
    {"not PLY", "OFF\n3 1 0\n", ":1: ", "not a PLY file (the first line is not 'ply')"},
    {"unknown format", "ply\nformat binary_middle_endian 1.0\nend_header\n", ":2: ",
     "unknown PLY format 'binary_middle_endian'"},
    {"format without version", "ply\nformat ascii\nend_header\n", ":2: ", "format line has no version"},
    {"no format line", "ply\nelement vertex 0\nend_header\n", ":3: ", "no format line before end_header"},
    {"no end_header", "ply\nformat ascii 1.0\nelement vertex 1\n" + xyz_float, ": ",
     "header has no end_header line"},
    {"unknown keyword", "ply\nformat ascii 1.0\nelements vertex 1\nend_header\n", ":3: ",
     "unknown header keyword 'elements'"},
    {"property before any element", "ply\nformat ascii 1.0\nproperty float x\nend_header\n", ":3: ",
     "property before any element"},
    {"unknown property type", header("ascii", "element vertex 1\nproperty int64 x\n"), ":4: ",
     "unknown property type 'int64'"},
    {"unknown list count type", header("ascii", "element face 1\nproperty list byte int vertex_indices\n"), ":4: ",
     "unknown property type 'byte'"},
    {"property without name", header("ascii", "element vertex 1\nproperty float\n"), ":4: ",
     "property line has no name"},
    {"element without count", header("ascii", "element vertex\n"), ":3: ", "element line needs a name and a count"},
    {"negative element count", header("ascii", "element vertex -1\n"), ":3: ", "invalid element count '-1'"},
    {"no vertex element", header("ascii", faces), ": ", "no vertex element"},
    {"vertex without z", header("ascii", "element vertex 1\nproperty float x\nproperty float y\n"), ":3: ",
     "vertex element needs a scalar property 'z'"},
    {"vertex x as a list", header("ascii", "element vertex 1\nproperty list uchar float x\nproperty float y\nproperty float z\n"),
     ":3: ", "vertex element needs a scalar property 'x'"},
    {"second vertex element", header("ascii", "element vertex 1\n" + xyz_float + "element vertex 1\n" + xyz_float),
     ":7: ", "second vertex element"},
    {"face without vertex_indices", header("ascii", "element vertex 1\n" + xyz_float + "element face 1\nproperty list uchar int corners\n"),
     ":7: ", "face element has no vertex_indices list"},
    {"vertex_indices not a list", header("ascii", "element vertex 1\n" + xyz_float + "element face 1\nproperty int vertex_indices\n"),
     ":7: ", "face property 'vertex_indices' must be a list of integers"},
    {"vertex_indices of floats", header("ascii", "element vertex 1\n" + xyz_float + "element face 1\nproperty list uchar float vertex_indices\n"),
     ":7: ", "face property 'vertex_indices' must be a list of integers"},
    {"vertex count beyond int", header("binary_little_endian", "element vertex 3000000000\n" + xyz_float), ":3: ",
     "vertex count 3000000000 too large"},
    {"no vertices", header("ascii", "element vertex 0\n" + xyz_float), ": ", "no vertices in file"},
  };
  expect_failures(std::begin(cases), std::end(cases));
}

TEST(ReadPLY, ReportsAsciiBodyFailuresWithLine)
{
  // Header lines 1-9; vertices on lines 10-12, the face on line 13.
  const std::string head = simple_header("ascii", 3, 1);
  const std::string vertices = "0 0 0\n1 0 0\n0 1 0\n";
  const FailureCase cases[] = {
    {"fewer vertices than announced", head + "0 0 0\n1 0 0\n", ":11: ",
     "vertex 2: unexpected end of file (3 vertex elements announced)"},
    {"vertex cut short", head + "0 0 0\n1 0 0\n0 1\n", ":12: ", "vertex 2: unexpected end of file"},
    {"no faces", head + vertices, ":12: ", "face 0: unexpected end of file (1 face elements announced)"},
    {"face cut short", head + vertices + "3 0 1\n", ":13: ", "face 0: unexpected end of file"},
    {"unreadable coordinate", head + "0 0 0\n1 0 0\n0 one 0\n3 0 1 2\n", ":12: ", "vertex 2: unreadable number 'one'"},
    {"coordinate beyond double", head + "0 0 0\n1e999 0 0\n0 1 0\n3 0 1 2\n", ":11: ",
     "vertex 1: coordinate '1e999' out of range"},
    {"infinite coordinate", head + "0 0 0\n1 0 0\n0 inf 0\n3 0 1 2\n", ":12: ", "vertex 2: non-finite coordinate 'inf'"},
    {"face index beyond the vertices", head + vertices + "3 0 1 3\n", ":13: ",
     "face 0: vertex index 3 out of range (3 vertices)"},
    {"negative face index", head + vertices + "3 0 -1 2\n", ":13: ", "face 0: vertex index -1 out of range (3 vertices)"},
    {"face index beyond long long", head + vertices + "3 0 1 99999999999999999999\n", ":13: ",
     "face 0: vertex index '99999999999999999999' out of range"},
    {"unreadable face index", head + vertices + "3 0 1 two\n", ":13: ", "face 0: unreadable vertex index 'two'"},
    {"face with two corners", head + vertices + "2 0 1\n", ":13: ", "face 0: polygon with 2 corners (at least 3 needed)"},
    {"unreadable list length", head + vertices + "x 0 1 2\n", ":13: ", "face 0: unreadable list length 'x'"},
    {"negative list length", head + vertices + "-3 0 1 2\n", ":13: ", "face 0: negative list length -3"},
    {"huge list length", head + vertices + "4000000000 0 1 2\n", ":13: ", "face 0: unexpected end of file"},
    {"huge face count", simple_header("ascii", 3, 2000000000) + vertices + "3 0 1 2\n", ":13: ",
     "face 1: unexpected end of file (2000000000 face elements announced)"},
    {"lone CR line ends count as lines",
     "ply\rformat ascii 1.0\relement vertex 3\r" + xyz_float + "element face 1\r" + triangle_faces +
       "end_header\r0 0 0\r\r1 0 0\r0 1 0\r3 0 1 x\r",
     ":14: ", "face 0: unreadable vertex index 'x'"},
    {"skipped property not a number",
     header("ascii", "element vertex 3\n" + xyz_float + "property uchar red\n") + "0 0 0 1\n1 0 0 red\n0 1 0 1\n",
     ":10: ", "vertex 1: unreadable number 'red'"},
    {"skipped list item not a number",
     header("ascii", "element vertex 3\n" + xyz_float + "property list uchar float uv\n") +
       "0 0 0 2 0 0\n1 0 0 2 1 zero\n0 1 0 0\n",
     ":10: ", "vertex 1: unreadable number 'zero'"},
  };
  expect_failures(std::begin(cases), std::end(cases));
}

// ---------------------------------------------------------------- binary

// Writes `value` as the PLY type `type`.
void put_as(BinaryWriter& out, const std::string& type, long long value)
{
  // Each name and its sized alias write the same fixed-width type in the writer's byte order, and
  // the values passed in these tests fit every type. An unknown name writes nothing and adds a
  // non-fatal test failure.
  if (type == "char" || type == "int8") out.put(static_cast<std::int8_t>(value));
  else if (type == "uchar" || type == "uint8") out.put(static_cast<std::uint8_t>(value));
  else if (type == "short" || type == "int16") out.put(static_cast<std::int16_t>(value));
  else if (type == "ushort" || type == "uint16") out.put(static_cast<std::uint16_t>(value));
  else if (type == "int" || type == "int32") out.put(static_cast<std::int32_t>(value));
  else if (type == "uint" || type == "uint32") out.put(static_cast<std::uint32_t>(value));
  else if (type == "float" || type == "float32") out.put(static_cast<float>(value));
  else if (type == "double" || type == "float64") out.put(static_cast<double>(value));
  else ADD_FAILURE() << "unknown type " << type;
}

// Format-line names chosen by byte order; each loop builds its BinaryWriter with the same flag, so
// the header and body agree.
std::string format_name(bool big_endian) { return big_endian ? "binary_big_endian" : "binary_little_endian"; }

void put_square_vertices(BinaryWriter& out)
{
  // Writes 4 × 3 floats = 48 bytes in the layout xyz_float declares, with z written as 0.0f.
  for (int v = 0; v < 4; ++v) out.put(static_cast<float>(square(v, 0))).put(static_cast<float>(square(v, 1))).put(0.0f);
}

TEST(ReadPLY, ReadsBinaryListsOfEveryIntegerType)
{
  // The six integer types, each under its short and sized name, are used as both count type and
  // index type in both byte orders: 2 × 12 × 12 = 288 files.
  const char* types[] = {"char", "uchar", "short", "ushort", "int", "uint",
                         "int8", "uint8", "int16", "uint16", "int32", "uint32"};
  for (bool big_endian : {false, true}) {
    for (const char* count_type : types) {
      for (const char* index_type : types) {
        SCOPED_TRACE(format_name(big_endian) + " list " + count_type + " " + index_type);
        BinaryWriter out(big_endian);
        put_square_vertices(out);
        // Each row is a corner count followed by the indices. The inner loop writes face[0]
        // indices, so the trailing 0 of the triangle row is never written.
        const long long faces[2][5] = {{3, 1, 2, 3, 0}, {4, 0, 1, 2, 3}};
        for (const auto& face : faces) {
          put_as(out, count_type, face[0]);
          for (int k = 1; k <= face[0]; ++k) put_as(out, index_type, face[k]);
        }
        // The header declares the list with the same count and index types the body was written
        // in, and the body bytes follow end_header directly.
        const std::string path = write_file(
          ".ply", header(format_name(big_endian), "element vertex 4\n" + xyz_float + "element face 2\nproperty list " +
                                                   count_type + " " + index_type + " vertex_indices\n") +
                    out.data);
        expect_mesh(read_capturing(igl::readPLY, path), square, triangle_and_quad);
      }
    }
  }
}

// Coordinates in any order and type among other properties of every type,
// lists in the vertex element, and other elements before, between and after.
std::string mixed_binary_file(bool big_endian)
{
  // A binary body has no separators, so values are written in exactly the declared order and
  // types: one material, four vertices, one edge, two faces and one trailer. Only x, y, z and
  // vertex_indices carry the expected mesh; everything else must be skipped by size.
  BinaryWriter out(big_endian);
  // material: list uint double coeffs, float shine
  out.put(std::uint32_t{2}).put(0.5).put(0.25).put(1.5f);
  // vertex: uchar red, double z, short s, double x, list uchar float uv, double y, ushort u, int8 c, uint32 w
  for (int v = 0; v < 4; ++v) {
    // square(v, 2) and square(v, 0) are doubles, so they fill the double z and double x slots with
    // 8 bytes each.
    out.put(std::uint8_t{200}).put(square(v, 2)).put(std::int16_t{-5}).put(square(v, 0));
    out.put(std::uint8_t{2}).put(0.5f).put(0.75f);
    out.put(square(v, 1)).put(std::uint16_t{60000}).put(std::int8_t{-1}).put(std::uint32_t{7});
  }
  // edge: int vertex1, int vertex2, float length
  out.put(std::int32_t{0}).put(std::int32_t{1}).put(1.0f);
  // face: int flags, list ushort uint vertex_indices, list int float texcoord, list float char odd
  out.put(std::int32_t{9}).put(std::uint16_t{3}).put(std::uint32_t{1}).put(std::uint32_t{2}).put(std::uint32_t{3});
  // Face 0 continues with texcoord, an int count of 2 and two floats, then odd, whose count is a
  // float (2.0f) followed by two chars.
  out.put(std::int32_t{2}).put(0.0f).put(1.0f).put(2.0f).put(std::int8_t{1}).put(std::int8_t{2});
  // Face 1: flags 8 and a ushort count of 4, then the uint32 indices 0 to 3 from the loop.
  out.put(std::int32_t{8}).put(std::uint16_t{4});
  for (std::uint32_t i = 0; i < 4; ++i) out.put(i);
  // Face 1's texcoord list has an int count of 0 and its odd list a float count of 0, so neither
  // has items.
  out.put(std::int32_t{0}).put(0.0f);
  // trailer: list char double stuff
  out.put(std::int8_t{1}).put(3.0);
  // The property-less element with a count of 4000000000000000000 comes first and takes no bytes,
  // so the body begins with the material element.
  return header(format_name(big_endian),
                "comment mixed layout\nelement nothing 4000000000000000000\nelement material 1\nproperty list uint double coeffs\nproperty float shine\n"
                "element vertex 4\nproperty uchar red\nproperty double z\nproperty short s\nproperty double x\n"
                "property list uchar float uv\nproperty double y\nproperty ushort u\nproperty int8 c\n"
                "property uint32 w\n"
                "element edge 1\nproperty int vertex1\nproperty int vertex2\nproperty float length\n"
                "element face 2\nproperty int flags\nproperty list ushort uint vertex_indices\n"
                "property list int float texcoord\nproperty list float char odd\n"
                "element trailer 1\nproperty list char double stuff\n") +
         out.data;
}

TEST(ReadPLY, ReadsBinaryFilesWithOtherPropertiesAndElements)
{
  for (bool big_endian : {false, true}) {
    SCOPED_TRACE(format_name(big_endian));
    const std::string path = write_file(".ply", mixed_binary_file(big_endian));
    expect_mesh(read_capturing(igl::readPLY, path), square, triangle_and_quad);
  }
}

TEST(ReadPLY, ReadsBinaryDoubleCoordinatesExactly)
{
  // Covers extreme magnitudes, the smallest positive subnormal (5e-324), 3/7 and -0.0. Since -0.0
  // compares equal to 0.0, the signbit check below confirms the sign bit was read.
  const Eigen::MatrixXd V = rows_d({{0.1, -1e-300, 1e300}, {-0.0, 3.0 / 7.0, 5e-324}, {1, 2, 3}});
  for (bool big_endian : {false, true}) {
    SCOPED_TRACE(format_name(big_endian));
    BinaryWriter out(big_endian);
    for (int v = 0; v < 3; ++v) out.put(V(v, 0)).put(V(v, 1)).put(V(v, 2));
    // A uint8 corner count, then the indices written as int, the type triangle_faces declares.
    out.put(std::uint8_t{3}).put(0).put(1).put(2);
    const std::string path = write_file(
      ".ply", header(format_name(big_endian), "element vertex 3\nproperty double x\nproperty double y\nproperty double z\n"
                                              "element face 1\n" + triangle_faces) +
                out.data);
    const ReadResult result = read_capturing(igl::readPLY, path);
    expect_mesh(result, V, rows_i({{0, 1, 2}}));
    EXPECT_TRUE(std::signbit(result.V(1, 0)));
  }
}

TEST(ReadPLY, ReadsBinaryWithCrLfHeader)
{
  BinaryWriter out(false);
  put_square_vertices(out);
  // The body starts with bytes that look like a line end.
  out.data[0] = '\r';
  out.data[1] = '\n';
  const std::string text = "ply\r\nformat binary_little_endian 1.0\r\nelement vertex 4\r\n" + xyz_float +
                           "end_header\r\n" + out.data;
  const std::string path = write_file(".ply", text);
  const ReadResult result = read_capturing(igl::readPLY, path);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.V.rows(), 4);
  // Only rows 1 to 3 are compared, because the two overwritten bytes change vertex 0's x. A row
  // count of 4 and matching later rows show no body byte was lost.
  EXPECT_EQ(result.V.bottomRows(3), square.bottomRows(3));
}

TEST(ReadPLY, ReadsBinaryWithLoneCrHeader)
{
  for (const char first : {'\n', '\r'}) {
    SCOPED_TRACE(first == '\n' ? "body starts with a line feed" : "body starts with a carriage return");
    BinaryWriter out(false);
    put_square_vertices(out);
    out.data[0] = first;  // the low byte of the first x: a tiny number either way
    std::string declarations = "element vertex 4\n" + xyz_float;
    // Every line end of the declarations becomes a lone CR, so the whole header, format line and
    // end_header included, ends its lines with '\r'.
    for (char& c : declarations) {
      if (c == '\n') c = '\r';
    }
    const std::string path =
      write_file(".ply", "ply\rformat binary_little_endian 1.0\r" + declarations + "end_header\r" + out.data);
    const ReadResult result = read_capturing(igl::readPLY, path);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.V.rows(), 4);
    // A positive x below 1e-40 shows the first byte was read as part of the float; had it been
    // taken as part of the header's line end, every later value would shift.
    EXPECT_GT(result.V(0, 0), 0.0);
    EXPECT_LT(result.V(0, 0), 1e-40);
    EXPECT_EQ(result.V.bottomRows(3), square.bottomRows(3));
  }
}

// A binary failure case. The counts go into simple_header's element lines, the body follows
// end_header unchanged, and messages carry the element name and index instead of a line.
struct BinaryFailure {
  const char* name;
  int vertices;  // announced
  int faces;     // announced
  std::string body;
  std::string where;
  std::string reason;
};

// A little-endian writer holding the 48 bytes of the four square vertices. It is returned by
// value, so each case appends faces to its own copy.
BinaryWriter square_body()
{
  BinaryWriter out(false);
  put_square_vertices(out);
  return out;
}

// Each pair is a uchar corner count and int32 indices, the triangle_faces layout. The count is
// written as given rather than taken from the vector, so {4, {0, 1, 2}} makes a list one index
// short.
std::string with_faces(BinaryWriter out, std::initializer_list<std::pair<std::uint8_t, std::vector<std::int32_t>>> faces)
{
  for (const auto& face : faces) {
    out.put(face.first);
    for (std::int32_t i : face.second) out.put(i);
  }
  return out.data;
}

TEST(ReadPLY, ReportsBinaryBodyFailuresWithElementIndex)
{
  const std::string vertices = square_body().data;
  BinaryWriter inf_vertex(false);
  // Two vertices, the second with an infinite y; the case announces 2 vertices and no faces, so
  // the error names vertex 1.
  inf_vertex.put(0.0f).put(0.0f).put(0.0f).put(1.0f).put(std::numeric_limits<float>::infinity()).put(0.0f);
  BinaryWriter negative_count = square_body();
  // A char of -1 right after the vertices; the header for this case declares a char count type, so
  // it reads as a negative list length.
  negative_count.put(std::int8_t{-1});
  // substr(0, 40) keeps three whole 12-byte vertices and 4 bytes of the fourth, so vertex 3 fails.
  // substr(0, 24) keeps exactly two, so vertex 2 fails even though 2000000000 were announced.
  const BinaryFailure cases[] = {
    {"fewer vertices than announced", 4, 0, vertices.substr(0, 40), ": vertex 3: ",
     "unexpected end of file (4 vertex elements announced)"},
    {"huge vertex count, tiny file", 2000000000, 0, vertices.substr(0, 24), ": vertex 2: ",
     "unexpected end of file (2000000000 vertex elements announced)"},
    {"no faces", 4, 1, vertices, ": face 0: ", "unexpected end of file (1 face elements announced)"},
    {"face list cut short", 4, 2, with_faces(square_body(), {{3, {1, 2, 3}}, {4, {0, 1, 2}}}), ": face 1: ",
     "unexpected end of file"},
    {"huge face count", 4, 2000000000, with_faces(square_body(), {{3, {1, 2, 3}}}), ": face 1: ",
     "unexpected end of file (2000000000 face elements announced)"},
    {"face index beyond the vertices", 4, 2, with_faces(square_body(), {{3, {1, 2, 3}}, {3, {0, 1, 7}}}), ": face 1: ",
     "vertex index 7 out of range (4 vertices)"},
    {"negative face index", 4, 1, with_faces(square_body(), {{3, {1, -1, 3}}}), ": face 0: ",
     "vertex index -1 out of range (4 vertices)"},
    {"face with two corners", 4, 1, with_faces(square_body(), {{2, {1, 2}}}), ": face 0: ",
     "polygon with 2 corners (at least 3 needed)"},
    {"infinite coordinate", 2, 0, inf_vertex.data, ": vertex 1: ", "non-finite coordinate"},
  };
  for (const BinaryFailure& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write_file(".ply", simple_header("binary_little_endian", c.vertices, c.faces) + c.body);
    expect_failure(read_capturing(igl::readPLY, path), path, c.where, c.reason);
  }
  {
    SCOPED_TRACE("negative list length");
    const std::string path = write_file(
      ".ply", header("binary_little_endian", "element vertex 4\n" + xyz_float +
                                               "element face 1\nproperty list char int vertex_indices\n") +
                negative_count.data);
    expect_failure(read_capturing(igl::readPLY, path), path, ": face 0: ", "negative list length -1");
  }
  {
    SCOPED_TRACE("uint index beyond int");
    BinaryWriter out = square_body();
    // A uint index of 4294967295 must be reported as that unsigned value, not as a negative int,
    // and rejected against the 4 vertices.
    out.put(std::uint8_t{3}).put(std::uint32_t{0}).put(std::uint32_t{1}).put(std::uint32_t{4294967295u});
    const std::string path = write_file(
      ".ply", header("binary_little_endian",
                     "element vertex 4\n" + xyz_float + "element face 1\nproperty list uchar uint vertex_indices\n") +
                out.data);
    expect_failure(read_capturing(igl::readPLY, path), path, ": face 0: ",
                   "vertex index 4294967295 out of range (4 vertices)");
  }
  {
    SCOPED_TRACE("skipped list with a huge length");
    BinaryWriter out = square_body();
    // A list in an element the reader skips announces 0xFFFFFFFF doubles but holds one, and the
    // error names that element as "extra 0".
    out.put(std::uint32_t{0xFFFFFFFFu}).put(1.0);
    const std::string path = write_file(
      ".ply", header("binary_little_endian", "element vertex 4\n" + xyz_float + "element extra 1\nproperty list uint double values\n") +
                out.data);
    expect_failure(read_capturing(igl::readPLY, path), path, ": extra 0: ", "unexpected end of file");
  }
  {
    SCOPED_TRACE("nan coordinate in a vertex element with a list");
    BinaryWriter out(false);
    // x is NaN, followed by an empty extra list (uchar count 0), so the element is complete and
    // only the NaN can fail.
    out.put(std::numeric_limits<double>::quiet_NaN()).put(0.0).put(0.0).put(std::uint8_t{0});
    const std::string path = write_file(
      ".ply", header("binary_little_endian", "element vertex 1\nproperty double x\nproperty double y\n"
                                             "property double z\nproperty list uchar int extra\n") +
                out.data);
    expect_failure(read_capturing(igl::readPLY, path), path, ": vertex 0: ", "non-finite coordinate");
  }
}

// No file is created at this path, so the reader cannot open it and must report the system's
// missing-file text after the path.
TEST(ReadPLY, MissingFileIsReportedWithItsName)
{
  const std::string path = temp_path("_does_not_exist.ply");
  expect_failure(read_capturing(igl::readPLY, path), path, ": ", "cannot open file (No such file or directory)");
}

}  // namespace
