# The ci tree: configures and builds the three target trees below itself,
# each through its own preset, one after the other, and makes their tests
# its own, so that one ctest run covers both suites, the valgrind runs and
# the fuzzing. Every test carries its target's name as a label besides its
# area (ctest -L ppc runs the PowerPC suite).
include(ExternalProject)

set(previous "")
foreach(target i386 ppc i386-fuzz)
  set(tree ${CMAKE_BINARY_DIR}/${target})
  ExternalProject_Add(kestrel-${target}
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${tree}
    STAMP_DIR ${CMAKE_BINARY_DIR}/stamps/${target}
    CONFIGURE_COMMAND ${CMAKE_COMMAND} --preset ${target} -S ${CMAKE_SOURCE_DIR} -B ${tree}
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${tree}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_CONFIGURE ON
    USES_TERMINAL_BUILD ON
    DEPENDS ${previous})
  set(previous kestrel-${target})
  list(APPEND trees "\"${tree}\"")
endforeach()

list(JOIN trees " " trees)
file(WRITE ${CMAKE_BINARY_DIR}/target_trees.cmake "subdirs(${trees})\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/target_trees.cmake)
enable_testing()
