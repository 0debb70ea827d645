# The distribution's unchanged libFLAC for this target, built by
# scripts/build-libflac TARGET-reference with its symbols prefixed ref_:
# the imported archive kestrel_reference_flac, and a generated header,
# reference_flac_names.h (through kestrel_reference_flac_names), that maps
# every name it defines to its prefixed name, so that a file including it
# before libFLAC's headers calls the unchanged library. Included once by whatever
# needs it (the differential check, its fuzz target, the bench);
# KESTREL_REFERENCE_FLAC_FOUND says whether it was there.
include_guard(GLOBAL)
set(KESTREL_REFERENCE_FLAC_DIR ${KESTREL_CACHE}/libflac-${KESTREL_TARGET}-reference CACHE PATH
    "The unchanged libFLAC for this target, built by scripts/build-libflac ${KESTREL_TARGET}-reference")
# Without it (a tree configured without the tests, as the demo's) the
# bench does without its yardstick; the differential check requires it.
if(NOT EXISTS ${KESTREL_REFERENCE_FLAC_DIR}/lib/libFLAC.a OR NOT EXISTS ${KESTREL_REFERENCE_FLAC_DIR}/lib/ref-names.txt)
  set(KESTREL_REFERENCE_FLAC_FOUND OFF CACHE INTERNAL "")
  return()
endif()
set(KESTREL_REFERENCE_FLAC_FOUND ON CACHE INTERNAL "")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KESTREL_REFERENCE_FLAC_DIR}/lib/ref-names.txt)

add_library(kestrel_reference_flac STATIC IMPORTED GLOBAL)
set_target_properties(kestrel_reference_flac PROPERTIES
  IMPORTED_LOCATION ${KESTREL_REFERENCE_FLAC_DIR}/lib/libFLAC.a
  INTERFACE_INCLUDE_DIRECTORIES ${KESTREL_REFERENCE_FLAC_DIR}/include
  INTERFACE_COMPILE_DEFINITIONS FLAC__NO_DLL
  INTERFACE_LINK_LIBRARIES m)

# Every name the reference library defines, mapped to its prefixed name.
set(names_header ${CMAKE_BINARY_DIR}/reference_names/reference_flac_names.h)
file(STRINGS ${KESTREL_REFERENCE_FLAC_DIR}/lib/ref-names.txt renames)
set(defines "// Generated from ${KESTREL_REFERENCE_FLAC_DIR}/lib/ref-names.txt.\n#pragma once\n")
foreach(line ${renames})
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*) (ref_[A-Za-z0-9_]*)$")
    string(APPEND defines "#define ${CMAKE_MATCH_1} ${CMAKE_MATCH_2}\n")
  endif()
endforeach()
file(CONFIGURE OUTPUT ${names_header} CONTENT "${defines}")

add_library(kestrel_reference_flac_names INTERFACE)
target_include_directories(kestrel_reference_flac_names INTERFACE ${CMAKE_BINARY_DIR}/reference_names)
