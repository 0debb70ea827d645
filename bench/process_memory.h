// This process's resident memory, from /proc/self/status.
#pragma once

namespace bench {

double residentKib();      // VmRSS: resident now
double peakResidentKib();  // VmHWM: the peak so far

}  // namespace bench
