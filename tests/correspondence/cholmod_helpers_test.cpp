/*
 * Tests the CHOLMOD helper wrappers against hand-computed results. The fixture starts the shared
 * common (g_cholmod) before each test and checks after it that finishing succeeds and no block is
 * still allocated, so every test must free what it makes. Small builders turn entry lists into
 * sparse matrices through the triplet helpers and copy matrices out as column-major value vectors.
 * The cases cover triplet growth, summing duplicates, transpose and products, both least-squares
 * solvers, Matrix Market files and printing, and the error handler that ends the process.
 */
#include "cholmod_helpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One triplet entry at zero-based row i and column j.
struct Entry {
  int i;
  int j;
  double value;
};

class CholmodHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    // Death tests in the last case need this style; it runs the death-test statement in a freshly
    // started copy of the test binary rather than in a forked copy of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    chol_start();
  }
  // Every matrix a test made is freed, and the least-squares solvers free
  // their intermediates: CHOLMOD counts no block left after its finish.
  void TearDown() override {
    EXPECT_EQ(chol_finish(), 1);
    EXPECT_EQ(g_cholmod->malloc_count, 0u);
  }

  // A sparse matrix assembled through the triplet helpers.
  static cholmod_sparse* sparse_from(size_t nrow, size_t ncol,
                                     const std::vector<Entry>& entries) {
    // Room for only one entry, so any longer list also exercises chol_triplet_add's growth; every
    // add must report 1.
    cholmod_triplet* T = chol_new_triplet(nrow, ncol, 1);
    for (const Entry& e : entries) EXPECT_EQ(chol_triplet_add(T, e.i, e.j, e.value), 1);
    // Duplicate (i, j) entries are summed here, as DuplicateEntriesAreSummedInTheSparseMatrix
    // checks.
    cholmod_sparse* A = chol_triplet_to_sparse(T);
    chol_free_triplet(&T);
    return A;
  }

  static cholmod_dense* column(const std::vector<double>& values) {
    // A single column, so index k of the value array is row k.
    cholmod_dense* y = chol_zeros(values.size(), 1);
    for (size_t k = 0; k < values.size(); ++k) static_cast<double*>(y->x)[k] = values[k];
    return y;
  }

  // Column-major values of a dense matrix with leading dimension nrow.
  static std::vector<double> values_of(const cholmod_dense* X) {
    const double* x = static_cast<const double*>(X->x);
    return std::vector<double>(x, x + X->nrow * X->ncol);
  }

  static std::vector<double> dense_values(cholmod_sparse* A) {
    // The dense copy is freed before returning, which keeps TearDown's block count at zero.
    cholmod_dense* D = chol_sparse_to_dense(A);
    std::vector<double> v = values_of(D);
    chol_free_dense(&D);
    return v;
  }

  static std::string temp_path(const std::string& suffix) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test's own name is part of the path, so different tests never share a file.
    return ::testing::TempDir() + "cholmod_helpers_" + info->name() + suffix;
  }
};

// A 3 x 4 matrix that is neither symmetric nor integer-valued.
const std::vector<Entry> kRect = {{0, 0, 1.5}, {2, 0, -2.25}, {1, 1, 3.125},
                                  {0, 3, 0.5}, {2, 2, 7.75}};
// Column-major form of kRect: columns (1.5, 0, -2.25), (0, 3.125, 0), (0, 0, 7.75) and (0.5, 0,
// 0).
const std::vector<double> kRectDense = {1.5, 0,   -2.25, 0, 3.125, 0,
                                        0,   0,   7.75,  0.5, 0,  0};

