/*
 * Tests the text format for correspondence pair lists. read_cons_pairs reads a count and then that
 * many source/target pairs, and appends them only when all of them parse. Otherwise it fills a
 * gx_ConsFileError with the line and reason, or flags a path that cannot be opened or read.
 * write_cons_pairs writes the count and then one "source,target" line per pair, which reads back
 * unchanged. Each test writes its input to a temp file named after the test and process and
 * removes it afterwards.
 */
#include "corres_cons_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using PairList = std::vector<std::pair<int, int>>;

// A file name in the test temp dir that no other test (or process) uses.
std::string temp_path(const std::string& tag) {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  // The tag tells apart the files of one test; a table loop reuses its tag and removes the file
  // each round.
  return testing::TempDir() + "cons_" + info->test_suite_name() + "_" + info->name() + "_" +
         std::to_string(getpid()) + "_" + tag;
}

void write_text(const std::string& path, const std::string& text) {
  // Binary mode hands "\r\n" and lone "\r" to the reader exactly as written, which the line-end
  // cases depend on.
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A file counts as existing only if it can be opened for reading.
bool file_exists(const std::string& path) { return std::ifstream(path).good(); }

struct GoodCase {
  const char* name;
  const char* content;
  PairList expected;
};

// The separator is the first non-blank character after the source, whatever it is: in "12 40" that
// is the 4, leaving target 0, and in "3-4" the minus sign, leaving 4. A count of zero or less ends
// reading, and text after the counted pairs is ignored.
const GoodCase kGoodCases[] = {
    {"empty list", "0\n", {}},
    {"count zero, anything after", "0\nnot a pair at all", {}},
    {"negative count", "-3\n1,2\n", {}},
    {"written form", "2\n12,40\n7,3\n", {{12, 40}, {7, 3}}},
    {"all on one line", "2 12,40 7,3", {{12, 40}, {7, 3}}},
    {"blanks around another separator", "1\n12 ; 40\n", {{12, 40}}},
    {"no separator takes a digit", "1\n12 40\n", {{12, 0}}},
    {"text after the counted pairs", "1\n1,2\n3,4\n# comment\n", {{1, 2}}},
    {"CRLF line ends", "2\r\n12,40\r\n7,3\r\n", {{12, 40}, {7, 3}}},
    {"lone CR line ends", "2\r12,40\r7,3\r", {{12, 40}, {7, 3}}},
    {"LF, CRLF and lone CR mixed", "3\r\n12,40\r\r7,3\n\r-1,5", {{12, 40}, {7, 3}, {-1, 5}}},
    {"signs", "2\n+5,-6\n-1:+2\n", {{5, -6}, {-1, 2}}},
    {"items split over lines and tabs", "2\t\n 12\n,\n40\n\n7 x\t3", {{12, 40}, {7, 3}}},
    {"int limits", "1\n2147483647,-2147483648\n", {{2147483647, -2147483647 - 1}}},
    {"leading zeros", "01\n007,0010\n", {{7, 10}}},
    {"sign as separator", "1\n3-4\n", {{3, 4}}},
};

// The sentinel pair {99,98} shows that pairs are appended after existing entries rather than
// replacing them.
TEST(ReadConsPairs, AcceptsFreeLayoutAndAppendsInFileOrder) {
  for (const GoodCase& c : kGoodCases) {
    SCOPED_TRACE(c.name);
    const std::string path = temp_path("good");
    write_text(path, c.content);
    PairList pairs = {{99, 98}};
    gx_ConsFileError error;
    ASSERT_TRUE(read_cons_pairs(path.c_str(), pairs, &error)) << error.message(path.c_str());
    PairList expected = {{99, 98}};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(pairs, expected);
    std::remove(path.c_str());
  }
}

struct BadCase {
  const char* name;
  const char* content;
  int line;
  const char* reason;
};

const BadCase kBadCases[] = {
    {"empty file", "", 1, "expected a pair count"},
    {"blank file", "\n\n", 3, "expected a pair count"},
    {"count not a number", "abc\n1,2\n", 1, "expected a pair count"},
    {"count out of range", "2147483648\n", 1, "number out of range"},
    {"fewer pairs than announced", "3\n1,2\n3,4\n", 4, "pair 3 of 3 missing"},
    {"source not a number", "2\n1,2\nx,4\n", 3, "expected a source vertex index"},
    {"sign without digits", "1\n1,\n\n-\n", 4, "expected a target vertex index"},
    {"index above int range", "1\n1,99999999999\n", 2, "number out of range"},
    {"index below int range", "1\n-2147483649,0", 2, "number out of range"},
    {"source index then end", "1\n5", 2, "pair 1 of 1 incomplete: expected a separator"},
    {"separator then end", "1\n5,\n", 3, "pair 1 of 1 incomplete: expected a target vertex index"},
    {"lone CR line ends count as lines", "2\r1,2\r\rx,4\r", 4, "expected a source vertex index"},
    {"CRLF counts as one line end", "2\r\n1,2\r\n\r\nx,4\r\n", 4, "expected a source vertex index"},
};

// A parse failure must leave the sentinel alone and clear cannot_open, and the message takes the
// form path:line: reason.
TEST(ReadConsPairs, MalformedOrShortFileAppendsNothingAndSaysWhere) {
  for (const BadCase& c : kBadCases) {
    SCOPED_TRACE(c.name);
    const std::string path = temp_path("bad");
    write_text(path, c.content);
    PairList pairs = {{99, 98}};
    gx_ConsFileError error;
    EXPECT_FALSE(read_cons_pairs(path.c_str(), pairs, &error));
    EXPECT_EQ(pairs, (PairList{{99, 98}}));
    EXPECT_FALSE(error.cannot_open);
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(error.reason, c.reason);
    EXPECT_EQ(error.message(path.c_str()),
              path + ":" + std::to_string(c.line) + ": " + c.reason);
    std::remove(path.c_str());
  }
}

// The error record is optional; the second call passes none and must still return false.
TEST(ReadConsPairs, MissingFileLeavesListAndReportsCannotOpen) {
  const std::string path = temp_path("missing");
  PairList pairs = {{1, 2}};
  gx_ConsFileError error;
  EXPECT_FALSE(read_cons_pairs(path.c_str(), pairs, &error));
  EXPECT_EQ(pairs, (PairList{{1, 2}}));
  EXPECT_TRUE(error.cannot_open);
  EXPECT_EQ(error.message(path.c_str()), path + ": cannot open file");
  EXPECT_FALSE(read_cons_pairs(path.c_str(), pairs));  // without an error record
}

// Paths that open but cannot be read as a file count as unopenable, like a missing file.
TEST(ReadConsPairs, DirectoryOrReadErrorLeavesListAndReportsCannotRead) {
  // The reason carries the system's error text in parentheses after "cannot read file".
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {testing::TempDir(), "cannot read file (Is a directory)"},
      // An empty regular file to open; reading it at offset 0 fails (no mapping there).
      {"/proc/self/mem", "cannot read file (Input/output error)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Paths that this host cannot open are skipped rather than failed.
    if (!file_exists(c.path)) continue;
    PairList pairs = {{1, 2}};
    gx_ConsFileError error;
    EXPECT_FALSE(read_cons_pairs(c.path.c_str(), pairs, &error));
    EXPECT_EQ(pairs, (PairList{{1, 2}}));
    EXPECT_TRUE(error.cannot_open);
    EXPECT_EQ(error.message(c.path.c_str()), c.path + ": " + c.reason);
  }
}

// Pairs are written in list order without sorting, and the repeated source 7 is kept twice.
TEST(WriteConsPairs, WritesCountThenOnePairPerLineAndReadsBackInOrder) {
  const std::string path = temp_path("round");
  const PairList pairs = {{12, 40}, {7, 3}, {0, 0}, {7, 1}};
  ASSERT_TRUE(write_cons_pairs(path.c_str(), pairs));
  EXPECT_EQ(read_text(path), "4\n12,40\n7,3\n0,0\n7,1\n");
  PairList back;
  ASSERT_TRUE(read_cons_pairs(path.c_str(), back));
  EXPECT_EQ(back, pairs);
  std::remove(path.c_str());
}

TEST(WriteConsPairs, EmptyListIsOneLineThatReadsAsNothing) {
  const std::string path = temp_path("empty");
  ASSERT_TRUE(write_cons_pairs(path.c_str(), {}));
  EXPECT_EQ(read_text(path), "0\n");
  PairList back;
  EXPECT_TRUE(read_cons_pairs(path.c_str(), back));
  EXPECT_TRUE(back.empty());
  std::remove(path.c_str());
}

// The shorter output must truncate the file, leaving none of the old trailing text.
TEST(WriteConsPairs, OverwritesALongerFile) {
  const std::string path = temp_path("over");
  write_text(path, "5\n1,1\n2,2\n3,3\n4,4\n5,5\nlots of trailing text\n");
  ASSERT_TRUE(write_cons_pairs(path.c_str(), {{8, 9}}));
  EXPECT_EQ(read_text(path), "1\n8,9\n");
  std::remove(path.c_str());
}

// A failed open must not leave a partial file behind.
TEST(WriteConsPairs, FailsWithoutCreatingAFileInAMissingFolder) {
  const std::string path = temp_path("no_such_dir") + "/corres.cons";
  EXPECT_FALSE(write_cons_pairs(path.c_str(), {{1, 2}}));
  EXPECT_FALSE(file_exists(path));
}

// Opening /dev/full succeeds but every write fails for lack of space, so only a checked write or
// flush can report the failure.
TEST(WriteConsPairs, ReportsAFailedWrite) {
  if (!file_exists("/dev/full")) GTEST_SKIP() << "/dev/full is not available";
  EXPECT_FALSE(write_cons_pairs("/dev/full", {{1, 2}}));
}

}  // namespace
