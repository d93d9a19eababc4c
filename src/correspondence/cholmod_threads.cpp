#include "cholmod_threads.h"

#include <algorithm>

#include "solve_profile.h"

// The OpenMP runtime that CHOLMOD is linked with (libgomp). The setting is one
// of the calling thread's: max-active-levels 0 makes every parallel region it
// starts run on that thread alone, whatever num_threads clause the region has.
extern "C" {
void omp_set_max_active_levels(int max_levels);
int omp_get_max_active_levels(void);
}

int gx_cholmod_threads_for(int /*n_unknowns*/) {
  // Measured on an 8-core machine, whole solves with the BLAS on one thread,
  // CHOLMOD's team of four against one thread (median wall time, process CPU).
  // Alone: 25k unknowns 1.32 s at 285 % against 1.04 s at 100 %, 100k 4.9 s at
  // 250 % against 4.8 s at 100 %, 400k 26.5 s at 230 % against 27.5 s at
  // 100 %. Beside one busy process per core the many short loops wait for
  // descheduled threads: 25k took 2.5 to 12.7 s against 1.0 to 1.4 s, 400k
  // 129 s against 32 s. One thread gives up at most those 4 % alone and rules
  // out the losses.
  return 1;
}

int gx_cholmod_threads_of_call(int n_unknowns) {
  gx_SolveProfile* profile = gx_solve_profile();
  const int threads = profile != nullptr && profile->cholmod_threads != 0
                          ? profile->cholmod_threads
                          : gx_cholmod_threads_for(n_unknowns);
  if (profile != nullptr) profile->cholmod_threads_used = threads;
  return threads;
}

gx_CholmodThreadScope::gx_CholmodThreadScope(int threads) : previous(omp_get_max_active_levels()) {
  if (threads == 1) omp_set_max_active_levels(0);
  if (threads > 1) omp_set_max_active_levels(std::max(previous, 1));
}

gx_CholmodThreadScope::~gx_CholmodThreadScope() { omp_set_max_active_levels(previous); }
