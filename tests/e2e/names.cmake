# Stored directory names through vdconfig and vdesq: included from tests/e2e/CMakeLists.txt.
add_test(NAME e2e.names COMMAND ${CMAKE_CURRENT_LIST_DIR}/names_test.sh $<TARGET_FILE:vdconfig> $<TARGET_FILE:vdesq>)
set_tests_properties(e2e.names PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
