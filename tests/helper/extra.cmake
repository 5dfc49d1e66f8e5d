target_compile_definitions(helper_test PRIVATE FOLVYN_HELPER_PACK="$<TARGET_FILE:helper_pack>")
add_dependencies(helper_test helper_pack)
