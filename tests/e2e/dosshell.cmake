# The DOS shell of vdesq in a real terminal: included from tests/e2e/CMakeLists.txt.
add_test(NAME e2e.dosshell COMMAND ${CMAKE_CURRENT_LIST_DIR}/dosshell_test.sh $<TARGET_FILE:vdesq>)
set_tests_properties(e2e.dosshell PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
