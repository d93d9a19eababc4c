/*
 * Helpers shared by the mesh readers. read_file loads a whole file into a FileBytes buffer, and
 * LineReader walks that buffer line by line. next_token and the parse functions split each record
 * and convert its numbers. MeshBuilder writes vertices and triangles straight into the caller's
 * matrices. Each failure goes to standard error as one line through report, with tokens passed
 * through quoted so that odd bytes cannot garble the message.
 */
#include "mesh_file_parsing.h"

#include <cerrno>
#include <cmath>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace igl {
namespace mesh_file {

namespace {

std::string errno_text(int error) { return std::strerror(error); }

}  // namespace

bool read_file(const std::string& path, FileBytes& bytes)
{
  // bytes is emptied first, so every failure path below leaves it empty.
  bytes.data_.reset();
  bytes.size_ = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    report(path, "cannot open file (" + errno_text(errno) + ")");
    return false;
  }
  // The size is only a guess (a directory, for one, reports nonsense): the
  // first small read checks that the file can be read at all, and the loop
  // reads until the end of the file whatever its size.
  long size = -1;
  // A failed seek leaves size at -1; a size of 0 or less gives no guess, and the buffer then
  // simply doubles.
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  std::rewind(file);
  // The +1 lets the read at the guessed size come up short, which is how the loop sees the end
  // without growing again. For example, a 100000-byte file grows the buffer from 65536 to 100001
  // bytes; the next read gets 34464 of the 34465 bytes asked for, and the loop stops.
  const std::size_t guess = size > 0 ? static_cast<std::size_t>(size) + 1 : 0;
  std::size_t capacity = 1 << 16;
  std::unique_ptr<char[]> buffer(new char[capacity]);
  std::size_t used = 0;
  bool failed = false;
  int error = 0;
  for (;;) {
    if (used == capacity) {
      // Once the guess is used up, because the file is bigger than reported, the buffer doubles.
      capacity = guess > used ? guess : 2 * used;
      std::unique_ptr<char[]> bigger(new char[capacity]);
      std::memcpy(bigger.get(), buffer.get(), used);
      buffer = std::move(bigger);
    }
    const std::size_t wanted = capacity - used;
    const std::size_t got = std::fread(buffer.get() + used, 1, wanted, file);
    used += got;
    if (got < wanted) {  // end of file or an error
      if (std::ferror(file)) {
        failed = true;
        // errno is taken right after the failure, before fclose can change it.
        error = errno;
      }
      break;
    }
  }
  std::fclose(file);
  if (failed) {
    report(path, "cannot read file (" + errno_text(error) + ")");
    return false;
  }
  // The buffer can be larger than used; size_ bounds what view() shows.
  bytes.data_ = std::move(buffer);
  bytes.size_ = used;
  return true;
}

void report(const std::string& path, std::size_t line, const std::string& reason)
{
  std::fprintf(stderr, "%s:%zu: %s\n", path.c_str(), line, reason.c_str());
}

void report(const std::string& path, const std::string& reason)
{
  std::fprintf(stderr, "%s: %s\n", path.c_str(), reason.c_str());
}

std::string quoted(std::string_view token)
{
  constexpr std::size_t max_shown = 40;
  std::string text = "'";
  for (std::size_t i = 0; i < token.size() && i < max_shown; ++i) {
    const char c = token[i];
    // Bytes outside 0x20..0x7e become '?'. That includes tabs, and bytes with the high bit set,
    // which are negative where char is signed.
    text += (c >= 0x20 && c < 0x7f) ? c : '?';
  }
  if (token.size() > max_shown) text += "...";
  text += "'";
  return text;
}

namespace {

// The first '\n' in [p, end), or end.
const char* find_newline(const char* p, const char* end)
{
  // memchr needs a non-negative length, so a p at or past end returns end at once.
  if (p >= end) return end;
  const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
  return found ? static_cast<const char*>(found) : end;
}

}  // namespace

LineReader::LineReader(const char* begin, const char* end)
  : p_(begin), end_(end), newline_(find_newline(begin, end))
{
}

bool LineReader::next(std::string_view& line)
{
  if (p_ >= end_) return false;
  // newline_ goes stale only once p_ has passed it; after a lone '\r' line end it is still ahead
  // and is reused. Only then is the next '\n' searched for.
  if (newline_ < p_) newline_ = find_newline(p_, end_);
  // A '\r' before the next '\n' ends the line there.
  const void* cr = std::memchr(p_, '\r', static_cast<std::size_t>(newline_ - p_));
  const char* line_end = cr ? static_cast<const char*>(cr) : newline_;
  line = std::string_view(p_, static_cast<std::size_t>(line_end - p_));
  // A last line with no line end leaves p_ at end_, so the next call returns false. A text ending
  // in "\n" yields no extra empty line.
  if (line_end == end_) {
    p_ = end_;
  } else if (*line_end == '\r' && line_end + 1 < end_ && line_end[1] == '\n') {
    p_ = line_end + 2;
  } else {
    p_ = line_end + 1;
  }
  ++line_;
  return true;
}

