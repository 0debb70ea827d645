// This process's processor time, from getrusage.
#pragma once

namespace bench {

double cpuSeconds();  // user and system time used so far

}  // namespace bench
