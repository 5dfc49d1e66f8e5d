target_link_libraries(commands_test PRIVATE folvyn_bridge_types)
target_include_directories(commands_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/ai)
