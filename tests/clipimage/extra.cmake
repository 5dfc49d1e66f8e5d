find_package(PNG REQUIRED)
target_link_libraries(clipimage_test PRIVATE PNG::PNG)
