target_link_libraries(art_test PRIVATE folvyn_commands)
target_include_directories(art_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/ai ${CMAKE_SOURCE_DIR}/tests/cindral)