TEST_F(CholmodHelpers, FullTripletDoublesItsRoomAndKeepsItsEntries) {
  // Room for exactly four entries; the four adds fill it without growing it.
  cholmod_triplet* T = chol_new_triplet(4, 4, 4);
  for (int k = 0; k < 4; ++k) ASSERT_EQ(chol_triplet_add(T, k, 3 - k, k + 0.5), 1);
  EXPECT_EQ(T->nzmax, 4u);

  // A fifth add on the full triplet doubles nzmax from 4 to 8, and the first four entries keep
  // their positions.
  EXPECT_EQ(chol_triplet_add(T, 1, 1, 9.0), 1);
  EXPECT_EQ(T->nzmax, 8u);
  EXPECT_EQ(T->nnz, 5u);
  const int* ti = static_cast<const int*>(T->i);
  const int* tj = static_cast<const int*>(T->j);
  const double* tx = static_cast<const double*>(T->x);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(ti[k], k);
    EXPECT_EQ(tj[k], 3 - k);
    EXPECT_EQ(tx[k], k + 0.5);
  }
  EXPECT_EQ(ti[4], 1);
  EXPECT_EQ(tj[4], 1);
  EXPECT_EQ(tx[4], 9.0);
  chol_free_triplet(&T);
  // Freeing also sets the caller's pointer to null.
  EXPECT_EQ(T, nullptr);
}

TEST_F(CholmodHelpers, TripletDimensionsGrowToHoldEveryIndex) {
  cholmod_triplet* T = chol_new_triplet(3, 3, 2);
  // Row 9 grows nrow to 10, one past the index; ncol stays 3 because column 2 already fits. The
  // later (4, 6) grows only ncol, to 7.
  ASSERT_EQ(chol_triplet_add(T, 9, 2, 1.0), 1);
  EXPECT_EQ(T->nrow, 10u);
  EXPECT_EQ(T->ncol, 3u);
  ASSERT_EQ(chol_triplet_add(T, 0, 0, 1.0), 1);
  EXPECT_EQ(T->nrow, 10u);
  EXPECT_EQ(T->ncol, 3u);
  ASSERT_EQ(chol_triplet_add(T, 4, 6, 1.0), 1);
  EXPECT_EQ(T->nrow, 10u);
  EXPECT_EQ(T->ncol, 7u);

  cholmod_sparse* A = chol_triplet_to_sparse(T);
  EXPECT_EQ(A->nrow, 10u);
  EXPECT_EQ(A->ncol, 7u);
  chol_free_sparse(&A);
  chol_free_triplet(&T);
}

TEST_F(CholmodHelpers, LongIndexTripletGetsWideIndicesAndIsNotGrownWhenFull) {
  // A triplet with 64-bit indices comes from CHOLMOD's long-index routines,
  // which need a common of their own.
  cholmod_common long_common;
  // The long-index routines need their own common; g_cholmod stays untouched.
  cholmod_l_start(&long_common);
  cholmod_triplet* T = cholmod_l_allocate_triplet(2, 2, 2, 0, CHOLMOD_REAL, &long_common);
  ASSERT_NE(T, nullptr);
  ASSERT_EQ(T->itype, CHOLMOD_LONG);

  // Both adds fit nzmax 2, and the dimensions grow to 8 = 7 + 1 rows and 6 = 5 + 1 columns.
  EXPECT_EQ(chol_triplet_add(T, 1, 5, 2.5), 1);
  EXPECT_EQ(chol_triplet_add(T, 7, 0, -1.0), 1);
  const SuiteSparse_long* ti = static_cast<const SuiteSparse_long*>(T->i);
  const SuiteSparse_long* tj = static_cast<const SuiteSparse_long*>(T->j);
  EXPECT_EQ(ti[0], 1);
  EXPECT_EQ(tj[0], 5);
  EXPECT_EQ(ti[1], 7);
  EXPECT_EQ(tj[1], 0);
  EXPECT_EQ(static_cast<const double*>(T->x)[1], -1.0);
  EXPECT_EQ(T->nrow, 8u);
  EXPECT_EQ(T->ncol, 6u);

  // Full: refused, nothing changed.
  void* const i_before = T->i;
  // The third add on this full long-index triplet returns 0; the checks below confirm the count,
  // room, dimensions and index array are all unchanged.
  EXPECT_EQ(chol_triplet_add(T, 20, 30, 4.0), 0);
  EXPECT_EQ(T->nnz, 2u);
  EXPECT_EQ(T->nzmax, 2u);
  EXPECT_EQ(T->nrow, 8u);
  EXPECT_EQ(T->ncol, 6u);
  EXPECT_EQ(T->i, i_before);

  cholmod_l_free_triplet(&T, &long_common);
  cholmod_l_finish(&long_common);
}

