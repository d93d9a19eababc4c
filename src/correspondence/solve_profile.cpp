/*
 * A function-local static pointer that stays null until a caller assigns through the returned
 * reference.
 */
#include "solve_profile.h"

gx_SolveProfile*& gx_solve_profile() {
  static gx_SolveProfile* profile = nullptr;
  return profile;
}
