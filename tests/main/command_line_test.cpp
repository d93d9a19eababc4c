// The command line into the run settings, the echo line and load_mesh by extension.

#include "load_mesh.h"
#include "run_settings.h"
#include "saved_run_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Printed by read_command_line when fewer than two arguments follow the program name. In that case
// the call still succeeds and leaves every setting at its default, as the first two cases show.
const char* const kUsage =
    "the command format should be : programName src_file tgt_file cons_file\n";

/// Puts the run settings back after each test.
class RunSettings : public ::testing::Test {
 protected:
  SavedRunSettings saved;
};

// Expected result for one argument list. On refusal, all four settings must still hold the
// defaults the loop put in, so a bad weight leaves the file names unchanged as well.
struct CommandLineCase {
  std::vector<const char*> args;  // after the program name
  bool ok;
  std::string src, tgt, cons;
  double w;
  std::string output;  // of read_command_line and then print_run_settings (when ok)
};

const std::string kDefSrc = "E:\\Hesk\\Ulvane\\horse_ref.obj";
const std::string kDefTgt = "E:\\Hesk\\Ulvane\\camel_ref.obj";
const std::string kDefCons = "E:\\Hesk\\Ulvane\\horse_camel.cons";

TEST_F(RunSettings, CompiledInDefaults) {
  EXPECT_EQ(src_file, kDefSrc);
  EXPECT_EQ(tgt_file, kDefTgt);
  EXPECT_EQ(cons_file, kDefCons);
  EXPECT_EQ(w_closest_end, 100.0);
  EXPECT_STREQ(out_file, "out.obj");
}

