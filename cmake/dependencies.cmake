# libFLAC and GoogleTest, each built for this target into the cache by
# scripts/setup and found through CMAKE_PREFIX_PATH, which by default names
# the cache's stable links, libflac-TARGET and googletest-TARGET. The cache
# is KESTREL_CACHE (the variable or the environment's), else the one of
# /var/cache/kestrel and the user's own cache directory that setup built
# this target in (setup uses the latter where it cannot write the former).
set(default_cache /var/cache/kestrel)
if(DEFINED ENV{KESTREL_CACHE})
  set(default_cache $ENV{KESTREL_CACHE})
else()
  set(user_cache $ENV{HOME}/.cache/kestrel)
  if(DEFINED ENV{XDG_CACHE_HOME})
    set(user_cache $ENV{XDG_CACHE_HOME}/kestrel)
  endif()
  if(NOT EXISTS ${default_cache}/libflac-${KESTREL_TARGET} AND EXISTS ${user_cache}/libflac-${KESTREL_TARGET})
    set(default_cache ${user_cache})
  endif()
endif()
set(KESTREL_CACHE ${default_cache} CACHE PATH "Where scripts/setup builds libFLAC, newlib and GoogleTest")
if(NOT CMAKE_PREFIX_PATH)
  set(CMAKE_PREFIX_PATH ${KESTREL_CACHE}/libflac-${KESTREL_TARGET} ${KESTREL_CACHE}/googletest-${KESTREL_TARGET}
      CACHE STRING "")
endif()

# A package found once stays cached by its <name>_DIR; when the prefix path
# changes (another cache directory), look for every package again.
if(NOT "${CMAKE_PREFIX_PATH}" STREQUAL "${KESTREL_PACKAGES_FOUND_IN}")
  unset(FLAC_DIR CACHE)
  unset(GTest_DIR CACHE)
  set(KESTREL_PACKAGES_FOUND_IN "${CMAKE_PREFIX_PATH}" CACHE INTERNAL "")
endif()

# The packages live outside the cross sysroot the toolchain files confine
# every search to.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})

# libFLAC is built without Ogg, but its package file looks for Ogg unless a
# target of that name already exists.
if(NOT TARGET Ogg::ogg)
  add_library(Ogg::ogg INTERFACE IMPORTED)
endif()
find_package(FLAC 1.4 CONFIG)
if(NOT FLAC_FOUND)
  message(FATAL_ERROR "libFLAC for ${KESTREL_TARGET} was not found in CMAKE_PREFIX_PATH "
    "(${CMAKE_PREFIX_PATH}): run scripts/setup, which builds it into the cache")
endif()
find_package(Threads REQUIRED)

# The image's C library layer, built by scripts/build-newlib (the sanitizer
# build keeps the host's C library).
if(NOT KESTREL_TARGET STREQUAL "i386-fuzz")
  set(KESTREL_NEWLIB_DIR ${KESTREL_CACHE}/newlib-${KESTREL_TARGET} CACHE PATH
      "newlib built for this target by scripts/setup")
  if(NOT EXISTS ${KESTREL_NEWLIB_DIR}/lib/libc.a)
    message(FATAL_ERROR "newlib for ${KESTREL_TARGET} was not found in ${KESTREL_NEWLIB_DIR}: "
      "run scripts/setup, which builds it into the cache")
  endif()
endif()

# The tests need GoogleTest; the player alone does not (scripts/demo
# configures with BUILD_TESTING off when GoogleTest is not built yet).
option(BUILD_TESTING "Build the tests (needs GoogleTest for this target)" ON)
if(BUILD_TESTING AND NOT KESTREL_TARGET STREQUAL "i386-fuzz")
  find_package(GTest 1.12 CONFIG)
  if(NOT GTest_FOUND)
    message(FATAL_ERROR "GoogleTest for ${KESTREL_TARGET} was not found in CMAKE_PREFIX_PATH "
      "(${CMAKE_PREFIX_PATH}): run scripts/setup, which builds it into the cache, "
      "or configure with -DBUILD_TESTING=OFF to build without the tests")
  endif()
  # <cxxabi.h> declares `namespace abi = __cxxabiv1`, which clashes with our
  # own abi namespace; GoogleTest then does without demangled type names
  # (scripts/build-googletest builds the library itself the same way).
  set_property(TARGET GTest::gtest APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS GTEST_HAS_CXXABI_H_=0)
endif()
