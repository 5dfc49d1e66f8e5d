# The kill test starts the real test host as a process of its own.
add_dependencies(testhost_test quelb-testhost)
target_compile_definitions(testhost_test PRIVATE FOLVYN_TESTHOST="$<TARGET_FILE:quelb-testhost>")
