# Failed golden comparisons leave their pictures under the build folder.
target_compile_definitions(cover_test PRIVATE FOLVYN_BUILD_DIR="${CMAKE_BINARY_DIR}")
