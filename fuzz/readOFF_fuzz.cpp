// Fuzz target: any bytes as a .off file.
#include <igl/readOFF.h>

#include "mesh_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  return fuzz::read_and_check(igl::readOFF, data, size, ".off");
}
