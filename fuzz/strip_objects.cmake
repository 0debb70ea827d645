# cmake -DOBJCOPY=... -DOUT=DIR -DOBJECTS=A,B -P strip_objects.cmake: copies
# each object that exists into DIR without its debugging information (as it
# is when no objcopy for PowerPC was found).
string(REPLACE "," ";" objects "${OBJECTS}")
foreach(object IN LISTS objects)
  if(NOT EXISTS "${object}")
    continue()
  endif()
  get_filename_component(name "${object}" NAME)
  if(OBJCOPY)
    execute_process(COMMAND "${OBJCOPY}" --strip-debug "${object}" "${OUT}/${name}" RESULT_VARIABLE failed)
    if(NOT failed)
      continue()
    endif()
  endif()
  file(COPY "${object}" DESTINATION "${OUT}")
endforeach()
