#pragma once
// Free functions over CHOLMOD (and, for one least-squares solver, UMFPACK)
// that share one process-wide cholmod_common.
//
// Call chol_start() first and chol_finish() last. In between, every CHOLMOD
// error or warning goes to chol_error_handler, which prints one line on
// standard error and ends the process with exit status 1: no CHOLMOD failure
// comes back to the caller. Every matrix a function returns belongs to the
// caller, who releases it with the matching chol_free_* function. The module
// is used from one thread at a time.

#include <cholmod.h>

#include <cstddef>

/// The common of every CHOLMOD call of this module; zero-filled until chol_start.
extern cholmod_common g_cholmod_common;
/// Address of g_cholmod_common once chol_start has run, null before; chol_finish leaves it set.
extern cholmod_common* g_cholmod;

/// Starts CHOLMOD on g_cholmod_common with the library's defaults, sets
/// g_cholmod and installs chol_error_handler.
void chol_start();

/// Releases CHOLMOD's workspace in the common.
/// @return cholmod_finish's result (1 on success)
int chol_finish();

/// An empty unsymmetric real triplet matrix (int indices, double values).
/// @param nrow, ncol  dimensions (they grow as entries are appended)
/// @param nzmax       room for this many entries (CHOLMOD allocates at least 1)
/// @return the new triplet matrix
cholmod_triplet* chol_new_triplet(size_t nrow, size_t ncol, size_t nzmax);

/// Appends the entry (i, j) = value to T. A full T doubles its nzmax first;
/// T's nrow and ncol grow to hold i and j. Indices are 0-based, not negative;
/// repeated (i, j) pairs stay separate until chol_triplet_to_sparse sums them.
/// Indices are stored as 64-bit integers when T->itype is CHOLMOD_LONG, values
/// as float when T->dtype is CHOLMOD_SINGLE; a pattern-only T (no values)
/// receives just the indices.
/// @return 1 if added; 0 with T unchanged if T is full and cannot grow (growth
///   fails, or T has 64-bit indices, which the int-index growth cannot size)
int chol_triplet_add(cholmod_triplet* T, int i, int j, double value);

/// The compressed-column form of T (nrow by ncol of T) with room for T's nnz
/// entries; duplicate entries are summed.
cholmod_sparse* chol_triplet_to_sparse(cholmod_triplet* T);

/// The dense form of A (same nrow by ncol).
cholmod_dense* chol_sparse_to_dense(cholmod_sparse* A);

/// A real nrow by ncol dense matrix of zeros.
cholmod_dense* chol_zeros(size_t nrow, size_t ncol);

/// Frees *A and sets *A to null. @return cholmod_free_sparse's result
int chol_free_sparse(cholmod_sparse** A);
/// Frees *T and sets *T to null. @return cholmod_free_triplet's result
int chol_free_triplet(cholmod_triplet** T);
/// Frees *X and sets *X to null. @return cholmod_free_dense's result
int chol_free_dense(cholmod_dense** X);

/// A^T with its values: ncol by nrow of A.
cholmod_sparse* chol_transpose(cholmod_sparse* A);

/// C = A * A^T (nrow by nrow of A), both triangles stored (stype 0), row
/// indices sorted within each column. A must be unsymmetric (stype 0).
/// @return C, or null if CHOLMOD returns no product
cholmod_sparse* chol_aat(cholmod_sparse* A);

/// As chol_aat, but C is marked symmetric with its upper triangle used
/// (stype 1) before the sort; the sort keeps the upper triangle only.
/// @return C, or null (nothing marked) if CHOLMOD returns no product
cholmod_sparse* chol_aat_symmetric(cholmod_sparse* A);

/// Y = A * X. A is m by n, X is n by k, Y is m by k; Y's former contents do
/// not count. Mismatched dimensions end the process through the error handler.
void chol_multiply(cholmod_sparse* A, cholmod_dense* X, cholmod_dense* Y);

/// Least-squares solution of A x = y through the normal equations
/// A^T A x = A^T y and CHOLMOD's sparse Cholesky factorization.
/// @param A  m by n, unsymmetric
/// @param y  m by 1
/// @return x, n by 1. A rank-deficient A (e.g. an empty column) makes A^T A
///   not positive definite: the process ends through the error handler.
cholmod_dense* chol_least_squares(cholmod_sparse* A, cholmod_dense* y);

/// Least-squares solution of A x = y through the normal equations and
/// UMFPACK's sparse LU factorization.
/// @param A  m by n, unsymmetric
/// @param y  m by 1
/// @return x, n by 1; or null, after one line on standard output, when an
///   UMFPACK step fails or finds A^T A singular (e.g. A has an empty column)
cholmod_dense* umf_least_squares(cholmod_sparse* A, cholmod_dense* y);

/// Reads a sparse matrix from a Matrix Market (or CHOLMOD triplet) file.
/// A path that cannot be opened, or a malformed file, ends the process
/// through the error handler.
cholmod_sparse* chol_read_sparse(const char* path);

/// Reads a dense matrix from a Matrix Market file; failures as chol_read_sparse.
cholmod_dense* chol_read_dense(const char* path);

/// Writes A to standard output as Matrix Market text without comment lines.
/// @return cholmod_write_sparse's result (the symmetry it wrote, or -1)
int chol_print_sparse(cholmod_sparse* A);

/// Writes X to standard output as Matrix Market text without comment lines.
/// @return cholmod_write_dense's result (the symmetry it wrote, or -1)
int chol_print_dense(cholmod_dense* X);

/// CHOLMOD's error handler, installed by chol_start: called for every error
/// and warning. Writes "cholmod error: file: <file> line: <line> status:
/// <status>: <message>" on standard error and ends the process with status 1.
[[noreturn]] void chol_error_handler(int status, const char* file, int line,
                                     const char* message);
