# Failed golden comparisons leave their pictures under the build folder.
target_compile_definitions(coverdraw_test PRIVATE FOLVYN_BUILD_DIR="${CMAKE_BINARY_DIR}")
