#include "readOFF.h"

#include "mesh_file_parsing.h"

#include <climits>
#include <cmath>
#include <string_view>
#include <vector>

namespace igl {

namespace {

using namespace mesh_file;

enum class HeaderKind { off, unsupported, not_off };

// What the header keyword announces after x y z on every vertex line.
struct VertexColumns {
  std::size_t fixed = 0;  // normals (3) and texture coordinates (2)
  bool colour = false;    // then also a colour of 3 or 4 numbers
};

// The header keyword is [ST][C][N]OFF: texture coordinates, colours and
// normals only add columns after x y z, which are ignored. The 4 (homogeneous)
// and n (other dimension) variants are not read.
HeaderKind classify_header(std::string_view keyword, VertexColumns& columns)
{
  constexpr std::string_view off = "OFF";
  if (keyword.size() < off.size() || keyword.substr(keyword.size() - off.size()) != off) {
    return HeaderKind::not_off;
  }
  std::string_view prefix = keyword.substr(0, keyword.size() - off.size());
  columns = VertexColumns();
  if (prefix.substr(0, 2) == "ST") {
    prefix.remove_prefix(2);
    columns.fixed += 2;
  }
  if (!prefix.empty() && prefix.front() == 'C') {
    prefix.remove_prefix(1);
    columns.colour = true;
  }
  if (!prefix.empty() && prefix.front() == 'N') {
    prefix.remove_prefix(1);
    columns.fixed += 3;
  }
  if (prefix.empty()) return HeaderKind::off;
  return prefix.find_first_not_of("STCN4n") == std::string_view::npos ? HeaderKind::unsupported
                                                                       : HeaderKind::not_off;
}

// OFF is read line by line: one vertex per line, one face per line. The values
// after the ones needed (the columns the header announces, a face colour) are
// ignored, but must be there in the announced number. '#' starts a comment.
class OffParser
{
public:
  OffParser(const std::string& path, std::string_view text, MeshBuilder& mesh)
    : path_(path), text_size_(text.size()), lines_(text.data(), text.data() + text.size()), mesh_(mesh)
  {
  }

  bool parse();

private:
  bool read_header(std::string_view& rest);
  bool read_counts(std::string_view rest);
  bool read_count(std::string_view token, const char* what, long long& count) const;
  bool read_vertex(std::string_view rest);
  bool read_face(std::string_view rest);
  bool next_content_line(std::string_view& line);
  bool fail(const std::string& reason) const
  {
    report(path_, lines_.line_number(), reason);
    return false;
  }

