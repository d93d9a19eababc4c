// The solver's own file operations: marker pair file into corres_cons, the
// constructor from files and save.

#include "gx_CorrespondenceData.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "readOBJ.h"

namespace {

// A folder of its own for each test, removed with what it holds.
class TempFolder {
 public:
  // Builds the folder name from testing::TempDir, the running test's name and the process id, so
  // different tests and simultaneous runs of the test program get separate folders. The result of
  // mkdir is not checked: if the folder already exists, it is reused.
  TempFolder() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    path_ = testing::TempDir() + "solver_files_" + info->name() + "_" + std::to_string(getpid());
    mkdir(path_.c_str(), 0700);
  }
  // Removes only the files handed out by file() or write(). If the folder still holds anything
  // else, such as a file the code under test created under another name, rmdir fails and the
  // failure is ignored.
  ~TempFolder() {
    for (const std::string& f : files_) std::remove(f.c_str());
    rmdir(path_.c_str());
  }
  // Records the path before returning it, so the destructor removes it whether or not anything is
  // ever written there. Used on its own, it gives the path of a file that does not exist.
  std::string file(const std::string& name) {
    files_.push_back(path_ + "/" + name);
    return files_.back();
  }
  // Opens in binary mode so the text reaches the file byte for byte. The stream is a temporary
  // that is flushed and closed at the end of the statement, before the path is returned.
  std::string write(const std::string& name, const std::string& text) {
    const std::string p = file(name);
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

// Changes the working directory for the length of one scope.
class ScopedCwd {
 public:
  // If getcwd fails, old_ stays empty and the destructor does not try to go back. ok() reports
  // only whether chdir succeeded.
  explicit ScopedCwd(const std::string& dir) {
    char buf[4096];
    if (getcwd(buf, sizeof buf) != nullptr) old_ = buf;
    ok_ = chdir(dir.c_str()) == 0;
  }
  // Returns to the saved directory so later tests resolve relative paths as before. A failure is
  // printed rather than thrown, because a destructor must not throw.
  ~ScopedCwd() {
    if (!old_.empty() && chdir(old_.c_str()) != 0) std::perror("chdir back");
  }
  bool ok() const { return ok_; }

 private:
  std::string old_;
  bool ok_ = false;
};

// Source: a strip of two triangles over four vertices.
const char* kSourceObj =
    "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n"
    "f 1 2 3\nf 3 2 4\n";
// Target: one triangle.
const char* kTargetObj = "v 0 0 1\nv 2 0 1\nv 0 2 1\nf 1 2 3\n";

// The file holds a count followed by that many "source,target" lines. After each load the whole
// list is expected sorted by source vertex, with pairs that share a source kept in file order:
// (5,1) stays before (5,0). The second load appends rather than replaces, and after re-sorting the
// two (2,2) pairs come first.
TEST(LoadCorresCons, NullPathReadsCorresConsInTheWorkingDirectoryAndAppends) {
  TempFolder dir;
  dir.write("corres.cons", "3\n5,1\n2,2\n5,0\n");
  gx_CorrespondenceData d;
  // Declared after the folder so that it is destroyed first. The old working directory is restored
  // before TempFolder removes the folder.
  ScopedCwd cwd(dir.path());
  ASSERT_TRUE(cwd.ok());
  ASSERT_TRUE(d.load_corres_cons(nullptr));
  EXPECT_EQ(d.corres_cons, (gx_PairList{{2, 2}, {5, 1}, {5, 0}}));
  ASSERT_TRUE(d.load_corres_cons(nullptr));
  EXPECT_EQ(d.corres_cons, (gx_PairList{{2, 2}, {2, 2}, {5, 1}, {5, 0}, {5, 1}, {5, 0}}));
}

// file() only names the path and writes nothing, so the read meets a missing file. The test
// expects false, no output, and the earlier list untouched.
TEST(ReadCorresCons, MissingFileIsFalseSilentlyAndLeavesTheList) {
  TempFolder dir;
  gx_PairList pairs = {{3, 3}};
  testing::internal::CaptureStdout();
  EXPECT_FALSE(read_corres_cons(dir.file("none.cons").c_str(), pairs));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(pairs, (gx_PairList{{3, 3}}));
}

// Passes the folder itself as the pair file. The test expects the same silent false as for a
// missing file, not a parse message.
TEST(ReadCorresCons, DirectoryIsFalseSilentlyLikeAMissingFile) {
  TempFolder dir;
  gx_PairList pairs = {{3, 3}};
  testing::internal::CaptureStdout();
  EXPECT_FALSE(read_corres_cons(dir.path().c_str(), pairs));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(pairs, (gx_PairList{{3, 3}}));
}

TEST(ReadCorresCons, ShortFileIsFalseWithOneLineSayingWhere) {
  TempFolder dir;
  const std::string path = dir.write("short.cons", "2\n4,1\n");
  gx_PairList pairs = {{3, 3}};
  testing::internal::CaptureStdout();
  EXPECT_FALSE(read_corres_cons(path.c_str(), pairs));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), path + ":3: pair 2 of 2 missing\n");
  EXPECT_EQ(pairs, (gx_PairList{{3, 3}}));
}

