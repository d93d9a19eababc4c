#include "blas_threads.h"

extern "C" {
void openblas_set_num_threads(int num_threads);
int openblas_get_num_threads(void);
}

int gx_blas_threads_for(int /*n_unknowns*/) {
  // The supernodes of these systems are small (surface meshes): measured up to
  // 400k unknowns, more BLAS threads never paid off and the default thread
  // count made the numeric factorization several times slower.
  return 1;
}

gx_BlasThreadScope::gx_BlasThreadScope(int threads) : previous(openblas_get_num_threads()) {
  if (threads >= 1) openblas_set_num_threads(threads);
}

gx_BlasThreadScope::~gx_BlasThreadScope() { openblas_set_num_threads(previous); }
