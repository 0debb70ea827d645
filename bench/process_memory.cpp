/*
 * Finds one named field in the kernel's status text for this process and gives its number.
 */
#include "bench/process_memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

namespace {
double statusKib(const char* field) {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    double kib = 0;
    const size_t length = std::strlen(field);
    // atof skips the blanks after the field name and stops at the unit; a missing field leaves 0.
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0) kib = std::atof(line + length);
    std::fclose(status);
    return kib;
}
}  // namespace

double residentKib() { return statusKib("VmRSS:"); }
double peakResidentKib() { return statusKib("VmHWM:"); }

}  // namespace bench
