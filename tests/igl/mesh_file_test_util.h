#pragma once
// Helpers for the mesh file reader and writer tests: unique temp files,
// reading with standard error captured, and checks of failure reports.
#include <gtest/gtest.h>

#include <Eigen/Core>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace mesh_file_test {

using Reader = bool (*)(const std::string&, Eigen::MatrixXd&, Eigen::MatrixXi&);

// Removes the files made by temp_path when the test program ends.
class TempFiles
{
public:
  ~TempFiles()
  {
    for (const std::string& path : paths) std::remove(path.c_str());
  }
  std::vector<std::string> paths;
};

inline TempFiles temp_files;

// A path in the test temp directory named after the running test, so that
// tests run in parallel never share a file.
inline std::string temp_path(const std::string& suffix)
{
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  static int counter = 0;
  const std::string path = testing::TempDir() + "mesh_file_" + name + "_" + std::to_string(counter++) + suffix;
  temp_files.paths.push_back(path);
  return path;
}

// Replaces the file at `path` with `bytes`.
inline void write_file_at(const std::string& path, const std::string& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  EXPECT_TRUE(out.good()) << path;
}

// A new temp file holding `bytes`; returns its path.
inline std::string write_file(const std::string& suffix, const std::string& bytes)
{
  const std::string path = temp_path(suffix);
  write_file_at(path, bytes);
  return path;
}

inline std::string read_bytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct ReadResult {
  bool ok = false;
  Eigen::MatrixXd V;
  Eigen::MatrixXi F;
  std::string error;  // what the reader printed on standard error
};

// Runs the reader on outputs that hold something beforehand, so that a reader
// that forgets to empty them on failure is caught.
inline ReadResult read_capturing(Reader reader, const std::string& path)
{
  ReadResult result;
  result.V = Eigen::MatrixXd::Constant(2, 3, 7.0);
  result.F = Eigen::MatrixXi::Constant(2, 3, 1);
  testing::internal::CaptureStderr();
  result.ok = reader(path, result.V, result.F);
  result.error = testing::internal::GetCapturedStderr();
  return result;
}

// A failed read: false, empty outputs, and exactly one line on standard error
// that starts with the path followed by `where` (":3: " for line 3, ": " when
// no line applies, ": face 2: " for an element of a binary PLY file) and
// contains `reason`.
inline void expect_failure(const ReadResult& result, const std::string& path, const std::string& where,
                           const std::string& reason)
{
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.V.rows(), 0);
  EXPECT_EQ(result.F.rows(), 0);
  EXPECT_EQ(result.V.size(), 0);
  EXPECT_EQ(result.F.size(), 0);
  EXPECT_EQ(std::count(result.error.begin(), result.error.end(), '\n'), 1) << result.error;
  EXPECT_EQ(result.error.rfind(path + where, 0), 0u) << "expected prefix '" << path + where << "' in: " << result.error;
  EXPECT_NE(result.error.find(reason), std::string::npos) << "expected '" << reason << "' in: " << result.error;
}

// Rows of small matrices written inline in the tables.
inline Eigen::MatrixXd rows_d(const std::vector<std::vector<double>>& rows)
{
  Eigen::MatrixXd M(static_cast<Eigen::Index>(rows.size()), 3);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (int c = 0; c < 3; ++c) M(static_cast<Eigen::Index>(r), c) = rows[r][static_cast<std::size_t>(c)];
  }
  return M;
}

inline Eigen::MatrixXi rows_i(const std::vector<std::vector<int>>& rows)
{
  Eigen::MatrixXi M(static_cast<Eigen::Index>(rows.size()), 3);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (int c = 0; c < 3; ++c) M(static_cast<Eigen::Index>(r), c) = rows[r][static_cast<std::size_t>(c)];
  }
  return M;
}

// A successful read that gives exactly V and F (same shape, same values).
inline void expect_mesh(const ReadResult& result, const Eigen::MatrixXd& V, const Eigen::MatrixXi& F)
{
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.error, "");
  ASSERT_EQ(result.V.rows(), V.rows());
  ASSERT_EQ(result.V.cols(), 3);
  ASSERT_EQ(result.F.rows(), F.rows());
  ASSERT_EQ(result.F.cols(), 3);
  EXPECT_TRUE(result.V == V) << "read:\n" << result.V << "\nexpected:\n" << V;
  EXPECT_TRUE(result.F == F) << "read:\n" << result.F << "\nexpected:\n" << F;
}

// Bytes of a binary PLY body, in the chosen byte order.
class BinaryWriter
{
public:
  explicit BinaryWriter(bool big_endian) : big_endian_(big_endian) {}

  template <typename T>
  BinaryWriter& put(T value)
  {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    const std::uint16_t probe = 1;
    const bool host_big_endian = *reinterpret_cast<const unsigned char*>(&probe) == 0;
    if (big_endian_ != host_big_endian) std::reverse(bytes, bytes + sizeof(T));
    data.append(reinterpret_cast<const char*>(bytes), sizeof(T));
    return *this;
  }

  std::string data;

private:
  bool big_endian_;
};

// Text of a double that reads back as the same double.
inline std::string exact(double value)
{
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// The mesh as OFF text.
inline std::string off_text(const Eigen::MatrixXd& V, const Eigen::MatrixXi& F)
{
  std::string text = "OFF\n" + std::to_string(V.rows()) + " " + std::to_string(F.rows()) + " 0\n";
  for (Eigen::Index v = 0; v < V.rows(); ++v) {
    text += exact(V(v, 0)) + " " + exact(V(v, 1)) + " " + exact(V(v, 2)) + "\n";
  }
  for (Eigen::Index f = 0; f < F.rows(); ++f) {
    text += "3 " + std::to_string(F(f, 0)) + " " + std::to_string(F(f, 1)) + " " + std::to_string(F(f, 2)) + "\n";
  }
  return text;
}

// The mesh as PLY: double coordinates, faces as uchar/int lists.
inline std::string ply_bytes(const Eigen::MatrixXd& V, const Eigen::MatrixXi& F, const std::string& format)
{
  std::string bytes = "ply\nformat " + format + " 1.0\nelement vertex " + std::to_string(V.rows()) +
                      "\nproperty double x\nproperty double y\nproperty double z\nelement face " +
                      std::to_string(F.rows()) + "\nproperty list uchar int vertex_indices\nend_header\n";
  if (format == "ascii") {
    for (Eigen::Index v = 0; v < V.rows(); ++v) {
      bytes += exact(V(v, 0)) + " " + exact(V(v, 1)) + " " + exact(V(v, 2)) + "\n";
    }
    for (Eigen::Index f = 0; f < F.rows(); ++f) {
      bytes += "3 " + std::to_string(F(f, 0)) + " " + std::to_string(F(f, 1)) + " " + std::to_string(F(f, 2)) + "\n";
    }
    return bytes;
  }
  BinaryWriter out(format == "binary_big_endian");
  for (Eigen::Index v = 0; v < V.rows(); ++v) out.put(V(v, 0)).put(V(v, 1)).put(V(v, 2));
  for (Eigen::Index f = 0; f < F.rows(); ++f) {
    out.put(std::uint8_t{3}).put(std::int32_t{F(f, 0)}).put(std::int32_t{F(f, 1)}).put(std::int32_t{F(f, 2)});
  }
  return bytes + out.data;
}

}  // namespace mesh_file_test
