#pragma once
// Pieces shared by the mesh file readers: whole-file reading, one-line error
// reports, number parsing with std::from_chars, line splitting, polygon fans
// and the hand-over of the parsed data to the output matrices.
#include <Eigen/Core>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace igl {
namespace mesh_file {

/// The bytes of a whole file. The buffer is not zero-filled before reading,
/// so that a large file is written into memory once.
class FileBytes
{
public:
  std::string_view view() const { return std::string_view(data_.get(), size_); }

private:
  friend bool read_file(const std::string& path, FileBytes& bytes);
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
};

/// Reads the whole file into `bytes`.
/// @return false, after one line "path: reason" on standard error, when the
///         file cannot be opened or read; `bytes` is then empty.
bool read_file(const std::string& path, FileBytes& bytes);

/// Prints "path:line: reason" as one line on standard error.
void report(const std::string& path, std::size_t line, const std::string& reason);

/// Prints "path: reason" as one line on standard error (no line number applies).
void report(const std::string& path, const std::string& reason);

/// `token` in single quotes for a message; bytes that are not printable ASCII
/// become '?', and a long token is cut to its first 40 bytes followed by "...".
std::string quoted(std::string_view token);

/// Space, tab, carriage return, vertical tab or form feed (not the line feed).
inline bool is_blank(char c)
{
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

/// Splits a text into lines and counts them (the first line is 1). A line
/// ends at "\n", at "\r\n" or at a lone '\r', so files written with any of
/// the three conventions (or a mix) read the same.
class LineReader
{
public:
  LineReader(const char* begin, const char* end);

  /// The next line without its line end; false once the text is used up.
  bool next(std::string_view& line);

  /// Number of the line last returned by next() (0 before the first call).
  std::size_t line_number() const { return line_; }

  /// Start of the text not yet returned.
  const char* position() const { return p_; }

private:
  const char* p_;
  const char* end_;
  // The first '\n' at or after p_ (end_ when there is none): found once, so
  // that a text of lone '\r' line ends is not searched to its end per line.
  const char* newline_;
  std::size_t line_ = 0;
};

/// Takes the next blank-separated token off the front of `text`. A '#' starts
/// a comment that runs to the end of `text`. Returns an empty token when no
/// token is left; `text` then becomes empty.
std::string_view next_token(std::string_view& text);

enum class NumberStatus { ok, unreadable, out_of_range };

/// Parses the whole token as a decimal floating-point number (an optional
/// leading '+' is accepted). "inf" and "nan" parse as such: callers that need
/// finite values check std::isfinite. A value beyond the range of double,
/// either way, is out_of_range.
NumberStatus parse_double(std::string_view token, double& value);

/// Takes three finite coordinates off the front of a vertex record's text.
/// @return false with a one-line reason when a coordinate is missing,
///         unreadable, out of range or not finite.
bool parse_coordinates(std::string_view& text, double xyz[3], std::string& reason);

/// Takes every value left in a record's text after the ones a reader uses
/// (the w or colour of an OBJ vertex, the colour of an OFF face, ...) and
/// counts them.
/// @return false with a one-line reason when one of them is not a finite
///         number; `what` names what they follow ("the vertex coordinates").
bool count_extra_numbers(std::string_view& text, const char* what, std::size_t& count, std::string& reason);

/// Parses the whole token as a decimal integer with an optional '-'.
NumberStatus parse_integer(std::string_view token, long long& value);

/// Fills the output matrices of a reader in place: no copy once parsed, and
/// the outputs' memory is reused when their size already fits. Both grow past
/// what was expected when the file holds more; finish() trims them.
class MeshBuilder
{
public:
  /// Outputs that do not have 3 columns are emptied first.
  MeshBuilder(Eigen::MatrixXd& V, Eigen::MatrixXi& F);

  /// Sizes V for `n` vertices (a guess that need not be exact).
  void expect_vertices(std::size_t n);
  /// Sizes F for `n` triangles (a guess that need not be exact).
  void expect_triangles(std::size_t n);

  void add_vertex(double x, double y, double z)
  {
    if (n_vertices_ == V_.rows()) grow(V_);
    V_(n_vertices_, 0) = x;
    V_(n_vertices_, 1) = y;
    V_(n_vertices_, 2) = z;
    ++n_vertices_;
  }

  void add_triangle(int a, int b, int c)
  {
    if (n_triangles_ == F_.rows()) grow(F_);
    F_(n_triangles_, 0) = a;
    F_(n_triangles_, 1) = b;
    F_(n_triangles_, 2) = c;
    ++n_triangles_;
  }

  /// Adds the fan triangles (c[0], c[k], c[k+1]), k = 1 .. n-2, of a polygon
  /// with n >= 3 corners.
  void add_fan(const int* corners, std::size_t n);

  Eigen::Index vertex_count() const { return n_vertices_; }

  /// Trims V to #V by 3 and F to #F by 3 (0 by 3 when there are no triangles).
  void finish();

private:
  template <typename Matrix>
  static void grow(Matrix& M)
  {
    M.conservativeResize(M.rows() < 16 ? 16 : 2 * M.rows(), 3);
  }

  Eigen::MatrixXd& V_;
  Eigen::MatrixXi& F_;
  Eigen::Index n_vertices_ = 0;
  Eigen::Index n_triangles_ = 0;
};

/// Leaves V and F empty (0 by 3), as every reader does on failure.
void clear_mesh(Eigen::MatrixXd& V, Eigen::MatrixXi& F);

/// Smallest of `announced` and `limit`: what a reader may reserve for a count
/// that the file announces but has not yet proved by its size.
inline std::size_t bounded_reserve(unsigned long long announced, std::size_t limit)
{
  return announced < limit ? static_cast<std::size_t>(announced) : limit;
}

}  // namespace mesh_file
}  // namespace igl
