/*
 * Reads a PLY mesh in ASCII or either binary byte order. HeaderParser turns the header lines into
 * a Header of elements and typed properties, and assign_roles marks x, y, z of the "vertex"
 * element and the index list of the "face" element. AsciiBody or BinaryBody then walks every
 * element in header order through one shared read position, checking and skipping the values no
 * role asks for. Coordinates go to MeshBuilder, and face corners go through MeshSink, which
 * fan-triangulates and checks indices against the announced vertex count, so faces may come before
 * vertices in the body.
 */
#include "readPLY.h"

#include "mesh_file_parsing.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace igl {

namespace {

using namespace mesh_file;

// ---------------------------------------------------------------- header

enum class Scalar { int8, uint8, int16, uint16, int32, uint32, float32, float64 };

// Accepts both the short type names (char, uchar, int, ...) and the sized ones (int8, uint8, ...);
// for any other word it returns false and leaves `type` as it was.
bool scalar_from_name(std::string_view name, Scalar& type)
{
  static const struct {
    std::string_view name;
    Scalar type;
  } names[] = {
    {"char", Scalar::int8},     {"int8", Scalar::int8},       {"uchar", Scalar::uint8},   {"uint8", Scalar::uint8},
    {"short", Scalar::int16},   {"int16", Scalar::int16},     {"ushort", Scalar::uint16}, {"uint16", Scalar::uint16},
    {"int", Scalar::int32},     {"int32", Scalar::int32},     {"uint", Scalar::uint32},   {"uint32", Scalar::uint32},
    {"float", Scalar::float32}, {"float32", Scalar::float32}, {"double", Scalar::float64}, {"float64", Scalar::float64},
  };
  for (const auto& entry : names) {
    if (entry.name == name) {
      type = entry.type;
      return true;
    }
  }
  return false;
}

// Bytes one value of `type` takes in a binary body; the binary reader moves its position by these
// sizes.
std::size_t scalar_size(Scalar type)
{
  switch (type) {
    case Scalar::int8:
    case Scalar::uint8: return 1;
    case Scalar::int16:
    case Scalar::uint16: return 2;
    case Scalar::int32:
    case Scalar::uint32:
    case Scalar::float32: return 4;
    case Scalar::float64: return 8;
  }
  // Only reached for a value outside the enumerators.
  return 1;
}

// The six integer types; the face index list must use one of them, and in ASCII it decides whether
// a list length may be written as "3.0".
bool is_integer(Scalar type) { return type != Scalar::float32 && type != Scalar::float64; }

// What the reader does with the values of a property.
enum class Role { skip, x, y, z, indices };

// One "property" header line. For a list, count_type is the type of the length prefix and type is
// the type of each item; role stays skip unless assign_roles picks the property.
struct Property {
  std::string name;
  bool is_list = false;
  Scalar count_type = Scalar::uint8;  // lists only
  Scalar type = Scalar::float32;      // the value, or each list item
  Role role = Role::skip;
};

enum class Kind { other, vertex, face };

// One "element" header line with its properties in declared order, which is also their order in
// each record of the body.
struct Element {
  std::string name;
  Kind kind = Kind::other;
  unsigned long long count = 0;
  std::size_t line = 0;  // header line that declares it
  std::vector<Property> properties;
};

enum class Format { ascii, binary_little_endian, binary_big_endian };

// The parsed header; body_offset and lines_in_header tell the body readers where their bytes and
// their line numbers start.
struct Header {
  Format format = Format::ascii;
  std::vector<Element> elements;
  std::size_t body_offset = 0;      // first byte after the end_header line
  std::size_t lines_in_header = 0;  // line count up to end_header
  long long n_vertices = 0;
};

// Header lines are split at blanks only ('#' has no meaning in PLY).
std::string_view next_word(std::string_view& text)
{
  // Skips leading blanks, then takes characters up to the next blank; at the end of the text it
  // returns an empty word.
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  std::size_t j = i;
  while (j < text.size() && !is_blank(text[j])) ++j;
  const std::string_view word = text.substr(i, j - i);
  text.remove_prefix(j);
  return word;
}

// Reads the header line by line: the first line must be exactly "ply", and each later line goes to
// parse_line until end_header.
class HeaderParser
{
public:
  HeaderParser(const std::string& path, std::string_view text)
    : path_(path), text_(text), lines_(text.data(), text.data() + text.size())
  {
  }

