# 32-bit x86, run natively through the cross toolchain's own loader.
set(KESTREL_TRIPLE i686-linux-gnu)
set(KESTREL_LOADER ld-linux.so.2)
include(${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
# SSE2 is the baseline this target assumes of the machine it runs on (every
# x86 processor of the last twenty years); the packing loops vectorise to it.
set(CMAKE_C_FLAGS_INIT "-msse2")
set(CMAKE_CXX_FLAGS_INIT "-msse2")
