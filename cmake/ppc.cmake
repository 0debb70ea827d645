# 32-bit big-endian PowerPC, run under qemu-ppc.
set(KESTREL_TRIPLE powerpc-linux-gnu)
set(KESTREL_LOADER ld.so.1)
include(${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake)
set(CMAKE_SYSTEM_PROCESSOR powerpc)
set(CMAKE_C_COMPILER powerpc-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER powerpc-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-ppc -L ${KESTREL_SYSROOT})