  bool parse(Header& header);

private:
  bool parse_line(std::string_view line, Header& header, bool& done);
  bool parse_format(std::string_view rest, Header& header);
  bool parse_element(std::string_view rest, Header& header);
  bool parse_property(std::string_view rest, Header& header);
  bool read_type(std::string_view word, Scalar& type) const;
  bool fail(const std::string& reason) const
  {
    report(path_, lines_.line_number(), reason);
    return false;
  }

  std::size_t body_offset(std::string_view end_header_line) const;

  const std::string& path_;
  std::string_view text_;
  LineReader lines_;
  bool have_format_ = false;
  // Decides in body_offset whether a '\n' after end_header's '\r' belongs to the body.
  bool lone_cr_ = false;  // the first line ends in a lone '\r'
};

// True when `line` (a line of `text`) is followed by a lone '\r' line end.
bool ends_in_lone_cr(std::string_view text, std::string_view line, const char* next_line)
{
  // With a lone '\r' the reader's next line starts right after it; after "\r\n" it starts two
  // bytes later, so the test fails.
  const char* end = line.data() + line.size();
  return end < text.data() + text.size() && *end == '\r' && next_line == end + 1;
}

bool HeaderParser::parse(Header& header)
{
  std::string_view line;
  if (!lines_.next(line)) {
    report(path_, "empty file, expected a PLY header");
    return false;
  }
  // Only the first line's ending is inspected; the header is taken to use that ending throughout.
  lone_cr_ = ends_in_lone_cr(text_, line, lines_.position());
  // The line must hold "ply" and nothing else, so "ply x" is rejected.
  if (next_word(line) != "ply" || !next_word(line).empty()) {
    return fail("not a PLY file (the first line is not 'ply')");
  }
  bool done = false;
  while (!done && lines_.next(line)) {
    if (!parse_line(line, header, done)) return false;
  }
  if (!done) {
    report(path_, "header has no end_header line");
    return false;
  }
  header.body_offset = body_offset(line);
  // The ASCII body numbers its lines from here, so messages give file line numbers.
  header.lines_in_header = lines_.line_number();
  return true;
}

// The body starts after the line end of end_header. In a header whose lines
// end in a lone '\r', a '\n' after that '\r' is the first byte of the body
// (a binary body may well start with one), not part of the line end.
std::size_t HeaderParser::body_offset(std::string_view end_header_line) const
{
  const char* end = end_header_line.data() + end_header_line.size();
  const char* body = lines_.position();
  // Example: header lines end in '\r' and the body starts with byte '\n'; the reader took "\r\n"
  // as one line end, so body sat at end + 2 and is moved back to end + 1.
  if (lone_cr_ && body == end + 2 && *end == '\r') body = end + 1;
  return static_cast<std::size_t>(body - text_.data());
}

bool HeaderParser::parse_line(std::string_view line, Header& header, bool& done)
{
  const std::string_view keyword = next_word(line);
  // Blank lines, comments and obj_info lines carry nothing for the mesh.
  if (keyword.empty() || keyword == "comment" || keyword == "obj_info") return true;
  if (keyword == "format") return parse_format(line, header);
  if (keyword == "element") return parse_element(line, header);
  if (keyword == "property") return parse_property(line, header);
  if (keyword == "end_header") {
    if (!have_format_) return fail("no format line before end_header");
    done = true;
    return true;
  }
  return fail("unknown header keyword " + quoted(keyword));
}

bool HeaderParser::parse_format(std::string_view rest, Header& header)
{
  const std::string_view name = next_word(rest);
  const std::string_view version = next_word(rest);
  // The words are taken first, so a second format line is reported even when its name is valid.
  if (have_format_) return fail("second format line");
  if (name == "ascii") {
    header.format = Format::ascii;
  } else if (name == "binary_little_endian") {
    header.format = Format::binary_little_endian;
  } else if (name == "binary_big_endian") {
    header.format = Format::binary_big_endian;
  } else {
    return fail("unknown PLY format " + quoted(name));
  }
  // The version must be present but its value is not checked.
  if (version.empty()) return fail("format line has no version");
  have_format_ = true;
  return true;
}

bool HeaderParser::parse_element(std::string_view rest, Header& header)
{
  const std::string_view name = next_word(rest);
  const std::string_view count_word = next_word(rest);
  if (count_word.empty()) return fail("element line needs a name and a count");
  long long count = 0;
  // A negative count or an unreadable one stops the header; the accepted value is stored unsigned.
  if (parse_integer(count_word, count) != NumberStatus::ok || count < 0) {
    return fail("invalid element count " + quoted(count_word));
  }
  Element element;
  element.name = std::string(name);
  element.count = static_cast<unsigned long long>(count);
  // Kept so that assign_roles can report a problem at the element's own header line.
  element.line = lines_.line_number();
  header.elements.push_back(std::move(element));
  return true;
}

bool HeaderParser::read_type(std::string_view word, Scalar& type) const
{
  if (scalar_from_name(word, type)) return true;
  return fail("unknown property type " + quoted(word));
}

bool HeaderParser::parse_property(std::string_view rest, Header& header)
{
  // Properties belong to the most recent element line.
  if (header.elements.empty()) return fail("property before any element");
  Property property;
  std::string_view word = next_word(rest);
  // "property list <count type> <item type> <name>"; without "list" the first word is already the
  // value type.
  if (word == "list") {
    property.is_list = true;
    if (!read_type(next_word(rest), property.count_type)) return false;
    word = next_word(rest);
  }
  if (!read_type(word, property.type)) return false;
  const std::string_view name = next_word(rest);
  if (name.empty()) return fail("property line has no name");
  property.name = std::string(name);
  header.elements.back().properties.push_back(std::move(property));
  return true;
}

// Marks the properties that carry the mesh: x, y, z of the element "vertex"
// and the list vertex_indices (or vertex_index) of the element "face".
bool assign_roles(const std::string& path, Header& header)
{
  Element* vertex = nullptr;
  Element* face = nullptr;
  for (Element& element : header.elements) {
    // Routes each element to its slot by name; any other name stays Kind::other and is read only
    // to be skipped.
    Element** slot = element.name == "vertex" ? &vertex : element.name == "face" ? &face : nullptr;
    if (!slot) continue;
    // A second "vertex" or "face" element is an error.
    if (*slot) {
      report(path, element.line, "second " + element.name + " element");
      return false;
    }
    *slot = &element;
  }
  if (!vertex) {
    report(path, "no vertex element");
    return false;
  }
  vertex->kind = Kind::vertex;
  if (face) face->kind = Kind::face;
  const Role coordinates[3] = {Role::x, Role::y, Role::z};
  const char* coordinate_names[3] = {"x", "y", "z"};
  for (int k = 0; k < 3; ++k) {
    Property* found = nullptr;
    // The first property with the name wins; a list of that name is rejected below.
    for (Property& property : vertex->properties) {
      if (property.name == coordinate_names[k]) {
        found = &property;
        break;
      }
    }
    if (!found || found->is_list) {
      report(path, vertex->line,
             std::string("vertex element needs a scalar property '") + coordinate_names[k] + "'");
      return false;
    }
    found->role = coordinates[k];
  }
  // Indices end up in an int matrix, so more than INT_MAX vertices cannot be numbered.
  if (vertex->count > static_cast<unsigned long long>(INT_MAX)) {
    report(path, vertex->line, "vertex count " + std::to_string(vertex->count) + " too large");
    return false;
  }
  header.n_vertices = static_cast<long long>(vertex->count);
  // A file without a face element gives vertices and no triangles.
  if (!face) return true;  // a point set: no triangles
  for (Property& property : face->properties) {
    if (property.name != "vertex_indices" && property.name != "vertex_index") continue;
    // Float item types are not accepted for indices, so index items are always integers when the
    // body is read.
    if (!property.is_list || !is_integer(property.type)) {
      report(path, face->line, "face property '" + property.name + "' must be a list of integers");
      return false;
    }
    property.role = Role::indices;
    return true;
  }
  report(path, face->line, "face element has no vertex_indices list");
  return false;
}

// ---------------------------------------------------------------- body

// Gathers vertices and triangles from the values read in either encoding.
class MeshSink
{
public:
  MeshSink(MeshBuilder& mesh, long long n_vertices) : mesh(mesh), n_vertices_(n_vertices) {}

