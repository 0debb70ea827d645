# 32-bit x86 with clang, for the sanitizer and fuzzing build.
set(KESTREL_TRIPLE i686-linux-gnu)
set(KESTREL_LOADER ld-linux.so.2)
include(${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET i686-linux-gnu)
set(CMAKE_CXX_COMPILER_TARGET i686-linux-gnu)
