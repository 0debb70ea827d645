# cmake -DNM=... -DOBJECT=... -P no_undefined_symbols.cmake: fails, naming
# them, when OBJECT refers to symbols it does not define.
execute_process(COMMAND ${NM} --undefined-only --demangle ${OBJECT}
  OUTPUT_VARIABLE undefined RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${OBJECT}")
endif()
if(NOT undefined STREQUAL "")
  message(FATAL_ERROR "${OBJECT} refers to symbols it does not define:\n${undefined}")
endif()
