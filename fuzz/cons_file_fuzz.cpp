// Fuzz target: any bytes as a marker pair file. A failed read appends
// nothing and says why in one line; a successful one survives a write and a
// second read unchanged.
#include <corres_cons_file.h>

#include <cstdio>

#include "fuzz_file.h"
#include "mesh_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const std::pair<int, int> sentinel(-7, 7);
  std::vector<std::pair<int, int>> pairs{sentinel};
  gx_ConsFileError error;
  const std::string& path = fuzz::write_input(data, size, ".cons");
  if (!read_cons_pairs(path.c_str(), pairs, &error)) {
    if (pairs.size() != 1 || pairs[0] != sentinel) fuzz::fail("a failed read changed the pairs");
    const std::string message = error.message(path.c_str());
    if (error.reason.empty() || message.find('\n') != std::string::npos)
      fuzz::fail("a failed read gave no one-line reason");
    return 0;
  }
  if (pairs.empty() || pairs[0] != sentinel) fuzz::fail("a read replaced the pairs it appends to");
  pairs.erase(pairs.begin());
  const std::string copy = fuzz::scratch_path(".cons");
  if (!write_cons_pairs(copy.c_str(), pairs)) fuzz::fail("the pairs read could not be written");
  std::vector<std::pair<int, int>> again;
  if (!read_cons_pairs(copy.c_str(), again) || again != pairs)
    fuzz::fail("written pairs did not read back the same");
  return 0;
}
