// errno of the image's C library layer. newlib keeps it in its reentrancy
// record, a plain global inside the image: no thread-local storage and no
// host routine behind it. The sanitizer build keeps the host's C library
// and its errno (library/CMakeLists.txt).
#pragma once

#include <cerrno>  // the error numbers, which newlib shares

#ifndef KESTREL_HOST_C_LIBRARY
extern "C" int* __errno();
#endif

namespace platform {

inline void setErrno(int code) {
#ifdef KESTREL_HOST_C_LIBRARY
    errno = code;
#else
    *__errno() = code;
#endif
}

}  // namespace platform
