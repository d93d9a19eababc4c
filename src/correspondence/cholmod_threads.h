#pragma once
// The threads of CHOLMOD's own parallel loops. The installed CHOLMOD runs parts
// of its supernodal numeric factorization in OpenMP loops with a team size fixed
// when it was built (CHOLMOD_OMP_NUM_THREADS); neither OMP_NUM_THREADS nor the
// BLAS thread count reaches them.

/// Threads the solver gives CHOLMOD's loops for normal equations of
/// n_unknowns unknowns (decided by measurement; see cholmod_threads.cpp).
int gx_cholmod_threads_for(int n_unknowns);

/// The count for one call of the solver on n_unknowns unknowns: the count the
/// solve profile asks for when there is a profile and it asks for one, else
/// gx_cholmod_threads_for(n_unknowns). Records the count in the profile.
int gx_cholmod_threads_of_call(int n_unknowns);

/// For the life of the object, OpenMP loops started from the calling thread
/// (CHOLMOD's among them) run on one thread when threads is 1, and with the
/// team they ask for (CHOLMOD's as built) when threads is above 1. The calling
/// thread's setting is restored afterwards; other threads keep theirs. A count
/// below 1 leaves the setting as it is.
class gx_CholmodThreadScope {
 public:
  explicit gx_CholmodThreadScope(int threads);
  ~gx_CholmodThreadScope();
  gx_CholmodThreadScope(const gx_CholmodThreadScope&) = delete;
  gx_CholmodThreadScope& operator=(const gx_CholmodThreadScope&) = delete;

 private:
  int previous;
};
