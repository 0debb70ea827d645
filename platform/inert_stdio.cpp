// Inert stand-ins for the C library's file and diagnostic routines. libFLAC's
// file-based interfaces refer to them, but the image never calls those
// interfaces: it reads every file through dos. The image is linked with
// --wrap for each, so nothing in it can reach the host's files or streams;
// every routine answers as for a file that cannot be used.
#include <cstddef>
#include <cstdio>

#include "platform/c_errno.h"

extern "C" {

// libFLAC reads standard input when asked to decode a file without a name:
// there is none. (Defined under its own name: the linker cannot wrap data.)
FILE* stdin = nullptr;

FILE* __wrap_fopen64(const char*, const char*) {
    platform::setErrno(EACCES);
    return nullptr;
}
int __wrap_fclose(FILE*) { return EOF; }
size_t __wrap_fread(void*, size_t, size_t, FILE*) { return 0; }
size_t __wrap_fwrite(const void*, size_t, size_t, FILE*) { return 0; }
int __wrap_feof(FILE*) { return 1; }
int __wrap_ferror(FILE*) { return 1; }
int __wrap_fileno(FILE*) {
    platform::setErrno(EBADF);
    return -1;
}
int __wrap_fseeko64(FILE*, long long, int) { return -1; }
long long __wrap_ftello64(FILE*) { return -1; }
int __wrap_fstat64(int, void*) {
    platform::setErrno(EBADF);
    return -1;
}
int __wrap_fputc(int, FILE*) { return EOF; }
int __wrap_fprintf(FILE*, const char*, ...) { return -1; }

}  // extern "C"
