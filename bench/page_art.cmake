folvyn_bench(page_art DEPS mono textout imgops)
target_compile_definitions(page_art_bench PRIVATE FOLVYN_LINE_ART="${CMAKE_SOURCE_DIR}/tests/mono/data")