// The coordinates 0.125, 0.1 and 1e-7 check that the written text reads back to exactly the same
// doubles; 1e-7 would be lost with only six fixed decimals. The face order 0, 2, 1 checks that
// indices survive OBJ's 1-based numbering and come back in the same order.
TEST(Save, WritesAReadableObjAndSaysSo) {
  TempFolder dir;
  gx_CorrespondenceData d;
  d.src_mesh.V.resize(3, 3);
  d.src_mesh.V << 0.125, 0, 0, 1, 0.1, 0, 0, 1, 1e-7;
  d.src_mesh.F.resize(1, 3);
  d.src_mesh.F << 0, 2, 1;
  const std::string path = dir.file("deformed.obj");
  testing::internal::CaptureStdout();
  d.save(path.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "the deformaed model has been saved to file " + path + "\n");
  Eigen::MatrixXd V;
  Eigen::MatrixXi F;
  ASSERT_TRUE(igl::readOBJ(path, V, F));
  EXPECT_EQ(V, d.src_mesh.V);
  EXPECT_EQ(F, d.src_mesh.F);
}

// The path lies in a folder that does not exist, so the write fails. The test expects no output at
// all, since the saved-to message is printed only on success.
TEST(Save, SaysNothingWhenTheFileCannotBeWritten) {
  TempFolder dir;
  gx_CorrespondenceData d;
  testing::internal::CaptureStdout();
  d.save((dir.path() + "/no_such_folder/deformed.obj").c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Expects the target to be read as OBJ despite its .mesh name, and the marker pairs sorted by
// source vertex. Vertices 0 and 2 are expected to become markers, numbered 0 and 1 among markers.
// Vertices 1 and 3 are expected to be free, numbered 0 and 1 among free vertices.
TEST(ConstructorFromFiles, ReadsMeshesAndMarkersAndClassifiesAgainstTheTarget) {
  TempFolder dir;
  const std::string src = dir.write("src.obj", kSourceObj);
  const std::string tgt = dir.write("tgt.mesh", kTargetObj);  // read as OBJ whatever its name
  const std::string cons = dir.write("m.cons", "3\n2,1\n0,2\n3,7\n");
  gx_CorrespondenceData d(src.c_str(), tgt.c_str(), cons.c_str());
  EXPECT_EQ(d.src_mesh.V.rows(), 4);
  EXPECT_EQ(d.src_mesh.F.rows(), 2);
  EXPECT_EQ(d.tgt_mesh.V.rows(), 3);
  EXPECT_EQ(d.tgt_mesh.F.rows(), 1);
  EXPECT_EQ(d.corres_cons, (gx_PairList{{0, 2}, {2, 1}, {3, 7}}));
  // (3, 7) names no target vertex and is ignored.
  EXPECT_EQ(d.vertex_types.type,
            (std::vector<gx_VertexType>{MarkerVertex, FreeVertex, MarkerVertex, FreeVertex}));
  EXPECT_EQ(d.vertex_types.index, (std::vector<int>{0, 0, 1, 1}));
  // The two OBJ faces "1 2 3" and "3 2 4" share the edge between 0-based vertices 1 and 2, which
  // makes faces 0 and 1 the single adjacent pair.
  EXPECT_EQ(d.adj_faces, (gx_PairList{{0, 1}}));
  EXPECT_EQ(d.w_closest_end, 100.0);
}

// The source path is never written. The test expects both meshes left empty, even though the
// target file is readable. The marker file is still read, but no classification or face adjacency
// is expected.
TEST(ConstructorFromFiles, UnreadableMeshLeavesBothMeshesEmptyAndSaysWhich) {
  TempFolder dir;
  const std::string src = dir.file("missing.obj");
  const std::string tgt = dir.write("tgt.obj", kTargetObj);
  const std::string cons = dir.write("m.cons", "1\n0,0\n");
  testing::internal::CaptureStdout();
  gx_CorrespondenceData d(src.c_str(), tgt.c_str(), cons.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "can't read the source mesh file " + src + "\n");
  EXPECT_EQ(d.src_mesh.V.size() + d.src_mesh.F.size(), 0);
  EXPECT_EQ(d.tgt_mesh.V.size() + d.tgt_mesh.F.size(), 0);
  EXPECT_EQ(d.corres_cons, (gx_PairList{{0, 0}}));
  EXPECT_TRUE(d.vertex_types.type.empty());
  EXPECT_EQ(d.vertex_types.n_free + d.vertex_types.n_marker, 0);
  EXPECT_TRUE(d.adj_faces.empty());
}

// EXPECT_EXIT runs the block in a child process and matches its exit code and standard error
// against a regular expression. dup2 is inside the block so that only the child's standard output
// is redirected.
TEST(ConstructorFromFilesDeathTest, MissingMarkerFileEndsTheProcess) {
  TempFolder dir;
  const std::string src = dir.write("src.obj", kSourceObj);
  const std::string tgt = dir.write("tgt.obj", kTargetObj);
  const std::string cons = dir.file("missing.cons");
  // Standard output goes to standard error in the child, where the death test looks.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        gx_CorrespondenceData d(src.c_str(), tgt.c_str(), cons.c_str());
      },
      testing::ExitedWithCode(1), "can't open the corres_cons file");
}

