# vdconfig in a real terminal: included from tests/e2e/CMakeLists.txt.
add_test(NAME e2e.vdconfig COMMAND ${CMAKE_CURRENT_LIST_DIR}/vdconfig_test.sh $<TARGET_FILE:vdconfig>)
set_tests_properties(e2e.vdconfig PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