TEST_F(CholmodHelpers, SinglePrecisionTripletGetsFloatValues) {
  // The double value array has room for as many floats; the precision is
  // set back before CHOLMOD frees it.
  cholmod_triplet* T = chol_new_triplet(2, 2, 3);
  T->dtype = CHOLMOD_SINGLE;
  ASSERT_EQ(chol_triplet_add(T, 0, 1, 0.1), 1);
  ASSERT_EQ(chol_triplet_add(T, 1, 0, -3.7), 1);
  const float* tx = static_cast<const float*>(T->x);
  // The helper stores the double converted to float, so exact equality with the float literal
  // holds.
  EXPECT_EQ(tx[0], 0.1f);
  EXPECT_EQ(tx[1], -3.7f);
  T->dtype = CHOLMOD_DOUBLE;
  chol_free_triplet(&T);
}

TEST_F(CholmodHelpers, DuplicateEntriesAreSummedInTheSparseMatrix) {
  // Entry (1, 0) appears twice: 1 + 2 = 3. The column-major dense order A00, A10, A01, A11 gives
  // {0, 3, 5, 0}.
  cholmod_sparse* A = sparse_from(2, 2, {{1, 0, 1.0}, {0, 1, 5.0}, {1, 0, 2.0}});
  EXPECT_EQ(static_cast<const int*>(A->p)[A->ncol], 2);  // two stored entries
  EXPECT_EQ(dense_values(A), (std::vector<double>{0, 3.0, 5.0, 0}));
  chol_free_sparse(&A);
}

TEST_F(CholmodHelpers, TransposeProductsAndMultiply) {
  cholmod_sparse* A = sparse_from(3, 4, kRect);

  cholmod_sparse* At = chol_transpose(A);
  ASSERT_EQ(At->nrow, 4u);
  ASSERT_EQ(At->ncol, 3u);
  const std::vector<double> at = dense_values(At);
  // at[r * 4 + c] is At(c, r) in the 4-row transpose, which must equal A(r, c).
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(at[r * 4 + c], kRectDense[c * 3 + r]);

  // A * A^T, 3 x 3, both triangles, sorted row indices.
  std::vector<double> expected(9, 0.0);
  // expected(r, c) = sum over k of A(r, k) A(c, k). For example, (0, 0) = 1.5² + 0.5² = 2.5 and
  // (0, 2) = 1.5 × -2.25 = -3.375.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 4; ++k)
        expected[c * 3 + r] += kRectDense[k * 3 + r] * kRectDense[k * 3 + c];
  for (const bool symmetric : {false, true}) {
    SCOPED_TRACE(symmetric ? "chol_aat_symmetric" : "chol_aat");
    cholmod_sparse* C = symmetric ? chol_aat_symmetric(A) : chol_aat(A);
    EXPECT_EQ(C->stype, symmetric ? 1 : 0);
    EXPECT_TRUE(C->sorted);
    const int* p = static_cast<const int*>(C->p);
    const int* i = static_cast<const int*>(C->i);
    // Row indices must rise strictly within each column, so the entries are sorted and no index
    // repeats.
    for (size_t col = 0; col < C->ncol; ++col)
      for (int k = p[col] + 1; k < p[col + 1]; ++k) EXPECT_LT(i[k - 1], i[k]);
    // Unsymmetric: both triangles stored. Symmetric: CHOLMOD's sort keeps the
    // upper triangle only, and the dense form mirrors it.
    int stored = 0;
    // Nonzeros of kRect times its transpose: 5 in both triangles ((0,0), (0,2), (2,0), (1,1),
    // (2,2)); 4 when only r ≤ c is stored.
    for (int r = 0; r < 3; ++r)
      for (int c = symmetric ? r : 0; c < 3; ++c) stored += expected[c * 3 + r] != 0.0;
    EXPECT_EQ(p[C->ncol], stored);
    const std::vector<double> c = dense_values(C);
    for (int k = 0; k < 9; ++k) EXPECT_DOUBLE_EQ(c[k], expected[k]) << "entry " << k;
    chol_free_sparse(&C);
  }

  // Y = A * X; Y's former contents do not count.
  cholmod_dense* X = column({1.0, -2.0, 0.5, 4.0});
  cholmod_dense* Y = column({99.0, 99.0, 99.0});
  chol_multiply(A, X, Y);
  // Row 0 = 1.5 × 1 + 0.5 × 4 = 3.5, row 1 = 3.125 × -2 = -6.25, row 2 = -2.25 × 1 + 7.75 × 0.5 =
  // 1.625; the 99s are overwritten, not added to.
  EXPECT_EQ(values_of(Y), (std::vector<double>{1.5 + 2.0, -6.25, -2.25 + 3.875}));

  chol_free_dense(&X);
  chol_free_dense(&Y);
  chol_free_sparse(&At);
  chol_free_sparse(&A);
}

