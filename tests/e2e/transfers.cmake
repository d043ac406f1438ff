# vdesq receiving a bank from the virtual ESQ-1 and transmitting one to it, in a real terminal;
# a transmit to esqsim that closes the connection in the middle; a sequence receive from esqsim
# garbling its answer, which leaves the good file beside it as it was.
foreach(part receive transmit hangup sequences)
  add_test(NAME e2e.transfers_${part} COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/transfers_test.sh $<TARGET_FILE:vdesq> ${part} $<TARGET_FILE:esqsim>)
  set_tests_properties(e2e.transfers_${part} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endforeach()
