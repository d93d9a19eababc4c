#include "blas_threads.h"

extern "C" {
void openblas_set_num_threads(int num_threads);
int openblas_get_num_threads(void);
}

int gx_blas_threads_for(int /*n_unknowns*/) {
  // Measured on these systems (surface meshes, small supernodes) on an 8-core
  // machine shared with other work: OpenBLAS's default of one thread per core
  // made whole solves 25 to 30 times slower from 20k to 100k unknowns. Two or
  // four threads gained at most 10 to 15 % (four threads at 100k unknowns, two
  // at 400k), not in every run, and some runs lost to other load by up to a
  // factor of four (25k unknowns, four threads). One thread gives up at most
  // those gains and rules out the losses.
  return 1;
}

gx_BlasThreadScope::gx_BlasThreadScope(int threads) : previous(openblas_get_num_threads()) {
  if (threads >= 1) openblas_set_num_threads(threads);
}

gx_BlasThreadScope::~gx_BlasThreadScope() { openblas_set_num_threads(previous); }
