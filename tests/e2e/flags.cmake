# --help and --version of every program: included from tests/e2e/CMakeLists.txt.
add_test(NAME e2e.flags COMMAND ${CMAKE_CURRENT_LIST_DIR}/flags_test.sh
  vdesq $<TARGET_FILE:vdesq> vdxlat $<TARGET_FILE:vdxlat>
  vdconfig $<TARGET_FILE:vdconfig> esqsim $<TARGET_FILE:esqsim> vdwindows $<TARGET_FILE:vdwindows>)
set_tests_properties(e2e.flags PROPERTIES TIMEOUT 60)
