# Rescue of unsaved banks at a hang-up, at SIGTERM and at SIGINT, also while the DOS shell runs a program or an editor has
# an edit, bursts of keys and the
# too-small window: included from tests/e2e/CMakeLists.txt.
foreach(part hangup term int shell editor keys)
  add_test(NAME e2e.keep_${part} COMMAND ${CMAKE_CURRENT_LIST_DIR}/keep_test.sh $<TARGET_FILE:vdesq> $<TARGET_FILE:vdconfig> ${part})
  set_tests_properties(e2e.keep_${part} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180)
endforeach()
