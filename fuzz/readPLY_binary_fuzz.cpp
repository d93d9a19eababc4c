// Fuzz target: the body of a binary PLY file behind a header made from the
// first four input bytes, so that mutations reach the record decoding rather
// than the header parser.
//   byte 0: bit 0 byte order, bits 1-3 coordinate type, bits 4-5 an extra
//           vertex property (none, uchar, double, list)
//   byte 1: bits 0-2 list count type, bits 3-5 index type, bit 6 an element
//           "edge" between vertices and faces, bit 7 an extra face property
//   byte 2: vertex count; byte 3: face count
#include <igl/readPLY.h>

#include <string>

#include "mesh_check.h"

namespace {

const char* const kTypes[8] = {"char", "uchar", "short", "ushort", "int", "uint", "float", "double"};

std::string make_header(const std::uint8_t config[4])
{
  std::string h = "ply\nformat ";
  h += (config[0] & 1) ? "binary_big_endian" : "binary_little_endian";
  h += " 1.0\nelement vertex " + std::to_string(config[2]) + "\n";
  const char* coordinate = kTypes[(config[0] >> 1) & 7];
  for (const char* name : {"x", "y", "z"}) h += std::string("property ") + coordinate + " " + name + "\n";
  switch ((config[0] >> 4) & 3) {
    case 1: h += "property uchar red\n"; break;
    case 2: h += "property double confidence\n"; break;
    case 3: h += "property list uchar int tags\n"; break;
    default: break;
  }
  if (config[1] & 0x40) h += "element edge 2\nproperty int vertex1\nproperty int vertex2\n";
  h += "element face " + std::to_string(config[3]) + "\n";
  h += std::string("property list ") + kTypes[config[1] & 7] + " " + kTypes[(config[1] >> 3) & 7] +
       " vertex_indices\n";
  if (config[1] & 0x80) h += "property uchar flags\n";
  return h + "end_header\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size < 4) return 0;
  std::string file = make_header(data);
  file.append(reinterpret_cast<const char*>(data) + 4, size - 4);
  return fuzz::read_and_check(igl::readPLY, reinterpret_cast<const std::uint8_t*>(file.data()),
                              file.size(), ".ply");
}
