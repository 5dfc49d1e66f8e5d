# The web-font service stand-in speaks TLS: cpp-httplib's SSL server over OpenSSL.
find_package(OpenSSL REQUIRED)
target_compile_definitions(fonts_test PRIVATE CPPHTTPLIB_OPENSSL_SUPPORT)
target_link_libraries(fonts_test PRIVATE OpenSSL::SSL OpenSSL::Crypto)
target_link_libraries(fonts_test PRIVATE folvyn_embedded_assets)