std::string_view next_token(std::string_view& text)
{
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && is_blank(text[i])) ++i;
  // A '#' where a token would start ends all of text. For example, "1 # 2" yields "1", then an
  // empty token.
  if (i == n || text[i] == '#') {
    text = std::string_view();
    return std::string_view();
  }
  std::size_t j = i;
  while (j < n && !is_blank(text[j]) && text[j] != '#') ++j;
  std::string_view token = text.substr(i, j - i);
  text.remove_prefix(j);
  return token;
}

NumberStatus parse_double(std::string_view token, double& value)
{
  const char* first = token.data();
  const char* last = first + token.size();
  // std::from_chars rejects a leading '+', so the '+' is skipped by hand.
  if (first != last && *first == '+') {
    ++first;
    // "+-1" or a lone "+" is not a number.
    if (first == last || *first == '-') return NumberStatus::unreadable;
  }
  const std::from_chars_result result = std::from_chars(first, last, value);
  // out_of_range applies only when the whole token was consumed; a token with trailing junk is
  // unreadable whatever its value. For example, "1e999" is out_of_range, but "1e999x" is
  // unreadable.
  if (result.ec == std::errc::result_out_of_range && result.ptr == last) return NumberStatus::out_of_range;
  if (result.ec != std::errc() || result.ptr != last) return NumberStatus::unreadable;
  return NumberStatus::ok;
}

NumberStatus parse_integer(std::string_view token, long long& value)
{
  const char* first = token.data();
  const char* last = first + token.size();
  // No '+' is skipped here, so "+5" is unreadable.
  const std::from_chars_result result = std::from_chars(first, last, value);
  if (result.ec == std::errc::result_out_of_range && result.ptr == last) return NumberStatus::out_of_range;
  if (result.ec != std::errc() || result.ptr != last) return NumberStatus::unreadable;
  return NumberStatus::ok;
}

MeshBuilder::MeshBuilder(Eigen::MatrixXd& V, Eigen::MatrixXi& F) : V_(V), F_(F)
{
  // An output that already has 3 columns keeps its rows and memory for reuse; make_room and finish
  // resize it later.
  if (V_.cols() != 3) V_.resize(0, 3);
  if (F_.cols() != 3) F_.resize(0, 3);
}

namespace {

// Gives M room for `rows` rows while keeping its first `used` rows.
template <typename Matrix>
void make_room(Matrix& M, Eigen::Index used, std::size_t rows)
{
  const Eigen::Index wanted = static_cast<Eigen::Index>(rows);
  // With nothing added yet, a plain resize avoids the copy that conservativeResize would make.
  // Only in this case can a guess smaller than the rows already held shrink the matrix, since no
  // rows need keeping.
  if (used == 0) {
    if (M.rows() != wanted) M.resize(wanted, 3);  // nothing to keep: no copy
  } else if (wanted > M.rows()) {
    M.conservativeResize(wanted, 3);
  }
}

}  // namespace

void MeshBuilder::expect_vertices(std::size_t n) { make_room(V_, n_vertices_, n); }

void MeshBuilder::expect_triangles(std::size_t n) { make_room(F_, n_triangles_, n); }

void MeshBuilder::add_fan(const int* corners, std::size_t n)
{
  // Fewer than 3 corners add nothing. A quad (0, 1, 2, 3) gives (0, 1, 2) and (0, 2, 3).
  for (std::size_t k = 1; k + 1 < n; ++k) add_triangle(corners[0], corners[k], corners[k + 1]);
}

void MeshBuilder::finish()
{
  // This drops the spare rows left by growth or by an overlarge guess; a matrix that is already
  // exact is not touched.
  if (V_.rows() != n_vertices_) V_.conservativeResize(n_vertices_, 3);
  if (F_.rows() != n_triangles_) F_.conservativeResize(n_triangles_, 3);
}

void clear_mesh(Eigen::MatrixXd& V, Eigen::MatrixXi& F)
{
  V.resize(0, 3);
  F.resize(0, 3);
}

bool parse_coordinates(std::string_view& text, double xyz[3], std::string& reason)
{
  // Tokens after the third coordinate stay in text for the caller, for example for
  // count_extra_numbers.
  for (int k = 0; k < 3; ++k) {
    const std::string_view token = next_token(text);
    if (token.empty()) {
      reason = "vertex has fewer than 3 coordinates";
      return false;
    }
    const NumberStatus status = parse_double(token, xyz[k]);
    if (status == NumberStatus::unreadable) {
      reason = "unreadable number " + quoted(token);
      return false;
    }
    if (status == NumberStatus::out_of_range) {
      reason = "coordinate " + quoted(token) + " out of range";
      return false;
    }
    // "inf" and "nan" parse as ok, so finiteness is tested separately.
    if (!std::isfinite(xyz[k])) {
      reason = "non-finite coordinate " + quoted(token);
      return false;
    }
  }
  return true;
}

bool count_extra_numbers(std::string_view& text, const char* what, std::size_t& count, std::string& reason)
{
  count = 0;
  // The loop stops at the first empty token, which also covers a '#' comment.
  for (std::string_view token = next_token(text); !token.empty(); token = next_token(text)) {
    double value = 0;
    // Unreadable, out-of-range and non-finite values all fail alike; count then holds the values
    // accepted before the failure.
    if (parse_double(token, value) != NumberStatus::ok || !std::isfinite(value)) {
      reason = "unexpected " + quoted(token) + " after " + what;
      return false;
    }
    ++count;
  }
  return true;
}

}  // namespace mesh_file
}  // namespace igl
