// Fuzz target: any bytes as a .obj file.
#include <igl/readOBJ.h>

#include "mesh_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  return fuzz::read_and_check(igl::readOBJ, data, size, ".obj");
}
