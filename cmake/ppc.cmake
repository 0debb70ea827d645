# 32-bit big-endian PowerPC, run under qemu-ppc.
set(KESTREL_TRIPLE powerpc-linux-gnu)
set(KESTREL_LOADER ld.so.1)
include(${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake)
set(CMAKE_SYSTEM_PROCESSOR powerpc)
set(CMAKE_C_COMPILER powerpc-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER powerpc-linux-gnu-g++)
# The image's start-up refuses machines without AltiVec, so this target is
# built for a G4 (7450) with the vector unit, and qemu emulates that processor.
set(CMAKE_C_FLAGS_INIT "-mcpu=7450 -maltivec")
set(CMAKE_CXX_FLAGS_INIT "-mcpu=7450 -maltivec")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-ppc -cpu 7450 -L ${KESTREL_SYSROOT})