// Unlike the other death tests, the matcher here is testing::Eq. The child's whole standard error
// must be exactly that one line, so any parse or position message would fail the test.
TEST(ConstructorFromFilesDeathTest, DirectoryAsMarkerFileEndsTheProcessLikeAMissingFile) {
  TempFolder dir;
  const std::string src = dir.write("src.obj", kSourceObj);
  const std::string tgt = dir.write("tgt.obj", kTargetObj);
  // Standard output goes to standard error in the child: it must hold exactly this line.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        gx_CorrespondenceData d(src.c_str(), tgt.c_str(), dir.path().c_str());
      },
      testing::ExitedWithCode(1), testing::Eq(std::string("can't open the corres_cons file\n")));
}

TEST(ConstructorFromFilesDeathTest, MalformedMarkerFileEndsTheProcessSayingWhere) {
  TempFolder dir;
  const std::string src = dir.write("src.obj", kSourceObj);
  const std::string tgt = dir.write("tgt.obj", kTargetObj);
  const std::string cons = dir.write("bad.cons", "2\n0,1\nx,2\n");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        gx_CorrespondenceData d(src.c_str(), tgt.c_str(), cons.c_str());
      },
      testing::ExitedWithCode(1), "bad.cons:3: expected a source vertex index");
}

}  // namespace
