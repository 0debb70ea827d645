/*
 * Adds the user and system time of all the process's threads; a failed getrusage call gives 0.
 */
#include "bench/process_times.h"

#include <sys/resource.h>

namespace bench {

namespace {
double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }
}  // namespace

double cpuSeconds() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace bench
