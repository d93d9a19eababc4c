// Fuzz target: load_mesh with the file name's extension chosen by the first
// input byte and the rest of the input as the file's bytes.
#include <load_mesh.h>

#include <string>

#include "mesh_check.h"

namespace {
const char* const kSuffixes[] = {".obj", ".OBJ", ".off", ".OFF", ".ply", ".PLY",
                                 ".Obj", "",     ".",    ".stl", ".obj.off"};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size == 0) return 0;
  const std::string suffix = kSuffixes[data[0] % (sizeof(kSuffixes) / sizeof(kSuffixes[0]))];
  return fuzz::read_and_check(load_mesh, data + 1, size - 1, suffix);
}