  const std::string& path_;
  std::size_t text_size_;
  LineReader lines_;
  MeshBuilder& mesh_;
  std::string keyword_;
  VertexColumns columns_;
  long long n_vertices_ = 0;
  long long n_faces_ = 0;
  std::vector<int> corners_;
};

// The next line that holds something besides blanks and a comment.
bool OffParser::next_content_line(std::string_view& line)
{
  while (lines_.next(line)) {
    std::size_t i = 0;
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i < line.size() && line[i] != '#') return true;
  }
  return false;
}

bool OffParser::parse()
{
  std::string_view rest;
  if (!read_header(rest)) return false;
  std::string_view probe = rest;
  if (next_token(probe).empty()) {
    if (!next_content_line(rest)) return fail("file ends before the vertex and face counts");
  }
  if (!read_counts(rest)) return false;
  // The counts are not trusted beyond what the file size allows: a vertex line
  // takes at least 6 bytes ("0 0 0\n"), a face line at least 8, the last line
  // one less.
  mesh_.expect_vertices(bounded_reserve(static_cast<unsigned long long>(n_vertices_), text_size_ / 5 + 1));
  mesh_.expect_triangles(bounded_reserve(static_cast<unsigned long long>(n_faces_), text_size_ / 7 + 1));
  for (long long i = 0; i < n_vertices_; ++i) {
    if (!next_content_line(rest)) {
      return fail("file ends after " + std::to_string(i) + " of " + std::to_string(n_vertices_) + " vertices");
    }
    if (!read_vertex(rest)) return false;
  }
  for (long long i = 0; i < n_faces_; ++i) {
    if (!next_content_line(rest)) {
      return fail("file ends after " + std::to_string(i) + " of " + std::to_string(n_faces_) + " faces");
    }
    if (!read_face(rest)) return false;
  }
  return true;
}

// On success `rest` holds what follows the keyword on its line.
bool OffParser::read_header(std::string_view& rest)
{
  if (!next_content_line(rest)) {
    report(path_, "empty file, expected an OFF header");
    return false;
  }
  const std::string_view keyword = next_token(rest);
  keyword_ = std::string(keyword);
  switch (classify_header(keyword, columns_)) {
    case HeaderKind::not_off: return fail("expected an OFF header, found " + quoted(keyword));
    case HeaderKind::unsupported: return fail("unsupported OFF variant " + quoted(keyword));
    case HeaderKind::off: break;
  }
  std::string_view after = rest;
  if (next_token(after) == "BINARY") return fail("binary OFF is not supported");
  return true;
}

// "#vertices #faces [#edges]"; the edge count is ignored.
bool OffParser::read_counts(std::string_view rest)
{
  const std::string_view vertices = next_token(rest);
  const std::string_view faces = next_token(rest);
  if (faces.empty()) return fail("expected the vertex and face counts");
  if (!read_count(vertices, "vertex", n_vertices_) || !read_count(faces, "face", n_faces_)) return false;
  const std::string_view edges = next_token(rest);
  long long n_edges = 0;
  if (!edges.empty() && !read_count(edges, "edge", n_edges)) return false;
  const std::string_view more = next_token(rest);
  if (!more.empty()) return fail("unexpected " + quoted(more) + " after the counts");
  if (n_vertices_ > INT_MAX) return fail("vertex count " + std::to_string(n_vertices_) + " too large");
  return true;
}

bool OffParser::read_count(std::string_view token, const char* what, long long& count) const
{
  const NumberStatus status = parse_integer(token, count);
  if (status != NumberStatus::ok || count < 0) {
    return fail(std::string("invalid ") + what + " count " + quoted(token));
  }
  return true;
}

bool OffParser::read_vertex(std::string_view rest)
{
  double c[3];
  std::string reason;
  if (!parse_coordinates(rest, c, reason)) return fail(reason);
  std::size_t extra = 0;
  if (!count_extra_numbers(rest, "the vertex coordinates", extra, reason)) return fail(reason);
  const std::size_t fixed = columns_.fixed;
  if (columns_.colour ? extra != fixed + 3 && extra != fixed + 4 : extra != fixed) {
    const std::string announced = columns_.colour ? std::to_string(fixed + 3) + " or " + std::to_string(fixed + 4)
                                  : fixed == 0    ? std::string("none")
                                                  : std::to_string(fixed);
    return fail("vertex has " + std::to_string(extra) + " values after x y z (the header " + quoted(keyword_) +
                " announces " + announced + ")");
  }
  mesh_.add_vertex(c[0], c[1], c[2]);
  return true;
}

// "k i0 i1 ... i(k-1)" with 0-based indices; a face colour (1, 3 or 4 numbers)
// after them is ignored.
bool OffParser::read_face(std::string_view rest)
{
  const std::string_view count_token = next_token(rest);
  long long k = 0;
  if (parse_integer(count_token, k) != NumberStatus::ok || k < 0) {
    return fail("invalid face corner count " + quoted(count_token));
  }
  if (k < 3) return fail("polygon with " + std::to_string(k) + " corners (at least 3 needed)");
  corners_.clear();
  // The loop ends at the first missing index, so a huge k costs nothing.
  for (long long j = 0; j < k; ++j) {
    const std::string_view token = next_token(rest);
    if (token.empty()) {
      return fail("face has " + std::to_string(j) + " of " + std::to_string(k) + " announced vertex indices");
    }
    long long index = 0;
    const NumberStatus status = parse_integer(token, index);
    if (status == NumberStatus::unreadable) return fail("unreadable face index " + quoted(token));
    if (status == NumberStatus::out_of_range || index < 0 || index >= n_vertices_) {
      const std::string shown = status == NumberStatus::ok ? std::to_string(index) : quoted(token);
      return fail("face index " + shown + " out of range (" + std::to_string(n_vertices_) + " vertices)");
    }
    corners_.push_back(static_cast<int>(index));
  }
  std::size_t extra = 0;
  std::string reason;
  if (!count_extra_numbers(rest, "the face's vertex indices", extra, reason)) return fail(reason);
  if (extra == 2 || extra > 4) {
    return fail("face has " + std::to_string(extra) +
                " values after its vertex indices (expected a colour of 1, 3 or 4 numbers)");
  }
  mesh_.add_fan(corners_.data(), corners_.size());
  return true;
}

}  // namespace

bool readOFF(const std::string& path, Eigen::MatrixXd& V, Eigen::MatrixXi& F)
{
  mesh_file::FileBytes bytes;
  mesh_file::MeshBuilder mesh(V, F);
  bool ok = mesh_file::read_file(path, bytes) && OffParser(path, bytes.view(), mesh).parse();
  if (ok && mesh.vertex_count() == 0) {
    mesh_file::report(path, "no vertices in file");
    ok = false;
  }
  if (!ok) {
    mesh_file::clear_mesh(V, F);
    return false;
  }
  mesh.finish();
  return true;
}

}  // namespace igl