TEST_F(RunSettings, ArgumentsFillTheSettings) {
  const std::string defaults_echo = kDefSrc + "\t" + kDefTgt + "\t" + kDefCons + "\t100\n";
  // With exactly two arguments, the constraint file becomes "corres.cons" instead of the default.
  // The echo writes the weight with six significant digits, so 123.456789 is shown as 123.457.
  // Leading blanks before the weight are skipped, text after the number is ignored, and arguments
  // past the fourth are ignored too.
  const CommandLineCase cases[] = {
      {{}, true, kDefSrc, kDefTgt, kDefCons, 100, std::string(kUsage) + defaults_echo},
      {{"only.obj"}, true, kDefSrc, kDefTgt, kDefCons, 100, std::string(kUsage) + defaults_echo},
      {{"a.obj", "b.off"}, true, "a.obj", "b.off", "corres.cons", 100,
       "a.obj\tb.off\tcorres.cons\t100\n"},
      {{"a.obj", "b.off", "m.cons"}, true, "a.obj", "b.off", "m.cons", 100,
       "a.obj\tb.off\tm.cons\t100\n"},
      {{"a.obj", "b.off", "m.cons", "250.5"}, true, "a.obj", "b.off", "m.cons", 250.5,
       "a.obj\tb.off\tm.cons\t250.5\n"},
      {{"a.obj", "b.off", "m.cons", "  1e3xyz"}, true, "a.obj", "b.off", "m.cons", 1000,
       "a.obj\tb.off\tm.cons\t1000\n"},
      {{"a.obj", "b.off", "m.cons", "0.5", "extra", "more"}, true, "a.obj", "b.off", "m.cons", 0.5,
       "a.obj\tb.off\tm.cons\t0.5\n"},
      {{"a.obj", "b.off", "m.cons", "-3"}, true, "a.obj", "b.off", "m.cons", -3,
       "a.obj\tb.off\tm.cons\t-3\n"},
      {{"a.obj", "b.off", "m.cons", "123.456789"}, true, "a.obj", "b.off", "m.cons", 123.456789,
       "a.obj\tb.off\tm.cons\t123.457\n"},
      {{"a.obj", "b.off", "", "7"}, true, "a.obj", "b.off", "", 7, "a.obj\tb.off\t\t7\n"},
      {{"a.obj", "b.off", "m.cons", "abc"}, false, kDefSrc, kDefTgt, kDefCons, 100,
       "command line: argument 4 \"abc\" (the closest-point weight bound) is not a number\n"},
      {{"a.obj", "b.off", "m.cons", ""}, false, kDefSrc, kDefTgt, kDefCons, 100,
       "command line: argument 4 \"\" (the closest-point weight bound) is not a number\n"},
      {{"a.obj", "b.off", "m.cons", "1e999"}, false, kDefSrc, kDefTgt, kDefCons, 100,
       "command line: argument 4 \"1e999\" (the closest-point weight bound) is outside the "
       "range of a double\n"},
      {{"a.obj", "b.off", "m.cons", "-1e999"}, false, kDefSrc, kDefTgt, kDefCons, 100,
       "command line: argument 4 \"-1e999\" (the closest-point weight bound) is outside the "
       "range of a double\n"},
      {{"a.obj", "b.off", "m.cons", "inf"}, false, kDefSrc, kDefTgt, kDefCons, 100,
       "command line: argument 4 \"inf\" (the closest-point weight bound) is not a number\n"},
      {{"a.obj", "b.off", "m.cons", "nan"}, false, kDefSrc, kDefTgt, kDefCons, 100,
       "command line: argument 4 \"nan\" (the closest-point weight bound) is not a number\n"},
  };
  for (const CommandLineCase& c : cases) {
    // read_command_line writes these globals, so they are reset for each case. Otherwise a case
    // expecting the defaults would see the values left by the case before it.
    src_file = kDefSrc;
    tgt_file = kDefTgt;
    cons_file = kDefCons;
    w_closest_end = 100.0;
    // argv[0] is the program name, so the case arguments start at argv[1]. This is why the weight
    // is called "argument 4" in the messages.
    std::vector<const char*> argv{"corres_viewer"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // Brackets around each argument make an empty string visible as [] in the failure trace.
    std::string trace = std::to_string(c.args.size()) + " arguments:";
    for (const char* a : c.args) trace += std::string(" [") + a + "]";
    SCOPED_TRACE(trace);

    testing::internal::CaptureStdout();
    const bool ok = read_command_line(int(argv.size()), argv.data());
    // The settings are echoed only after success, so a refused case expects its error line and
    // nothing else.
    if (ok) print_run_settings();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(out, c.output);
    EXPECT_EQ(src_file, c.src);
    EXPECT_EQ(tgt_file, c.tgt);
    EXPECT_EQ(cons_file, c.cons);
    EXPECT_EQ(w_closest_end, c.w);
  }
}

TEST_F(RunSettings, WeightIsTheLeadingDecimalNumber) {
  const char* const kNoNumber = "is not a number";
  const char* const kTooLarge = "is outside the range of a double";
  const struct {
    const char* text;
    const char* refused;  // the reason, or nullptr when the text is read
    double w;
    const char* echo;  // the weight as the echo line writes it
  } cases[] = {
      // Decimal only: a hexadecimal prefix is the number 0 followed by text.
      {"0x10", nullptr, 0, "0"},
      {"0X1p4", nullptr, 0, "0"},
      {"0x", nullptr, 0, "0"},
      // Every finite double, subnormal ones and the largest included.
      {"1e-310", nullptr, 1e-310, "1e-310"},
      {"-4.9406564584124654e-324", nullptr, -4.9406564584124654e-324, "-4.94066e-324"},
      {"1e-400", nullptr, 0, "0"},  // nearer to 0 than to any double
      {"1.7976931348623157e308", nullptr, 1.7976931348623157e308, "1.79769e+308"},
      {"1.8e308", kTooLarge, 100, nullptr},
      {"-1.8e308junk", kTooLarge, 100, nullptr},
      // inf and nan are no decimal numbers, in any spelling.
      {"-inf", kNoNumber, 100, nullptr},
      {"Infinity", kNoNumber, 100, nullptr},
      {"NAN(1)", kNoNumber, 100, nullptr},
      // The forms of a decimal number, and where it ends.
      {".5", nullptr, 0.5, "0.5"},
      {"5.", nullptr, 5, "5"},
      {"+2", nullptr, 2, "2"},
      {" \t\n31", nullptr, 31, "31"},
      {"-.25e2", nullptr, -25, "-25"},
      {"2.5E+1", nullptr, 25, "25"},
      {"1e", nullptr, 1, "1"},
      {"2e+x", nullptr, 2, "2"},
      {"1.5.3", nullptr, 1.5, "1.5"},
      {"7,5", nullptr, 7, "7"},
      {"00012", nullptr, 12, "12"},
      {".", kNoNumber, 100, nullptr},
      {"-", kNoNumber, 100, nullptr},
      {"e5", kNoNumber, 100, nullptr},
      {"- 5", kNoNumber, 100, nullptr},
  };
  // The weight is read as a decimal number only. "0x10" stops after the 0 and gives 0. Underflow
  // is accepted and gives 0 (1e-400), while overflow past the largest double is refused. The
  // number ends at the first character that cannot continue it, so "1e" gives 1 and "7,5" gives 7.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Reset to 100 so that a refused case shows the weight was left alone, not carried over from
    // the case before.
    w_closest_end = 100.0;
    // The three file names are fixed, so only the fifth entry decides whether the call succeeds.
    const char* argv[] = {"corres_viewer", "a.obj", "b.off", "m.cons", c.text};
    testing::internal::CaptureStdout();
    const bool ok = read_command_line(5, argv);
    if (ok) print_run_settings();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ok, c.refused == nullptr);
    EXPECT_EQ(w_closest_end, c.w);
    if (c.refused != nullptr)
      EXPECT_EQ(out, std::string("command line: argument 4 \"") + c.text +
                         "\" (the closest-point weight bound) " + c.refused + "\n");
    else
      EXPECT_EQ(out, std::string("a.obj\tb.off\tm.cons\t") + c.echo + "\n");
  }
}