struct LeastSquaresCase {
  const char* name;
  std::vector<double> y;
  std::vector<double> x;
};

TEST_F(CholmodHelpers, BothLeastSquaresSolversGiveTheKnownSolution) {
  // A = [1 0; 0 1; 1 1]: A^T A = [2 1; 1 2].
  const LeastSquaresCase cases[] = {
      {"y in the range of A", {2.0, -1.0, 1.0}, {2.0, -1.0}},
      {"y off the range of A", {1.0, 2.0, 4.0}, {4.0 / 3.0, 7.0 / 3.0}},
  };
  cholmod_sparse* A = sparse_from(3, 2, {{0, 0, 1.0}, {1, 1, 1.0}, {2, 0, 1.0}, {2, 1, 1.0}});
  for (const LeastSquaresCase& c : cases) {
    SCOPED_TRACE(c.name);
    cholmod_dense* y = column(c.y);
    cholmod_dense* x_chol = chol_least_squares(A, y);
    cholmod_dense* x_umf = umf_least_squares(A, y);
    ASSERT_NE(x_chol, nullptr);
    ASSERT_NE(x_umf, nullptr);
    ASSERT_EQ(x_chol->nrow, 2u);
    ASSERT_EQ(x_umf->nrow, 2u);
    for (int k = 0; k < 2; ++k) {
      EXPECT_NEAR(values_of(x_chol)[k], c.x[k], 1e-12);
      EXPECT_NEAR(values_of(x_umf)[k], c.x[k], 1e-12);
    }
    // The inputs are left as they were.
    EXPECT_EQ(values_of(y), c.y);
    chol_free_dense(&x_chol);
    chol_free_dense(&x_umf);
    chol_free_dense(&y);
  }
  // The solvers left A as it was.
  EXPECT_EQ(dense_values(A), (std::vector<double>{1, 0, 1, 0, 1, 1}));
  chol_free_sparse(&A);
}

