# The tests read the texts folvyn_skillgen wrote into the build folder.
add_dependencies(skills_test folvyn_skill_texts)
target_compile_definitions(skills_test PRIVATE FOLVYN_SKILLS_DIR="${CMAKE_BINARY_DIR}/skills")
target_link_libraries(skills_test PRIVATE folvyn_embedded_assets)
