// The program's own ends that open no window: a bad weight argument, a mesh
// that cannot be read, and no display to open a window on.

#include "run_program.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

namespace {

class ProgramExit : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = ::testing::TempDir() + "program_exit_" + info->name();
    ASSERT_EQ(system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
  }

  /// Runs the program to its end; false when it did not end within a minute.
  bool run(const std::vector<std::string>& args, int& status,
           const std::vector<std::string>& unset = {}) {
    ChildProcess child;
    if (!child.start(program_path(), args, dir, dir + "/out.txt", dir + "/err.txt", unset))
      return false;
    const bool ended = child.wait_exit(60, status);
    out = read_text(dir + "/out.txt");
    err = read_text(dir + "/err.txt");
    return ended;
  }

  std::string examples(const char* name) const {
    return std::string(CT_SOURCE_DIR) + "/examples/" + name;
  }

  std::string dir, out, err;
};

TEST_F(ProgramExit, BadWeightEndsBeforeAnyFileIsRead) {
  const struct {
    const char* weight;
    const char* why;
  } cases[] = {{"heavy", "is not a number"},
               {"inf", "is not a number"},
               {"1e400", "is outside the range of a double"}};
  for (const auto& c : cases) {
    int status = 0;
    // Mesh files that do not exist: reading them would print "read model failed!".
    ASSERT_TRUE(run({"none.obj", "none2.obj", "none.cons", c.weight}, status));
    EXPECT_EQ(status, 1) << c.weight;
    EXPECT_EQ(out, std::string("command line: argument 4 \"") + c.weight +
                       "\" (the closest-point weight bound) " + c.why + "\n");
    EXPECT_EQ(err, "");
  }
}

TEST_F(ProgramExit, UnreadableMeshEndsWithMinusTwo) {
  int status = 0;
  ASSERT_TRUE(run({"missing.obj", examples("star.obj"), "x.cons"}, status));
  EXPECT_EQ(status, 254);  // -2
  EXPECT_EQ(out, "missing.obj\t" + examples("star.obj") + "\tx.cons\t100\nread model failed!\n");
  EXPECT_NE(err, "");  // the reader says why

  ASSERT_TRUE(run({examples("blob.obj"), "star"}, status));
  EXPECT_EQ(status, 254);
  EXPECT_EQ(out, examples("blob.obj") +
                     "\tstar\tcorres.cons\t100\nError: No file extension found in :star\n"
                     "read model failed!\n");
}

TEST_F(ProgramExit, NoArgumentsUseTheCompiledInPaths) {
  int status = 0;
  ASSERT_TRUE(run({}, status));
  EXPECT_EQ(status, 254);
  EXPECT_EQ(out,
            "the command format should be : programName src_file tgt_file cons_file\n"
            "E:\\Hesk\\Ulvane\\horse_ref.obj\tE:\\Hesk\\Ulvane\\camel_ref.obj\t"
            "E:\\Hesk\\Ulvane\\horse_camel.cons\t100\nread model failed!\n");
}

TEST_F(ProgramExit, NoDisplayIsOneLineThatSaysWhy) {
  int status = 0;
  ASSERT_TRUE(run({examples("blob.obj"), examples("star.obj"), examples("blob_star.cons"), "50"},
                  status, {"DISPLAY", "WAYLAND_DISPLAY"}));
  EXPECT_EQ(status, 1);
  // The echo line, then one line with GLFW's reason, and nothing on standard error.
  const std::string echo = examples("blob.obj") + "\t" + examples("star.obj") + "\t" +
                           examples("blob_star.cons") + "\t50\n";
  const std::string line =
      "corres_viewer: no window with OpenGL 3.2 could be opened: cannot start GLFW: ";
  ASSERT_EQ(out.rfind(echo + line, 0), 0u) << out;
  const std::string reason = out.substr(echo.size() + line.size());
  EXPECT_EQ(reason.find('\n'), reason.size() - 1) << out;
  EXPECT_NE(reason.find("DISPLAY"), std::string::npos) << out;
  EXPECT_EQ(err, "");
  // The marker file was only read, and nothing was written.
  struct stat st;
  EXPECT_NE(stat((dir + "/deformed.obj").c_str(), &st), 0);
}

}  // namespace
