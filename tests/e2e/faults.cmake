# vdesq under faults from outside: the synthesizer gone and back, a wrong port, endless files.
add_test(NAME e2e.faults COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/faults_test.sh $<TARGET_FILE:vdesq> $<TARGET_FILE:esqsim>)
set_tests_properties(e2e.faults PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180)
