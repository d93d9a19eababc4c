#include "cholmod_helpers.h"

#include <umfpack.h>

#include <cstdio>
#include <cstdlib>

#include "cholmod_threads.h"

cholmod_common g_cholmod_common;
cholmod_common* g_cholmod = nullptr;

void chol_start() {
  cholmod_start(&g_cholmod_common);
  g_cholmod = &g_cholmod_common;
  g_cholmod->error_handler = chol_error_handler;
}

int chol_finish() { return cholmod_finish(g_cholmod); }

cholmod_triplet* chol_new_triplet(size_t nrow, size_t ncol, size_t nzmax) {
  return cholmod_allocate_triplet(nrow, ncol, nzmax, 0, CHOLMOD_REAL, g_cholmod);
}

namespace {

// Doubles the room of a full triplet. The growth goes through the int-index
// routine, which would size 64-bit index arrays too small: such a triplet is
// refused. On failure T is left as it was.
bool grow_full_triplet(cholmod_triplet* T) {
  if (T->nnz < T->nzmax) return true;
  if (T->itype == CHOLMOD_LONG) return false;
  return cholmod_reallocate_triplet(2 * T->nzmax, T, g_cholmod) != 0;
}

void grow_to_hold(size_t& extent, int index) {
  const long long needed = static_cast<long long>(index) + 1;
  if (needed > static_cast<long long>(extent)) extent = static_cast<size_t>(needed);
}

}  // namespace

int chol_triplet_add(cholmod_triplet* T, int i, int j, double value) {
  if (!grow_full_triplet(T)) return 0;
  const size_t k = T->nnz;
  if (T->itype == CHOLMOD_LONG) {
    static_cast<SuiteSparse_long*>(T->i)[k] = i;
    static_cast<SuiteSparse_long*>(T->j)[k] = j;
  } else {
    static_cast<int*>(T->i)[k] = i;
    static_cast<int*>(T->j)[k] = j;
  }
  if (T->x != nullptr) {
    if (T->dtype == CHOLMOD_DOUBLE)
      static_cast<double*>(T->x)[k] = value;
    else
      static_cast<float*>(T->x)[k] = static_cast<float>(value);
  }
  grow_to_hold(T->nrow, i);
  grow_to_hold(T->ncol, j);
  T->nnz = k + 1;
  return 1;
}

cholmod_sparse* chol_triplet_to_sparse(cholmod_triplet* T) {
  return cholmod_triplet_to_sparse(T, T->nnz, g_cholmod);
}

cholmod_dense* chol_sparse_to_dense(cholmod_sparse* A) {
  return cholmod_sparse_to_dense(A, g_cholmod);
}

cholmod_dense* chol_zeros(size_t nrow, size_t ncol) {
  return cholmod_zeros(nrow, ncol, CHOLMOD_REAL, g_cholmod);
}

int chol_free_sparse(cholmod_sparse** A) { return cholmod_free_sparse(A, g_cholmod); }

int chol_free_triplet(cholmod_triplet** T) { return cholmod_free_triplet(T, g_cholmod); }

int chol_free_dense(cholmod_dense** X) { return cholmod_free_dense(X, g_cholmod); }

cholmod_sparse* chol_transpose(cholmod_sparse* A) {
  // values mode 2: conjugate transpose, the plain transpose for real values
  return cholmod_transpose(A, 2, g_cholmod);
}

namespace {

// A * A^T over all columns with numerical values, both triangles stored;
// stype is given to the product before its row indices are sorted.
cholmod_sparse* aat_sorted(cholmod_sparse* A, int stype) {
  cholmod_sparse* C = cholmod_aat(A, nullptr, 0, 1, g_cholmod);
  if (C == nullptr) return nullptr;
  C->stype = stype;
  cholmod_sort(C, g_cholmod);
  return C;
}

}  // namespace

cholmod_sparse* chol_aat(cholmod_sparse* A) { return aat_sorted(A, 0); }

cholmod_sparse* chol_aat_symmetric(cholmod_sparse* A) { return aat_sorted(A, 1); }

void chol_multiply(cholmod_sparse* A, cholmod_dense* X, cholmod_dense* Y) {
  double alpha[2] = {1, 0};
  double beta[2] = {0, 0};
  cholmod_sdmult(A, 0, alpha, beta, X, Y, g_cholmod);
}

