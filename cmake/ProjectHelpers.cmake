# Warnings for the project's own code.
function(ct_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# A static library made of every .cpp file in the calling folder (not its subfolders).
function(ct_folder_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${_srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  ct_warnings(${name})
endfunction()

# One GoogleTest executable per *_test.cpp file of the calling folder.
# Files ending in _window_test.cpp open a real window: they run under xvfb-run,
# one at a time, with the whole executable as one CTest test.
function(ct_folder_tests)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(_file ${_tests})
    get_filename_component(_name ${_file} NAME_WE)
    add_executable(${_name} ${_file})
    target_link_libraries(${_name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${_name} PRIVATE
      CT_SHARED_DATA_DIR="${PROJECT_SOURCE_DIR}/../shared/data"
      CT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      CT_BINARY_DIR="${PROJECT_BINARY_DIR}")
    ct_warnings(${_name})
    if(_name MATCHES "_window_test$")
      # -noreset: Xvfb would otherwise reset when a test closes its last
      # connection, and the next test's window could not reach the display.
      add_test(NAME ${_name}
        COMMAND xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" $<TARGET_FILE:${_name}>
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      set_tests_properties(${_name} PROPERTIES RUN_SERIAL TRUE TIMEOUT 600)
      if(CT_SANITIZE OR CT_BUILD_FUZZERS)
        # Mesa's driver leaks a little and is unloaded before the leak check,
        # so its leaks cannot be told from ours; memory errors are still caught.
        set_tests_properties(${_name} PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
      endif()
    else()
      gtest_discover_tests(${_name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
    endif()
  endforeach()
endfunction()