// ---- load_mesh ---------------------------------------------------------------

std::string temp_dir() {
  // The suite and test names give each test its own folder under the gtest temp directory, so no
  // two tests share files.
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return ::testing::TempDir() + info->test_suite_name() + "_" + info->name();
}

void write_file(const std::string& path, const std::string& text) {
  // Binary mode writes the text byte for byte, with no newline translation.
  std::ofstream out(path, std::ios::binary);
  out << text;
}

const char* const kObj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
// The OFF header gives 3 vertices, 1 face and 0 edges; the face line starts with its corner count
// and uses 0-based indices.
const char* const kOff = "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
const char* const kPly =
    "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
    "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n"
    "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";

TEST(LoadMesh, ExtensionChoosesTheReader) {
  const std::string dir = temp_dir();
  // Creates two folders whose names contain dots, "folder.obj" and "v1.2". This checks that the
  // extension is taken from the file name, not from the last dot anywhere in the path.
  ASSERT_EQ(system(("mkdir -p '" + dir + "/folder.obj' '" + dir + "/v1.2'").c_str()), 0);
  struct Case {
    std::string name;  // below the test's folder
    const char* content;
    bool ok;
    std::string output;  // on standard output
  };
  // Only all-lowercase or all-uppercase extensions are accepted, so "m.Obj" fails. The extension
  // is what follows the last dot: "two.dots.obj" loads, but "m.obj.bak" does not. A rejected
  // extension or a failed reader prints nothing.
  const Case cases[] = {
      {"m.obj", kObj, true, ""},
      {"m.OBJ", kObj, true, ""},
      {"m.off", kOff, true, ""},
      {"m.OFF", kOff, true, ""},
      {"m.ply", kPly, true, ""},
      {"m.PLY", kPly, true, ""},
      {"two.dots.obj", kObj, true, ""},
      {"m.Obj", kObj, false, ""},
      {"m.oBJ", kObj, false, ""},
      {"m.Ply", kPly, false, ""},
      {"m.", kObj, false, ""},
      {"m.stl", kObj, false, ""},
      {"m.obj.bak", kObj, false, ""},
      {"folder.obj/mesh", kObj, false, ""},  // the last dot lies in the folder name
      {"v1.2/mesh", kObj, false, ""},
      {"m.off", kObj, false, ""},  // right extension, wrong content: the reader fails
  };
  for (const Case& c : cases) {
    const std::string path = dir + "/" + c.name;
    write_file(path, c.content);
    SCOPED_TRACE(c.name);
    Eigen::MatrixXd V;
    Eigen::MatrixXi F;
    testing::internal::CaptureStdout();
    const bool ok = load_mesh(path, V, F);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
    EXPECT_EQ(ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(V.rows(), 3);
      EXPECT_EQ(F.rows(), 1);
    }
  }
}

TEST(LoadMesh, NameWithoutADotIsReported) {
  Eigen::MatrixXd V;
  Eigen::MatrixXi F;
  testing::internal::CaptureStdout();
  // A path with no dot at all is the one failure that prints a message. Note that there is no
  // space after the colon.
  EXPECT_FALSE(load_mesh("meshes/horse", V, F));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error: No file extension found in :meshes/horse\n");
}

TEST_F(RunSettings, UnreadableSourceStopsBeforeTheTarget) {
  const std::string dir = temp_dir();
  ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
  write_file(dir + "/t.obj", kObj);
  src_file = dir + "/missing.obj";
  tgt_file = dir + "/t.obj";
  // The target is emptied so that, after the source fails, a row count of 0 shows the target was
  // never read.
  V_tgt.resize(0, 3);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(load_meshes());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "read model failed!\n");
  EXPECT_EQ(V_tgt.rows(), 0);  // the target was not read

  src_file = dir + "/t.obj";
  // Once the source loads, a target without an extension prints the load_mesh error first and then
  // the load_meshes failure line.
  tgt_file = dir + "/t";
  testing::internal::CaptureStdout();
  EXPECT_FALSE(load_meshes());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error: No file extension found in :" + dir + "/t\nread model failed!\n");

  tgt_file = dir + "/t.obj";
  testing::internal::CaptureStdout();
  // Success prints nothing, and both globals then hold the three-vertex triangle.
  EXPECT_TRUE(load_meshes());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(V_src.rows(), 3);
  EXPECT_EQ(V_tgt.rows(), 3);
}

}  // namespace
