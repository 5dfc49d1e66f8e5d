target_link_libraries(shell_test PRIVATE folvyn_lib)
# The real window started as the program starts it, with a handler in front
# of the dispatcher that reports what the page did.
add_executable(window_probe ${CMAKE_SOURCE_DIR}/tests/shell/probe/window_probe.cpp)
target_link_libraries(window_probe PRIVATE folvyn_lib folvyn_test_support)
# The real window under Xvfb: it loads the embedded page, which answers
# platform_info; and start-up fails with exit status 101 when "projects" is a file.
add_test(NAME shell_window_smoke
  COMMAND ${CMAKE_SOURCE_DIR}/tests/shell/window_smoke.sh $<TARGET_FILE:quelb> $<TARGET_FILE:window_probe>)
# xvfb-run -a can pick the same display for two tests started at once: the
# tests that start Xvfb share the resource lock "xvfb".
set_tests_properties(shell_window_smoke PROPERTIES TIMEOUT 180 RESOURCE_LOCK xvfb)
# Tests that need a display live in display/ and run under Xvfb.
add_executable(shell_display_test ${CMAKE_SOURCE_DIR}/tests/shell/display/gtk_clipboard_test.cpp)
target_link_libraries(shell_display_test PRIVATE folvyn_shell folvyn_test_support GTest::gtest GTest::gtest_main)
add_test(NAME shell_gtk_clipboard
  COMMAND xvfb-run -a $<TARGET_FILE:shell_display_test>)
set_tests_properties(shell_gtk_clipboard PROPERTIES TIMEOUT 120 RESOURCE_LOCK xvfb FAIL_REGULAR_EXPRESSION "SKIPPED|FAILED")
# The real window shows the books home screen with the books on disk; its
# picture is kept in e2e/artifacts.
add_test(NAME shell_window_home
  COMMAND ${CMAKE_SOURCE_DIR}/tests/shell/window_home.sh $<TARGET_FILE:window_probe> $<TARGET_FILE:quelb-testhost>
          ${CMAKE_SOURCE_DIR}/e2e/artifacts)
set_tests_properties(shell_window_home PROPERTIES TIMEOUT 180 RESOURCE_LOCK xvfb)
# The real window opens a book with an imported picture; its picture is kept.
add_test(NAME shell_window_book
  COMMAND ${CMAKE_SOURCE_DIR}/tests/shell/window_book.sh $<TARGET_FILE:window_probe> $<TARGET_FILE:quelb-testhost>
          ${CMAKE_SOURCE_DIR}/e2e/artifacts)
set_tests_properties(shell_window_book PROPERTIES TIMEOUT 180 RESOURCE_LOCK xvfb)
# Two test hosts on one data folder: the second refuses to start and touches nothing.
add_test(NAME shell_two_hosts
  COMMAND ${CMAKE_SOURCE_DIR}/tests/shell/two_hosts.sh $<TARGET_FILE:quelb-testhost>)
set_tests_properties(shell_two_hosts PROPERTIES TIMEOUT 120)
# While another process holds the catalog locked, the window's services and
# task commands still answer.
add_test(NAME shell_window_busy_catalog
  COMMAND ${CMAKE_SOURCE_DIR}/tests/shell/window_busy.sh $<TARGET_FILE:window_probe>)
set_tests_properties(shell_window_busy_catalog PROPERTIES TIMEOUT 180 RESOURCE_LOCK xvfb)
# Closing the real window waits for the page's last save; the first window
# fits a screen smaller than its usual size.
add_test(NAME shell_window_close
  COMMAND ${CMAKE_SOURCE_DIR}/tests/shell/window_close.sh $<TARGET_FILE:window_probe> $<TARGET_FILE:quelb-testhost>)
set_tests_properties(shell_window_close PROPERTIES TIMEOUT 180 RESOURCE_LOCK xvfb)
# A book whose save fails is not closed silently: the window asks first,
# stays open when told to, and closes once the save goes through.
add_test(NAME shell_window_unsaved
  COMMAND ${CMAKE_SOURCE_DIR}/tests/shell/window_unsaved.sh $<TARGET_FILE:window_probe> $<TARGET_FILE:quelb-testhost>)
set_tests_properties(shell_window_unsaved PROPERTIES TIMEOUT 180 RESOURCE_LOCK xvfb)
# SIGTERM closes the real window as its close button does: a turn waiting
# for the model is saved with its error.
add_test(NAME shell_window_turn
  COMMAND ${CMAKE_SOURCE_DIR}/tests/shell/window_turn.sh $<TARGET_FILE:window_probe> $<TARGET_FILE:quelb-testhost>)
set_tests_properties(shell_window_turn PROPERTIES TIMEOUT 180 RESOURCE_LOCK xvfb)
# A second start while a copy runs on the same data folder shows its message
# box and ends with exit status 101 once the box is dismissed, 20 times in a
# row, while its page sends commands.
add_test(NAME shell_window_refused
  COMMAND ${CMAKE_SOURCE_DIR}/tests/shell/window_refused.sh $<TARGET_FILE:window_probe> $<TARGET_FILE:quelb-testhost>)
set_tests_properties(shell_window_refused PROPERTIES TIMEOUT 300 RESOURCE_LOCK xvfb)
# A book renamed just before the real window closes is in its backup archive
# once the program has ended.
add_test(NAME shell_window_backup
  COMMAND ${CMAKE_SOURCE_DIR}/tests/shell/window_backup.sh $<TARGET_FILE:window_probe> $<TARGET_FILE:quelb-testhost>)
set_tests_properties(shell_window_backup PROPERTIES TIMEOUT 180 RESOURCE_LOCK xvfb)
