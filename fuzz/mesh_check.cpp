/*
 * fail prints one line and aborts, and check_mesh calls it for each broken promise.
 */
#include "mesh_check.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

void fail(const char* reason)
{
  std::fprintf(stderr, "broken promise: %s\n", reason);
  std::abort();
}

void check_mesh(bool ok, const Eigen::MatrixXd& V, const Eigen::MatrixXi& F)
{
  if (!ok) {
    if (V.size() != 0 || F.size() != 0) fail("a failed read left V or F filled");
    return;
  }
  if (V.cols() != 3 || F.cols() != 3) fail("V or F does not have 3 columns");
  if (V.rows() == 0) fail("a successful read gave no vertices");
  if (!V.allFinite()) fail("a coordinate is not finite");
  // This check is skipped for an empty F, where minCoeff is not allowed.
  if (F.rows() > 0 && (F.minCoeff() < 0 || F.maxCoeff() >= V.rows()))
    fail("a face index is not a row of V");
}

}  // namespace fuzz
