target_link_libraries(backup_test PRIVATE z)
