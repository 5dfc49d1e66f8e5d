folvyn_bench(page_art DEPS mono textout imgops pageart platform store model)
target_compile_definitions(page_art_bench PRIVATE FOLVYN_LINE_ART="${CMAKE_SOURCE_DIR}/tests/mono/data")
