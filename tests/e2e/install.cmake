# The installed tree: included from tests/e2e/CMakeLists.txt.
add_test(NAME e2e.install COMMAND ${CMAKE_CURRENT_LIST_DIR}/install_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(e2e.install PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
