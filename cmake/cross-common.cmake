# Shared by the toolchain files: a 32-bit Linux target whose C library lives
# in the cross sysroot /usr/${KESTREL_TRIPLE}, and whose programs run through
# that sysroot's own dynamic loader.
set(CMAKE_SYSTEM_NAME Linux)
set(KESTREL_SYSROOT /usr/${KESTREL_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${KESTREL_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-Wl,--dynamic-linker=${KESTREL_SYSROOT}/lib/${KESTREL_LOADER} -Wl,-rpath,${KESTREL_SYSROOT}/lib")
