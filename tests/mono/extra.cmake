find_package(ZLIB REQUIRED)
target_link_libraries(mono_test PRIVATE ZLIB::ZLIB)
