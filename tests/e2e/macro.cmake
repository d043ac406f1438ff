# vdesq recording and playing a keyboard macro, in a real terminal.
add_test(NAME e2e.macro COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/macro_test.sh $<TARGET_FILE:vdesq>)
set_tests_properties(e2e.macro PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