  // Takes corner number `corner` (0-based) of the current polygon and adds the
  // fan triangle it closes; false, with the reason, for an index out of range.
  bool add_corner(long long corner, long long index, std::string& reason)
  {
    if (index < 0 || index >= n_vertices_) {
      reason = "vertex index " + std::to_string(index) + " out of range (" + std::to_string(n_vertices_) +
               " vertices)";
      return false;
    }
    const int i = static_cast<int>(index);
    // Fan triangulation: corners 0 and 1 are only stored, and each later corner closes the
    // triangle (first, previous, this). Example: corners 4 5 6 7 give (4, 5, 6) and (4, 6, 7).
    if (corner == 0) {
      first_ = i;
    } else if (corner >= 2) {
      mesh.add_triangle(first_, previous_, i);
    }
    previous_ = i;
    return true;
  }

  MeshBuilder& mesh;

private:
  long long n_vertices_;
  int first_ = 0;
  int previous_ = 0;
};

std::string polygon_too_small(long long corners)
{
  return "polygon with " + std::to_string(corners) + " corners (at least 3 needed)";
}

std::string element_label(const Element& element, unsigned long long i)
{
  return element.name + " " + std::to_string(i) + ": ";
}

bool is_little_endian_host()
{
  // On a little-endian host the low byte of 1 is stored first, so the first byte is 1.
  const std::uint16_t probe = 1;
  unsigned char first = 0;
  std::memcpy(&first, &probe, 1);
  return first == 1;
}

class BinaryBody
{
public:
  // Swap when the file's byte order differs from the host's: a big-endian file on a little-endian
  // host gives true == true, so swap is true.
  BinaryBody(const std::string& path, const Header& header, std::string_view body, MeshSink& sink)
    : path_(path),
      p_(reinterpret_cast<const unsigned char*>(body.data())),
      end_(p_ + body.size()),
      swap_((header.format == Format::binary_big_endian) == is_little_endian_host()),
      sink_(sink)
  {
  }

