#include "bench/measured_region.h"

// Out of line and never inlined, so that callgrind sees its entry and exit.
extern "C" __attribute__((noinline)) void kestrel_bench_measured(void (*work)(void*), void* context) {
    work(context);
    asm volatile("" ::: "memory");
}
