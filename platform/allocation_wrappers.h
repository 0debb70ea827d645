// The C allocation routines the image provides itself. The image is linked
// with --wrap for each, so every call of malloc, calloc, realloc, free or
// strdup inside it (libFLAC's included) lands on these.
#pragma once

#include <cstddef>

extern "C" {
void* __wrap_malloc(size_t size);
void* __wrap_calloc(size_t count, size_t size);
void* __wrap_realloc(void* memory, size_t size);
void __wrap_free(void* memory);
char* __wrap_strdup(const char* text);
}
