#include "bench/measured_region.h"

// Out of line and never inlined, so that callgrind sees its entry and exit.
// On PowerPC two no-op instructions no compiler emits, `xori 0,0,0` and
// `xoris 0,0,0`, open and close the region for the qemu plugin that counts
// its instructions (bench/qemu/region_insns.c).
extern "C" __attribute__((noinline)) void kestrel_bench_measured(void (*work)(void*), void* context) {
#if defined(__powerpc__)
    asm volatile("xori 0,0,0" ::: "r0", "memory");
#endif
    work(context);
#if defined(__powerpc__)
    asm volatile("xoris 0,0,0" ::: "r0", "memory");
#else
    asm volatile("" ::: "memory");
#endif
}
