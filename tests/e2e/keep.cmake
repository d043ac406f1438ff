# Rescue of unsaved banks, bursts of keys and the too-small window: included from
# tests/e2e/CMakeLists.txt.
add_test(NAME e2e.keep COMMAND ${CMAKE_CURRENT_LIST_DIR}/keep_test.sh $<TARGET_FILE:vdesq> $<TARGET_FILE:vdconfig>)
set_tests_properties(e2e.keep PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180)