  bool read(const Element& element);

private:
  template <typename T>
  T load(const unsigned char* q) const
  {
    // memcpy reads from any alignment; when swapping, the bytes are reversed into a buffer first.
    T value;
    if (!swap_) {
      std::memcpy(&value, q, sizeof(T));
      return value;
    }
    unsigned char bytes[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = q[sizeof(T) - 1 - i];
    std::memcpy(&value, bytes, sizeof(T));
    return value;
  }
  double load_double(const unsigned char* q, Scalar type) const;
  bool load_integer(const unsigned char* q, Scalar type, long long& value) const;
  bool read_fixed(const Element& element, std::size_t record_size);
  bool read_record(const Element& element, unsigned long long i);
  bool read_list(const Element& element, unsigned long long i, const Property& property);
  bool store_coordinate(const Element& element, unsigned long long i, Role role, double value);
  std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }
  bool fail(const Element& element, unsigned long long i, const std::string& reason) const
  {
    report(path_, element_label(element, i) + reason);
    return false;
  }
  bool fail_end(const Element& element, unsigned long long i) const
  {
    return fail(element, i,
                "unexpected end of file (" + std::to_string(element.count) + " " + element.name +
                  " elements announced)");
  }

  const std::string& path_;
  const unsigned char* p_;
  const unsigned char* end_;
  bool swap_;
  MeshSink& sink_;
  double vertex_[3] = {0, 0, 0};
};

double BinaryBody::load_double(const unsigned char* q, Scalar type) const
{
  switch (type) {
    case Scalar::int8: return load<std::int8_t>(q);
    case Scalar::uint8: return load<std::uint8_t>(q);
    case Scalar::int16: return load<std::int16_t>(q);
    case Scalar::uint16: return load<std::uint16_t>(q);
    case Scalar::int32: return load<std::int32_t>(q);
    case Scalar::uint32: return load<std::uint32_t>(q);
    case Scalar::float32: return load<float>(q);
    case Scalar::float64: return load<double>(q);
  }
  return 0;
}

// List lengths and indices. A float type counts only when it holds a whole number.
bool BinaryBody::load_integer(const unsigned char* q, Scalar type, long long& value) const
{
  switch (type) {
    case Scalar::int8: value = load<std::int8_t>(q); return true;
    case Scalar::uint8: value = load<std::uint8_t>(q); return true;
    case Scalar::int16: value = load<std::int16_t>(q); return true;
    case Scalar::uint16: value = load<std::uint16_t>(q); return true;
    case Scalar::int32: value = load<std::int32_t>(q); return true;
    case Scalar::uint32: value = load<std::uint32_t>(q); return true;
    case Scalar::float32:
    case Scalar::float64: {
      const double d = load_double(q, type);
      // A float length or index must be whole and within ±1e15 so the conversion to long long is
      // exact; NaN fails the range test.
      if (!(d >= -1e15 && d <= 1e15) || d != std::floor(d)) return false;
      value = static_cast<long long>(d);
      return true;
    }
  }
  return false;
}

bool BinaryBody::store_coordinate(const Element& element, unsigned long long i, Role role, double value)
{
  if (!std::isfinite(value)) return fail(element, i, "non-finite coordinate");
  // Roles x, y and z are consecutive, so subtracting Role::x gives slot 0, 1 or 2.
  vertex_[static_cast<int>(role) - static_cast<int>(Role::x)] = value;
  return true;
}

bool BinaryBody::read(const Element& element)
{
  std::size_t record_size = 0;      // without the list items
  std::size_t smallest_record = 0;  // with the fewest list items a valid file can have
  bool has_list = false;
  for (const Property& property : element.properties) {
    if (property.is_list) {
      has_list = true;
      record_size += scalar_size(property.count_type);
      smallest_record += scalar_size(property.count_type);
      // Assumes at least three index items per face. Example: a uchar length and int indices give
      // 1 + 12 = 13 bytes at least.
      if (property.role == Role::indices) smallest_record += 3 * scalar_size(property.type);
    } else {
      record_size += scalar_size(property.type);
      smallest_record += scalar_size(property.type);
    }
  }
  // Without lists every record has the same size, so the whole element can be checked and read at
  // once.
  if (!has_list) return read_fixed(element, record_size);
  if (element.kind == Kind::face) {
    // The reservation is capped by the records the remaining bytes can hold at their smallest, so
    // a huge announced count does not cause a huge allocation; smallest_record is at least the
    // size of one length prefix.
    sink_.mesh.expect_triangles(bounded_reserve(element.count, remaining() / smallest_record));
  }
  if (element.kind == Kind::vertex) {
    sink_.mesh.expect_vertices(bounded_reserve(element.count, remaining() / smallest_record));
  }
  for (unsigned long long i = 0; i < element.count; ++i) {
    if (!read_record(element, i)) return false;
  }
  return true;
}

// An element without lists: its size is known before reading it.
bool BinaryBody::read_fixed(const Element& element, std::size_t record_size)
{
  // An element with no properties takes no bytes however large its count.
  if (record_size == 0) return true;
  const unsigned long long available = remaining() / record_size;
  // The count is checked against the bytes left before anything is read, so later record offsets
  // stay inside the body; the report names the first missing record.
  if (element.count > available) return fail_end(element, available);
  const bool vertex = element.kind == Kind::vertex;
  // Exact here, since the size check above already passed.
  if (vertex) sink_.mesh.expect_vertices(static_cast<std::size_t>(element.count));
  std::size_t offset[3] = {0, 0, 0};
  Scalar type[3] = {Scalar::float32, Scalar::float32, Scalar::float32};
  std::size_t at = 0;
  for (const Property& property : element.properties) {
    // Only x, y and z get an offset; the other properties only add to the running position `at`.
    if (property.role != Role::skip && property.role != Role::indices) {
      const int k = static_cast<int>(property.role) - static_cast<int>(Role::x);
      offset[k] = at;
      type[k] = property.type;
    }
    at += scalar_size(property.type);
  }
  // Records of other elements are not looked at; the advance below skips them.
  for (unsigned long long i = 0; vertex && i < element.count; ++i) {
    const unsigned char* record = p_ + i * record_size;
    double xyz[3];
    for (int k = 0; k < 3; ++k) {
      xyz[k] = load_double(record + offset[k], type[k]);
      if (!std::isfinite(xyz[k])) return fail(element, i, "non-finite coordinate");
    }
    sink_.mesh.add_vertex(xyz[0], xyz[1], xyz[2]);
  }
  // No overflow, since count times record_size was bounded by the remaining bytes above.
  p_ += element.count * record_size;
  return true;
}

bool BinaryBody::read_record(const Element& element, unsigned long long i)
{
  // Properties are read in declared order; a record may mix lists and scalars.
  for (const Property& property : element.properties) {
    if (property.is_list) {
      if (!read_list(element, i, property)) return false;
      continue;
    }
    const std::size_t size = scalar_size(property.type);
    if (remaining() < size) return fail_end(element, i);
    // Values of skipped properties are never loaded, only stepped over.
    if (property.role != Role::skip && !store_coordinate(element, i, property.role, load_double(p_, property.type))) {
      return false;
    }
    p_ += size;
  }
  // The vertex is added only after its whole record has been read, so x, y and z may appear in any
  // order.
  if (element.kind == Kind::vertex) sink_.mesh.add_vertex(vertex_[0], vertex_[1], vertex_[2]);
  return true;
}

bool BinaryBody::read_list(const Element& element, unsigned long long i, const Property& property)
{
  const std::size_t count_size = scalar_size(property.count_type);
  if (remaining() < count_size) return fail_end(element, i);
  long long n = 0;
  if (!load_integer(p_, property.count_type, n)) return fail(element, i, "list length is not a whole number");
  if (n < 0) return fail(element, i, "negative list length " + std::to_string(n));
  p_ += count_size;
  const std::size_t item_size = scalar_size(property.type);
  // Comparing with remaining() / item_size keeps n * item_size from overflowing before the check.
  if (static_cast<unsigned long long>(n) > remaining() / item_size) return fail_end(element, i);
  if (property.role == Role::indices) {
    // Only the index list needs three items; other lists may have any length, including zero.
    if (n < 3) return fail(element, i, polygon_too_small(n));
    std::string reason;
    for (long long j = 0; j < n; ++j) {
      long long index = 0;
      // Index items are of an integer type (assign_roles), so this load always yields a value.
      load_integer(p_ + j * item_size, property.type, index);
      if (!sink_.add_corner(j, index, reason)) return fail(element, i, reason);
    }
  }
  p_ += static_cast<std::size_t>(n) * item_size;
  return true;
}

// ASCII bodies are read as a stream of blank-separated tokens; line breaks
// only count lines for the messages.
class AsciiBody
{
public:
  // first_line is the file line that comes right after end_header.
  AsciiBody(const std::string& path, std::string_view body, std::size_t first_line, MeshSink& sink)
    : path_(path), p_(body.data()), end_(body.data() + body.size()), line_(first_line), sink_(sink)
  {
  }

