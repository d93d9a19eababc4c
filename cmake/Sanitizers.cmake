# AddressSanitizer and UndefinedBehaviorSanitizer for everything the project
# compiles (CT_SANITIZE), and the libFuzzer instrumentation that the fuzz
# targets need (CT_BUILD_FUZZERS with clang; fuzzing implies the sanitizers).
if(CT_SANITIZE OR CT_BUILD_FUZZERS)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC's flow analysis gives false alarms on instrumented code (std::function).
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()

set(CT_LIBFUZZER OFF)
if(CT_BUILD_FUZZERS AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(CT_LIBFUZZER ON)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
