#pragma once
// The number of threads of the BLAS behind CHOLMOD's supernodal kernels.

/// Threads the solver gives the BLAS for normal equations of n_unknowns
/// unknowns (decided by measurement; see blas_threads.cpp).
int gx_blas_threads_for(int n_unknowns);

/// Sets the BLAS thread count for the life of the object and restores the
/// previous count afterwards. A count below 1 leaves it as it is.
class gx_BlasThreadScope {
 public:
  explicit gx_BlasThreadScope(int threads);
  ~gx_BlasThreadScope();
  gx_BlasThreadScope(const gx_BlasThreadScope&) = delete;
  gx_BlasThreadScope& operator=(const gx_BlasThreadScope&) = delete;

 private:
  int previous;
};
