include_guard(GLOBAL)
# The differential check's library: the trace recorder compiled once over
# the project's libFLAC and once over the unchanged one (found in the cache
# as libflac-TARGET-reference, its symbols prefixed ref_: see
# reference_flac.cmake), and the comparison. Included by tests/differential
# and, for its fuzz target, by fuzz/.
include(${CMAKE_CURRENT_LIST_DIR}/reference_flac.cmake)
if(NOT KESTREL_REFERENCE_FLAC_FOUND)
  message(FATAL_ERROR "the unchanged libFLAC for ${KESTREL_TARGET} was not found in ${KESTREL_REFERENCE_FLAC_DIR}: "
    "run scripts/setup (or scripts/build-libflac ${KESTREL_TARGET}-reference), which builds it into the cache")
endif()

set(differential_dir ${PROJECT_SOURCE_DIR}/tests/differential)
add_library(kestrel_differential_reference OBJECT ${differential_dir}/reference_trace.cpp)
target_link_libraries(kestrel_differential_reference PRIVATE kestrel_reference_flac kestrel_reference_flac_names)
add_library(kestrel_differential STATIC ${differential_dir}/project_trace.cpp ${differential_dir}/compare_builds.cpp
  ${differential_dir}/fuzz_script.cpp $<TARGET_OBJECTS:kestrel_differential_reference>)
target_link_libraries(kestrel_differential PUBLIC FLAC::FLAC kestrel_reference_flac)
foreach(library kestrel_differential_reference kestrel_differential)
  kestrel_warnings(${library})
endforeach()
