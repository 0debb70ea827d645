# The differential check's library: the trace recorder compiled once over
# the project's libFLAC and once over the unchanged one (found in the cache
# as libflac-TARGET-reference, its symbols prefixed ref_), and the
# comparison. Included by tests/differential and, for its fuzz target, by
# fuzz/.
set(KESTREL_REFERENCE_FLAC_DIR ${KESTREL_CACHE}/libflac-${KESTREL_TARGET}-reference CACHE PATH
    "The unchanged libFLAC for this target, built by scripts/build-libflac ${KESTREL_TARGET}-reference")
if(NOT EXISTS ${KESTREL_REFERENCE_FLAC_DIR}/lib/libFLAC.a OR NOT EXISTS ${KESTREL_REFERENCE_FLAC_DIR}/lib/ref-names.txt)
  message(FATAL_ERROR "the unchanged libFLAC for ${KESTREL_TARGET} was not found in ${KESTREL_REFERENCE_FLAC_DIR}: "
    "run scripts/setup (or scripts/build-libflac ${KESTREL_TARGET}-reference), which builds it into the cache")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KESTREL_REFERENCE_FLAC_DIR}/lib/ref-names.txt)

add_library(kestrel_reference_flac STATIC IMPORTED)
set_target_properties(kestrel_reference_flac PROPERTIES
  IMPORTED_LOCATION ${KESTREL_REFERENCE_FLAC_DIR}/lib/libFLAC.a
  INTERFACE_INCLUDE_DIRECTORIES ${KESTREL_REFERENCE_FLAC_DIR}/include
  INTERFACE_COMPILE_DEFINITIONS FLAC__NO_DLL
  INTERFACE_LINK_LIBRARIES m)

# Every name the reference library defines, mapped to its prefixed name.
set(names_header ${CMAKE_CURRENT_BINARY_DIR}/reference_names/reference_flac_names.h)
file(STRINGS ${KESTREL_REFERENCE_FLAC_DIR}/lib/ref-names.txt renames)
set(defines "// Generated from ${KESTREL_REFERENCE_FLAC_DIR}/lib/ref-names.txt.\n#pragma once\n")
foreach(line ${renames})
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*) (ref_[A-Za-z0-9_]*)$")
    string(APPEND defines "#define ${CMAKE_MATCH_1} ${CMAKE_MATCH_2}\n")
  endif()
endforeach()
file(CONFIGURE OUTPUT ${names_header} CONTENT "${defines}")

set(differential_dir ${PROJECT_SOURCE_DIR}/tests/differential)
add_library(kestrel_differential_reference OBJECT ${differential_dir}/reference_trace.cpp)
target_include_directories(kestrel_differential_reference PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/reference_names)
target_link_libraries(kestrel_differential_reference PRIVATE kestrel_reference_flac)
add_library(kestrel_differential STATIC ${differential_dir}/project_trace.cpp ${differential_dir}/compare_builds.cpp
  ${differential_dir}/fuzz_script.cpp $<TARGET_OBJECTS:kestrel_differential_reference>)
target_link_libraries(kestrel_differential PUBLIC FLAC::FLAC kestrel_reference_flac)
foreach(library kestrel_differential_reference kestrel_differential)
  kestrel_warnings(${library})
endforeach()
