#pragma once
// What every mesh reader promises, checked after each fuzz input.

#include <Eigen/Core>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_file.h"

namespace fuzz {

/// On success: V is #V by 3 with #V >= 1 and every coordinate finite, F is
/// #F by 3 and every index is a row of V. On failure: V and F are empty.
/// Aborts with a one-line reason when the promise is broken.
void check_mesh(bool ok, const Eigen::MatrixXd& V, const Eigen::MatrixXi& F);

/// Aborts with `reason` on standard error (also when the fuzzer has closed it,
/// the crash itself is what libFuzzer records).
[[noreturn]] void fail(const char* reason);

/// Writes the input to a file ending in `suffix`, reads it with `read(path,
/// V, F)` and checks the result with check_mesh. Returns 0 for libFuzzer.
template <typename Reader>
int read_and_check(Reader read, const std::uint8_t* data, std::size_t size,
                   const std::string& suffix)
{
  Eigen::MatrixXd V;
  Eigen::MatrixXi F;
  const bool ok = read(write_input(data, size, suffix), V, F);
  check_mesh(ok, V, F);
  return 0;
}

}  // namespace fuzz
