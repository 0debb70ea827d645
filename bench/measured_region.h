// The one region the bench measures. Under callgrind the driver runs with
// collection off and toggled on entry to and exit from
// kestrel_bench_measured, so only the work inside it is counted; natively
// the same region is timed.
#pragma once

#include <chrono>
#include <type_traits>

extern "C" void kestrel_bench_measured(void (*work)(void*), void* context);

namespace bench {

// Runs `work` inside the measured region; answers its wall-clock time in
// seconds.
template <class Work>
double measure(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    kestrel_bench_measured([](void* w) { (*static_cast<std::remove_reference_t<Work>*>(w))(); }, &work);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace bench
