#include "readOBJ.h"

#include "mesh_file_parsing.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string_view>
#include <system_error>
#include <vector>

namespace igl {

namespace {

using namespace mesh_file;

// 'v' for a vertex record, 'f' for a face record, 0 for anything else; takes
// the keyword off the front of `line`.
char record_kind(std::string_view& line)
{
  const std::string_view keyword = next_token(line);
  if (keyword.size() != 1 || (keyword[0] != 'v' && keyword[0] != 'f')) return 0;
  return keyword[0];
}

// Counts the vertex and face records, so that the outputs are sized once.
void count_records(std::string_view text, std::size_t& vertices, std::size_t& faces)
{
  vertices = 0;
  faces = 0;
  LineReader lines(text.data(), text.data() + text.size());
  std::string_view line;
  while (lines.next(line)) {
    const char kind = record_kind(line);
    vertices += kind == 'v';
    faces += kind == 'f';
  }
}

// Reads the "v" and "f" records of an OBJ text; every other record is skipped.
// Positive face indices may name vertices that come later in the file, so
// their range is checked once all vertices are known (check_positive_indices).
class ObjParser
{
public:
  ObjParser(const std::string& path, MeshBuilder& mesh, long long known_vertices)
    : path_(path), mesh_(mesh), known_vertices_(known_vertices)
  {
  }

  bool parse(std::string_view text);
  bool check_positive_indices(std::string_view text) const;

private:
  bool parse_vertex(std::string_view rest);
  bool parse_face(std::string_view rest);
  bool parse_corner(std::string_view token);
  bool fail(const std::string& reason) const
  {
    report(path_, line_, reason);
    return false;
  }
  long long vertex_count() const { return static_cast<long long>(mesh_.vertex_count()); }

  const std::string& path_;
  MeshBuilder& mesh_;
  long long known_vertices_;     // total vertex count, or -1 while not yet known
  long long largest_index_ = 0;  // largest positive (1-based) face index seen
  std::size_t line_ = 0;
  std::vector<int> corners_;
};

bool ObjParser::parse(std::string_view text)
{
  LineReader lines(text.data(), text.data() + text.size());
  std::string_view line;
  while (lines.next(line)) {
    line_ = lines.line_number();
    const char kind = record_kind(line);
    if (kind == 'v') {
      if (!parse_vertex(line)) return false;
    } else if (kind == 'f') {
      if (!parse_face(line)) return false;
    }
  }
  return true;
}

// After x y z a vertex may carry w, or a colour r g b; both are ignored.
bool ObjParser::parse_vertex(std::string_view rest)
{
  double c[3];
  std::string reason;
  if (!parse_coordinates(rest, c, reason)) return fail(reason);
  std::size_t extra = 0;
  if (!count_extra_numbers(rest, "the vertex coordinates", extra, reason)) return fail(reason);
  if (extra != 0 && extra != 1 && extra != 3) {
    return fail("vertex has " + std::to_string(extra) + " values after x y z (expected w, or r g b)");
  }
  if (vertex_count() >= INT_MAX) return fail("more than " + std::to_string(INT_MAX) + " vertices");
  mesh_.add_vertex(c[0], c[1], c[2]);
  return true;
}

bool ObjParser::parse_face(std::string_view rest)
{
  corners_.clear();
  for (std::string_view token = next_token(rest); !token.empty(); token = next_token(rest)) {
    if (!parse_corner(token)) return false;
  }
  if (corners_.size() < 3) {
    return fail("polygon with " + std::to_string(corners_.size()) + " corners (at least 3 needed)");
  }
  mesh_.add_fan(corners_.data(), corners_.size());
  return true;
}

// The texture and normal parts of a corner ("/t", "//n" or "/t/n" after the
// vertex index), which are not used but must be well formed.
bool valid_corner_suffix(std::string_view suffix)
{
  if (suffix.empty()) return true;
  if (suffix.front() != '/') return false;
  suffix.remove_prefix(1);
  const std::size_t slash = suffix.find('/');
  const std::string_view texture = suffix.substr(0, slash);
  long long ignored = 0;
  if (!texture.empty() && parse_integer(texture, ignored) == NumberStatus::unreadable) return false;
  if (slash == std::string_view::npos) return !texture.empty();  // "i/" names nothing
  const std::string_view normal = suffix.substr(slash + 1);
  return !normal.empty() && parse_integer(normal, ignored) != NumberStatus::unreadable;
}

// A corner is "i", "i/t", "i//n" or "i/t/n" with integers i, t and n; only
// the vertex index i is used.
bool ObjParser::parse_corner(std::string_view token)
{
  const char* first = token.data();
  const char* last = first + token.size();
  long long value = 0;
  const std::from_chars_result result = std::from_chars(first, last, value);
  if (result.ptr == first || (result.ptr != last && *result.ptr != '/')) {
    return fail("unreadable face index " + quoted(token));
  }
  if (!valid_corner_suffix(token.substr(static_cast<std::size_t>(result.ptr - first)))) {
    return fail("unreadable texture or normal index in face corner " + quoted(token));
  }
  const std::string_view number(first, static_cast<std::size_t>(result.ptr - first));
  const long long n = vertex_count();
  if (result.ec == std::errc::result_out_of_range) {
    return fail("face index " + quoted(number) + " out of range");
  }
  if (value == 0) return fail("face index 0 is invalid (indices start at 1)");
  if (value < 0) {
    // Relative index: -1 is the last vertex read so far.
    if (value < -n) {
      return fail("face index " + std::to_string(value) + " out of range (" + std::to_string(n) +
                  " vertices so far)");
    }
    corners_.push_back(static_cast<int>(n + value));
    return true;
  }
  if (known_vertices_ >= 0 && value > known_vertices_) {
    return fail("face index " + std::to_string(value) + " out of range (" + std::to_string(known_vertices_) +
                " vertices)");
  }
  largest_index_ = std::max(largest_index_, value);
  corners_.push_back(value <= INT_MAX ? static_cast<int>(value - 1) : 0);
  return true;
}

// Reports the first face index beyond the final vertex count, if any.
bool ObjParser::check_positive_indices(std::string_view text) const
{
  if (largest_index_ <= vertex_count()) return true;
  // Rare failure path: parse again knowing the vertex count, which stops at
  // (and reports) the first line with an index out of range.
  Eigen::MatrixXd V;
  Eigen::MatrixXi F;
  MeshBuilder scratch(V, F);
  ObjParser again(path_, scratch, vertex_count());
  again.parse(text);
  return false;
}

bool read_obj_text(const std::string& path, std::string_view text, mesh_file::MeshBuilder& mesh)
{
  std::size_t vertices = 0;
  std::size_t faces = 0;
  count_records(text, vertices, faces);
  mesh.expect_vertices(vertices);
  mesh.expect_triangles(faces);  // exact for triangles; polygons make F grow
  ObjParser parser(path, mesh, -1);
  if (!parser.parse(text) || !parser.check_positive_indices(text)) return false;
  if (mesh.vertex_count() == 0) {
    mesh_file::report(path, "no vertices in file");
    return false;
  }
  return true;
}

}  // namespace

bool readOBJ(const std::string& path, Eigen::MatrixXd& V, Eigen::MatrixXi& F)
{
  mesh_file::FileBytes bytes;
  mesh_file::MeshBuilder mesh(V, F);
  if (!mesh_file::read_file(path, bytes) || !read_obj_text(path, bytes.view(), mesh)) {
    mesh_file::clear_mesh(V, F);
    return false;
  }
  mesh.finish();
  return true;
}

}  // namespace igl
