/*
 * Picks the OFF, OBJ or PLY reader by the text after the file name's last dot. Only all-lower or
 * all-upper extensions match.
 */
#include "load_mesh.h"

#include <igl/readOBJ.h>
#include <igl/readOFF.h>
#include <igl/readPLY.h>

#include <iostream>

bool load_mesh(std::string name, Eigen::MatrixXd& V, Eigen::MatrixXi& F) {
  // rfind finds the last dot, so "a.b.obj" gives "obj". A dot in a directory with none in the file
  // name gives a path fragment as extension, which matches nothing.
  const std::string::size_type dot = name.rfind('.');
  if (dot == std::string::npos) {
    std::cout << "Error: No file extension found in :" << name << "\n" << std::flush;
    return false;
  }
  const std::string extension = name.substr(dot + 1);
  if (extension == "off" || extension == "OFF") return igl::readOFF(name, V, F);
  if (extension == "obj" || extension == "OBJ") return igl::readOBJ(name, V, F);
  if (extension == "ply" || extension == "PLY") return igl::readPLY(name, V, F);
  return false;
}
