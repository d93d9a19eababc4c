/*
 * Writes a triangle mesh as OBJ text. check_mesh checks the matrix shapes and face indices before
 * the file is opened, so a rejected mesh never creates or truncates a file. BlockWriter formats
 * each line straight into a 64 KiB buffer and writes the buffer to the file only when the next
 * line might not fit. The caller must call make_room before each line and flush once at the end. A
 * write error stays recorded in the writer and is combined with the fclose result, so a failure is
 * reported once.
 */
#include "writeOBJ.h"

#include "mesh_file_parsing.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace igl {

namespace {

// Refuses shapes and indices that would give a file no reader accepts.
bool check_mesh(const std::string& path, const Eigen::MatrixXd& V, const Eigen::MatrixXi& F)
{
  // An empty V may have any column count; only a non-empty V must be #V by 3.
  if (V.rows() > 0 && V.cols() != 3) {
    mesh_file::report(path, "not written: vertex matrix has " + std::to_string(V.cols()) + " columns, 3 needed");
    return false;
  }
  if (F.rows() > 0 && F.cols() != 3) {
    mesh_file::report(path, "not written: face matrix has " + std::to_string(F.cols()) + " columns, 3 needed");
    return false;
  }
  // Every index must lie in 0 .. #V-1, so with an empty V any face fails: F(0,0) = 0 against 0
  // vertices is out of range.
  for (Eigen::Index f = 0; f < F.rows(); ++f) {
    for (Eigen::Index k = 0; k < 3; ++k) {
      if (F(f, k) < 0 || F(f, k) >= V.rows()) {
        mesh_file::report(path, "not written: face " + std::to_string(f) + " has vertex index " +
                                  std::to_string(F(f, k)) + " out of range (" + std::to_string(V.rows()) +
                                  " vertices)");
        return false;
      }
    }
  }
  return true;
}

// Formats lines into a block and hands full blocks to the file.
class BlockWriter
{
public:
  explicit BlockWriter(std::FILE* file) : file_(file) {}

  // Room for one more line of at most max_line bytes.
  void make_room()
  {
    // With 65536 bytes and max_line 128, a flush happens once used_ exceeds 65408. put and
    // put_number can then write one whole line without bounds checks.
    if (used_ + max_line > sizeof(block_)) flush();
  }
  void put(char c) { block_[used_++] = c; }
  template <typename T>
  void put_number(T value)
  {
    // Shortest text that reads back as the same value (for double).
    const std::to_chars_result result = std::to_chars(block_ + used_, block_ + sizeof(block_), value);
    // result.ptr is the end of the text just written, so used_ moves past it.
    used_ = static_cast<std::size_t>(result.ptr - block_);
  }
  void flush()
  {
    // A failed write sets failed_ for good. The block is emptied either way, so later lines keep
    // filling an empty buffer.
    if (used_ > 0 && std::fwrite(block_, 1, used_, file_) != used_) failed_ = true;
    used_ = 0;
  }
  bool failed() const { return failed_; }

  static constexpr std::size_t max_line = 128;  // "v" and three doubles of at most 24 characters

private:
  std::FILE* file_;
  char block_[1 << 16];
  std::size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace

bool writeOBJ(const std::string& path, const Eigen::MatrixXd& V, const Eigen::MatrixXi& F)
{
  if (!check_mesh(path, V, F)) return false;
  // Binary mode keeps '\n' from becoming "\r\n" on platforms that translate text mode.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    mesh_file::report(path, std::string("cannot open file for writing (") + std::strerror(errno) + ")");
    return false;
  }
  BlockWriter out(file);
  Eigen::Index non_finite = 0;
  for (Eigen::Index v = 0; v < V.rows(); ++v) {
    out.make_room();
    out.put('v');
    for (Eigen::Index k = 0; k < 3; ++k) {
      out.put(' ');
      out.put_number(V(v, k));
    }
    out.put('\n');
    // Non-finite values are still written. They are only counted, for the single warning at the
    // end.
    if (!std::isfinite(V(v, 0)) || !std::isfinite(V(v, 1)) || !std::isfinite(V(v, 2))) ++non_finite;
  }
  for (Eigen::Index f = 0; f < F.rows(); ++f) {
    out.make_room();
    out.put('f');
    for (Eigen::Index k = 0; k < 3; ++k) {
      out.put(' ');
      // OBJ indices are 1-based: face (0, 1, 2) is written "f 1 2 3".
      out.put_number(F(f, k) + 1);
    }
    out.put('\n');
  }
  out.flush();
  bool written = !out.failed();
  // errno is taken right after the failed write, before fclose can change it.
  int error = written ? 0 : errno;
  // The file is closed even after a write failure. A close error counts only when writing
  // succeeded, so the first error is the one reported.
  if (std::fclose(file) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) {
    // EIO is used when no errno was set.
    mesh_file::report(path, std::string("write failed (") + std::strerror(error != 0 ? error : EIO) + ")");
    return false;
  }
  if (non_finite > 0) {
    mesh_file::report(path, "warning: " + std::to_string(non_finite) +
                              " vertices have non-finite coordinates (written as nan or inf)");
  }
  return true;
}

}  // namespace igl
