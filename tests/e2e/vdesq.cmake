# vdesq in a real terminal.
add_test(NAME e2e.vdesq COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/vdesq_test.sh $<TARGET_FILE:vdesq>)
set_tests_properties(e2e.vdesq PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
