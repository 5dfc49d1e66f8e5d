target_include_directories(assistant_tools_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/art ${CMAKE_SOURCE_DIR}/tests/ai)