TEST_F(CholmodHelpers, UmfpackLeastSquaresOnASingularSystemReturnsNull) {
  // Column 1 of A is empty, so A^T A is singular.
  cholmod_sparse* A = sparse_from(3, 2, {{0, 0, 1.0}, {2, 0, 2.0}});
  cholmod_dense* y = column({1.0, 2.0, 3.0});
  ::testing::internal::CaptureStdout();
  // The UMFPACK path returns null and prints one line. The CHOLMOD path on the same matrix ends
  // the process instead, as the last test shows.
  cholmod_dense* x = umf_least_squares(A, y);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(x, nullptr);
  EXPECT_EQ(out,
            "umf_least_squares: umfpack_di_numeric failed with status 1 (singular matrix)\n");
  chol_free_dense(&y);
  chol_free_sparse(&A);
}

TEST_F(CholmodHelpers, MatrixMarketFilesReadBackTheMatrixWritten) {
  cholmod_sparse* A = sparse_from(3, 4, kRect);
  const std::string sparse_path = temp_path("_sparse.mtx");
  FILE* f = std::fopen(sparse_path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  // cholmod_write_sparse returns a negative value on failure.
  ASSERT_GE(cholmod_write_sparse(f, A, nullptr, nullptr, g_cholmod), 0);
  std::fclose(f);

  cholmod_sparse* B = chol_read_sparse(sparse_path.c_str());
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->nrow, 3u);
  EXPECT_EQ(B->ncol, 4u);
  // Read back as unsymmetric: stype 0, with both triangles as written.
  EXPECT_EQ(B->stype, 0);
  EXPECT_EQ(dense_values(B), kRectDense);

  cholmod_dense* D = chol_sparse_to_dense(A);
  const std::string dense_path = temp_path("_dense.mtx");
  f = std::fopen(dense_path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  ASSERT_GE(cholmod_write_dense(f, D, nullptr, g_cholmod), 0);
  std::fclose(f);

  cholmod_dense* E = chol_read_dense(dense_path.c_str());
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(E->nrow, 3u);
  EXPECT_EQ(E->ncol, 4u);
  EXPECT_EQ(values_of(E), kRectDense);

  std::remove(sparse_path.c_str());
  std::remove(dense_path.c_str());
  chol_free_dense(&E);
  chol_free_dense(&D);
  chol_free_sparse(&B);
  chol_free_sparse(&A);
}

// Parses Matrix Market text with no comment lines into column-major values.
bool parse_matrix_market(const std::string& text, size_t& nrow, size_t& ncol,
                         std::vector<double>& values) {
  // The five banner words are read as whitespace-separated tokens, so a comment line would break
  // the parse.
  std::istringstream in(text);
  std::string banner, object, format, field, symmetry;
  in >> banner >> object >> format >> field >> symmetry;
  // Only general real or integer matrices pass; symmetric or pattern output makes the test fail.
  if (banner != "%%MatrixMarket" || object != "matrix" || symmetry != "general") return false;
  if (field != "real" && field != "integer") return false;
  in >> nrow >> ncol;
  values.assign(nrow * ncol, 0.0);
  if (format == "coordinate") {
    size_t nnz = 0;
    in >> nnz;
    for (size_t k = 0; k < nnz; ++k) {
      size_t i = 0, j = 0;
      double v = 0;
      // Indices are 1-based and checked against the declared size; repeated coordinates are added
      // together.
      if (!(in >> i >> j >> v) || i < 1 || i > nrow || j < 1 || j > ncol) return false;
      values[(j - 1) * nrow + (i - 1)] += v;
    }
  } else if (format == "array") {
    // Array format lists values column by column, the same layout as values.
    for (double& v : values)
      if (!(in >> v)) return false;
  } else {
    return false;
  }
  std::string rest;
  // Fails if a read went wrong or any token follows the last value.
  return in && !(in >> rest);
}

TEST_F(CholmodHelpers, PrintedMatricesAreMatrixMarketText) {
  cholmod_sparse* A = sparse_from(3, 4, kRect);
  cholmod_dense* D = chol_sparse_to_dense(A);

  ::testing::internal::CaptureStdout();
  const int sparse_result = chol_print_sparse(A);
  const std::string sparse_text = ::testing::internal::GetCapturedStdout();
  ::testing::internal::CaptureStdout();
  const int dense_result = chol_print_dense(D);
  const std::string dense_text = ::testing::internal::GetCapturedStdout();

  // Both printers return CHOLMOD's Matrix Market symmetry code, which is rectangular for the 3 x 4
  // matrix.
  EXPECT_EQ(sparse_result, CHOLMOD_MM_RECTANGULAR);
  EXPECT_EQ(dense_result, CHOLMOD_MM_RECTANGULAR);
  for (const std::string& text : {sparse_text, dense_text}) {
    SCOPED_TRACE(text);
    size_t nrow = 0, ncol = 0;
    std::vector<double> values;
    ASSERT_TRUE(parse_matrix_market(text, nrow, ncol, values));
    EXPECT_EQ(nrow, 3u);
    EXPECT_EQ(ncol, 4u);
    EXPECT_EQ(values, kRectDense);
  }
  // The sparse matrix must be printed in coordinate format and the dense one in array format.
  EXPECT_NE(sparse_text.find(" coordinate "), std::string::npos);
  EXPECT_NE(dense_text.find(" array "), std::string::npos);

  chol_free_dense(&D);
  chol_free_sparse(&A);
}

// Each case ends the process through the error handler.
TEST_F(CholmodHelpers, CholmodFailuresEndTheProcessWithOneLineOnStandardError) {
  // Regex prefix of the handler's one line; each case appends its status and message.
  const std::string line = "cholmod error: file: [^ ]+ line: [0-9]+ status: ";
  cholmod_sparse* A = sparse_from(3, 2, {{0, 0, 1.0}, {1, 1, 1.0}, {2, 0, 1.0}});
  cholmod_sparse* A_empty_column = sparse_from(3, 2, {{0, 0, 1.0}, {2, 0, 2.0}});
  cholmod_dense* y3 = column({1.0, 2.0, 3.0});
  cholmod_dense* y4 = column({1.0, 2.0, 3.0, 4.0});
  const std::string missing = temp_path("_missing.mtx");

  // The empty column makes AᵀA singular, so the factorization reports status 1; its message
  // varies, hence .+.
  EXPECT_EXIT(chol_least_squares(A_empty_column, y3), ::testing::ExitedWithCode(1),
              line + "1: .+\n");
  // A has 2 columns but X has 3 rows, so CHOLMOD rejects the call with status -4.
  EXPECT_EXIT(chol_multiply(A, y3, y3), ::testing::ExitedWithCode(1),
              line + "-4: X and/or Y have wrong dimensions\n");
  // y4 has 4 rows but A has 3.
  EXPECT_EXIT(chol_least_squares(A, y4), ::testing::ExitedWithCode(1),
              line + "-4: X and/or Y have wrong dimensions\n");
  // The file does not exist, so the reader gets no file and reports a missing argument.
  EXPECT_EXIT(chol_read_sparse(missing.c_str()), ::testing::ExitedWithCode(1),
              line + "-4: argument missing\n");
  EXPECT_EXIT(chol_read_dense(missing.c_str()), ::testing::ExitedWithCode(1),
              line + "-4: argument missing\n");
  // a 3 x 3 matrix whose one entry lies in row 4
  const std::string malformed = temp_path("_malformed.mtx");
  FILE* f = std::fopen(malformed.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("%%MatrixMarket matrix coordinate real general\n3 3 1\n4 1 1.0\n", f);
  std::fclose(f);
  EXPECT_EXIT(chol_read_sparse(malformed.c_str()), ::testing::ExitedWithCode(1),
              line + "-4: indices out of range\n");
  std::remove(malformed.c_str());

  // Each EXPECT_EXIT ran in a child process, so this process still owns the inputs and must free
  // them for TearDown.
  chol_free_dense(&y4);
  chol_free_dense(&y3);
  chol_free_sparse(&A_empty_column);
  chol_free_sparse(&A);
}

}  // namespace