cholmod_dense* chol_least_squares(cholmod_sparse* A, cholmod_dense* y) {
  cholmod_dense* b = chol_zeros(A->ncol, 1);
  cholmod_sparse* A_trans = chol_transpose(A);
  chol_multiply(A_trans, y, b);
  cholmod_sparse* AtA = chol_aat_symmetric(A_trans);
  chol_free_sparse(&A_trans);

  cholmod_dense* x = nullptr;
  {
    const gx_CholmodThreadScope threads(gx_cholmod_threads_for(static_cast<int>(A->ncol)));
    cholmod_factor* L = cholmod_analyze(AtA, g_cholmod);
    cholmod_factorize(AtA, L, g_cholmod);
    x = cholmod_solve(CHOLMOD_A, L, b, g_cholmod);
    cholmod_free_factor(&L, g_cholmod);
  }
  chol_free_sparse(&AtA);
  chol_free_dense(&b);
  return x;
}

namespace {

// A step of UMFPACK counts as done only with UMFPACK_OK: a singular-matrix
// warning leaves divisions by zero in the solution, so it fails too.
bool umf_step_ok(const char* step, int status) {
  if (status == UMFPACK_OK) return true;
  std::printf("umf_least_squares: %s failed with status %d%s\n", step, status,
              status == UMFPACK_WARNING_singular_matrix ? " (singular matrix)" : "");
  std::fflush(stdout);
  return false;
}

// Solves AtA x = b by UMFPACK's LU factorization. AtA is square, packed,
// with sorted row indices. Returns x, or null if a step fails.
cholmod_dense* umf_solve(cholmod_sparse* AtA, cholmod_dense* b) {
  const int* Ap = static_cast<const int*>(AtA->p);
  const int* Ai = static_cast<const int*>(AtA->i);
  const double* Ax = static_cast<const double*>(AtA->x);
  void* symbolic_obj = nullptr;
  void* numeric_obj = nullptr;
  cholmod_dense* x = nullptr;

  bool ok = umf_step_ok("umfpack_di_symbolic",
                        umfpack_di_symbolic(static_cast<int>(AtA->nrow),
                                            static_cast<int>(AtA->ncol), Ap, Ai, Ax,
                                            &symbolic_obj, nullptr, nullptr));
  if (ok)
    ok = umf_step_ok("umfpack_di_numeric",
                     umfpack_di_numeric(Ap, Ai, Ax, symbolic_obj, &numeric_obj, nullptr,
                                        nullptr));
  umfpack_di_free_symbolic(&symbolic_obj);

  if (ok) {
    x = cholmod_allocate_dense(AtA->ncol, 1, AtA->ncol, CHOLMOD_REAL, g_cholmod);
    ok = umf_step_ok("umfpack_di_solve",
                     umfpack_di_solve(UMFPACK_A, Ap, Ai, Ax, static_cast<double*>(x->x),
                                      static_cast<const double*>(b->x), numeric_obj,
                                      nullptr, nullptr));
    if (!ok) chol_free_dense(&x);
  }
  umfpack_di_free_numeric(&numeric_obj);
  return x;
}

}  // namespace

cholmod_dense* umf_least_squares(cholmod_sparse* A, cholmod_dense* y) {
  cholmod_dense* b = chol_zeros(A->ncol, 1);
  cholmod_sparse* A_trans = chol_transpose(A);
  chol_multiply(A_trans, y, b);
  cholmod_sparse* AtA = chol_aat(A_trans);
  chol_free_sparse(&A_trans);

  cholmod_dense* x = nullptr;
  {
    const gx_CholmodThreadScope threads(gx_cholmod_threads_for(static_cast<int>(A->ncol)));
    x = umf_solve(AtA, b);
  }

  chol_free_sparse(&AtA);
  chol_free_dense(&b);
  return x;
}

cholmod_sparse* chol_read_sparse(const char* path) {
  // A file that cannot be opened is handed on as null: CHOLMOD reports it.
  FILE* f = std::fopen(path, "r");
  cholmod_sparse* A = cholmod_read_sparse(f, g_cholmod);
  if (f != nullptr) std::fclose(f);
  return A;
}

cholmod_dense* chol_read_dense(const char* path) {
  FILE* f = std::fopen(path, "r");
  cholmod_dense* X = cholmod_read_dense(f, g_cholmod);
  if (f != nullptr) std::fclose(f);
  return X;
}

int chol_print_sparse(cholmod_sparse* A) {
  return cholmod_write_sparse(stdout, A, nullptr, "", g_cholmod);
}

int chol_print_dense(cholmod_dense* X) {
  return cholmod_write_dense(stdout, X, "", g_cholmod);
}

void chol_error_handler(int status, const char* file, int line, const char* message) {
  std::fprintf(stderr, "cholmod error: file: %s line: %d status: %d: %s\n", file, line,
               status, message);
  std::exit(1);
}
