# Every external library, found once and exposed as an imported or interface target.

find_package(Eigen3 3.3 REQUIRED NO_MODULE)
find_package(Threads REQUIRED)

# SuiteSparse (Debian ships no CMake config for it): CHOLMOD, UMFPACK and what they need.
find_path(SUITESPARSE_INCLUDE_DIR cholmod.h PATH_SUFFIXES suitesparse REQUIRED)
set(_ss_libs)
foreach(_lib cholmod umfpack amd colamd camd ccolamd suitesparseconfig metis)
  find_library(SS_${_lib}_LIBRARY ${_lib} REQUIRED)
  list(APPEND _ss_libs ${SS_${_lib}_LIBRARY})
endforeach()
find_library(OPENBLAS_LIBRARY openblas REQUIRED)
# The OpenMP runtime that CHOLMOD's parallel loops run on: the solver sets
# their thread count through it.
find_library(GOMP_LIBRARY NAMES libgomp.so.1 gomp REQUIRED)
find_package(LAPACK REQUIRED)
add_library(suitesparse INTERFACE)
target_include_directories(suitesparse SYSTEM INTERFACE ${SUITESPARSE_INCLUDE_DIR})
target_link_libraries(suitesparse INTERFACE
  ${_ss_libs} ${OPENBLAS_LIBRARY} ${GOMP_LIBRARY} ${LAPACK_LIBRARIES} m)

find_path(NANOFLANN_INCLUDE_DIR nanoflann.hpp REQUIRED)
add_library(nanoflann_headers INTERFACE)
target_include_directories(nanoflann_headers SYSTEM INTERFACE ${NANOFLANN_INCLUDE_DIR})

if(CT_BUILD_VIEWER)
  set(OpenGL_GL_PREFERENCE GLVND)
  find_package(OpenGL REQUIRED)
  find_package(glfw3 3.3 REQUIRED)
  find_package(GLEW REQUIRED)
  find_path(IMGUI_INCLUDE_DIR imgui.h PATH_SUFFIXES imgui REQUIRED)
  find_library(IMGUI_LIBRARY imgui REQUIRED)
  find_library(STB_LIBRARY stb REQUIRED)  # Debian's imgui takes stb_truetype from libstb
  add_library(imgui_lib INTERFACE)
  target_include_directories(imgui_lib SYSTEM INTERFACE ${IMGUI_INCLUDE_DIR} ${IMGUI_INCLUDE_DIR}/backends)
  target_link_libraries(imgui_lib INTERFACE ${IMGUI_LIBRARY} ${STB_LIBRARY} glfw OpenGL::GL ${CMAKE_DL_LIBS})
endif()

if(BUILD_TESTING)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(CT_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
