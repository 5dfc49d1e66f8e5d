# folvyn_module(<name> [DEPS module...] [LIBS target...] [PCH header...])
# Builds src/<name>/*.cpp into the static library folvyn_<name>, linked to the
# libraries of the modules it uses. Folders build separately, so one module's
# half-done change never stops another module's tests from building.
function(folvyn_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS;PCH" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    # A module that is headers only so far still gets a library to link.
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/folvyn_${name}_empty.cpp)
    file(WRITE ${empty} "")
    set(sources ${empty})
  endif()
  add_library(folvyn_${name} STATIC ${sources})
  target_include_directories(folvyn_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  foreach(dep ${ARG_DEPS})
    target_link_libraries(folvyn_${name} PUBLIC folvyn_${dep})
  endforeach()
  target_link_libraries(folvyn_${name} PUBLIC ${ARG_LIBS} Threads::Threads)
  if(ARG_PCH)
    target_precompile_headers(folvyn_${name} PRIVATE ${ARG_PCH})
  endif()
endfunction()

# Test code is compiled for a quick build rather than for speed: its files
# (GoogleTest macros over JSON literals and fixtures) cost several times what
# the program's own files cost at -O2 with full debug information, and were
# most of a clean build. Line tables still give backtraces; the modules under
# test keep the build type's flags.
function(folvyn_test_code target)
  target_compile_options(${target} PRIVATE "$<$<CONFIG:RelWithDebInfo>:-O1;-g1>")
endfunction()

# folvyn_module_test(<name>): tests/<name>/*.cpp into <name>_test, registered with CTest.
# tests/<name>/CMakeLists.txt, when present, may add extra links or data.
function(folvyn_module_test name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${name}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name}_test ${sources})
  folvyn_test_code(${name}_test)
  target_link_libraries(${name}_test PRIVATE folvyn_${name} folvyn_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name}_test PRIVATE
    FOLVYN_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/${name}/data"
    FOLVYN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(EXISTS ${CMAKE_SOURCE_DIR}/tests/${name}/extra.cmake)
    include(${CMAKE_SOURCE_DIR}/tests/${name}/extra.cmake)
  endif()
  gtest_discover_tests(${name}_test DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# folvyn_bench(<name> DEPS module...): bench/<name>_bench.cpp with Google Benchmark.
function(folvyn_bench name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name}_bench ${CMAKE_SOURCE_DIR}/bench/${name}_bench.cpp)
  foreach(dep ${ARG_DEPS})
    target_link_libraries(${name}_bench PRIVATE folvyn_${dep})
  endforeach()
  target_link_libraries(${name}_bench PRIVATE benchmark::benchmark benchmark::benchmark_main)
endfunction()
