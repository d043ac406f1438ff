# vdesq receiving and transmitting a bank with the virtual ESQ-1, in a real terminal.
add_test(NAME e2e.transfers COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/transfers_test.sh $<TARGET_FILE:vdesq>)
set_tests_properties(e2e.transfers PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