  bool read(const Element& element);

private:
  std::string_view next();
  bool read_record(const Element& element, unsigned long long i);
  bool read_list(const Element& element, unsigned long long i, const Property& property);
  bool fail(const Element& element, unsigned long long i, const std::string& reason) const
  {
    report(path_, line_, element_label(element, i) + reason);
    return false;
  }
  bool fail_end(const Element& element, unsigned long long i) const
  {
    return fail(element, i,
                "unexpected end of file (" + std::to_string(element.count) + " " + element.name +
                  " elements announced)");
  }

  const std::string& path_;
  const char* p_;
  const char* end_;
  std::size_t line_;  // line of the last token read
  MeshSink& sink_;
  double vertex_[3] = {0, 0, 0};
};

std::string_view AsciiBody::next()
{
  std::size_t line = line_;
  while (p_ < end_ && (is_blank(*p_) || *p_ == '\n')) {
    // "\n", "\r\n" and a lone '\r' each end a line.
    if (*p_ == '\n' || (*p_ == '\r' && (p_ + 1 == end_ || p_[1] != '\n'))) ++line;
    ++p_;
  }
  const char* start = p_;
  while (p_ < end_ && !is_blank(*p_) && *p_ != '\n') ++p_;
  // At the end of the file line_ stays on the last token, where the report goes.
  if (p_ != start) line_ = line;
  return std::string_view(start, static_cast<std::size_t>(p_ - start));
}

bool AsciiBody::read(const Element& element)
{
  // An element without properties takes no tokens, so its count does not matter.
  if (element.properties.empty()) return true;  // nothing to read, however many
  const std::size_t left = static_cast<std::size_t>(end_ - p_);
  // A vertex takes at least 6 bytes ("0 0 0\n"), a face at least 8, the last one less.
  if (element.kind == Kind::vertex) sink_.mesh.expect_vertices(bounded_reserve(element.count, left / 5 + 1));
  if (element.kind == Kind::face) sink_.mesh.expect_triangles(bounded_reserve(element.count, left / 7 + 1));
  for (unsigned long long i = 0; i < element.count; ++i) {
    if (!read_record(element, i)) return false;
  }
  return true;
}

bool AsciiBody::read_record(const Element& element, unsigned long long i)
{
  for (const Property& property : element.properties) {
    if (property.is_list) {
      if (!read_list(element, i, property)) return false;
      continue;
    }
    const std::string_view token = next();
    if (token.empty()) return fail_end(element, i);
    double value = 0;
    const NumberStatus status = parse_double(token, value);
    // Values of skipped properties must still be numbers; being out of range or non-finite matters
    // only for coordinates.
    if (status == NumberStatus::unreadable) return fail(element, i, "unreadable number " + quoted(token));
    if (property.role == Role::skip) continue;
    if (status == NumberStatus::out_of_range) return fail(element, i, "coordinate " + quoted(token) + " out of range");
    if (!std::isfinite(value)) return fail(element, i, "non-finite coordinate " + quoted(token));
    vertex_[static_cast<int>(property.role) - static_cast<int>(Role::x)] = value;
  }
  if (element.kind == Kind::vertex) sink_.mesh.add_vertex(vertex_[0], vertex_[1], vertex_[2]);
  return true;
}

bool AsciiBody::read_list(const Element& element, unsigned long long i, const Property& property)
{
  const std::string_view count_token = next();
  if (count_token.empty()) return fail_end(element, i);
  long long n = 0;
  double whole = 0;
  // A length is first read as an integer; the float form is a fallback only when count_type is a
  // float type.
  if (parse_integer(count_token, n) != NumberStatus::ok) {
    // A list length of a float type may be written as "3.0".
    if (is_integer(property.count_type) || parse_double(count_token, whole) != NumberStatus::ok ||
        !(whole >= 0 && whole <= 1e15) || whole != std::floor(whole)) {
      return fail(element, i, "unreadable list length " + quoted(count_token));
    }
    n = static_cast<long long>(whole);
  }
  if (n < 0) return fail(element, i, "negative list length " + std::to_string(n));
  if (property.role == Role::indices && n < 3) return fail(element, i, polygon_too_small(n));
  std::string reason;
  // Ends at the end of the file whatever n says.
  for (long long j = 0; j < n; ++j) {
    const std::string_view token = next();
    if (token.empty()) return fail_end(element, i);
    // Items of lists no role uses are only checked to be readable numbers.
    if (property.role != Role::indices) {
      double ignored = 0;
      if (parse_double(token, ignored) == NumberStatus::unreadable) {
        return fail(element, i, "unreadable number " + quoted(token));
      }
      continue;
    }
    long long index = 0;
    const NumberStatus status = parse_integer(token, index);
    if (status == NumberStatus::unreadable) return fail(element, i, "unreadable vertex index " + quoted(token));
    // -1 makes add_corner fail; its message is then replaced by one that shows the original token.
    if (status == NumberStatus::out_of_range) index = -1;
    if (!sink_.add_corner(j, index, reason)) {
      if (status == NumberStatus::out_of_range) reason = "vertex index " + quoted(token) + " out of range";
      return fail(element, i, reason);
    }
  }
  return true;
}

bool read_ply_bytes(const std::string& path, std::string_view bytes, MeshBuilder& mesh)
{
  Header header;
  // Roles must be assigned before the body is read, since the body readers act on them.
  if (!HeaderParser(path, bytes).parse(header) || !assign_roles(path, header)) return false;
  const std::string_view body = bytes.substr(header.body_offset);
  MeshSink sink(mesh, header.n_vertices);
  if (header.format == Format::ascii) {
    // The ASCII reader's line count starts on the line after the header, so its messages carry
    // file line numbers.
    AsciiBody reader(path, body, header.lines_in_header + 1, sink);
    for (const Element& element : header.elements) {
      if (!reader.read(element)) return false;
    }
  } else {
    BinaryBody reader(path, header, body, sink);
    // Elements are read one after another from one position, so an element of unknown name still
    // has to be walked to reach the next one.
    for (const Element& element : header.elements) {
      if (!reader.read(element)) return false;
    }
  }
  // A vertex element announced with count 0 ends up here.
  if (mesh.vertex_count() == 0) {
    report(path, "no vertices in file");
    return false;
  }
  return true;
}

}  // namespace

bool readPLY(const std::string& path, Eigen::MatrixXd& V, Eigen::MatrixXi& F)
{
  mesh_file::FileBytes bytes;
  mesh_file::MeshBuilder mesh(V, F);
  // On any failure V and F are cleared, so a caller never gets a partly read mesh.
  if (!mesh_file::read_file(path, bytes) || !read_ply_bytes(path, bytes.view(), mesh)) {
    mesh_file::clear_mesh(V, F);
    return false;
  }
  // Called only after the whole file has been read without error.
  mesh.finish();
  return true;
}

}  // namespace igl
