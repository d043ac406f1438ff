# vdesq --backup and --restore against esqsim over its Unix socket, without a terminal.
add_test(NAME e2e.backup COMMAND ${CMAKE_CURRENT_LIST_DIR}/backup_test.sh $<TARGET_FILE:vdesq> $<TARGET_FILE:esqsim>)
set_tests_properties(e2e.backup PROPERTIES TIMEOUT 120)
