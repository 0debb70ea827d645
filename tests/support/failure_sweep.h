// One mechanism for every failure sweep: a sequence of host calls is run
// again and again on a freshly booted system, the Nth allocation (or dos
// call, or MUI object creation) failing in run N, for N = 1, 2, ... until a
// run completes without reaching its planned failure. After each run the
// plug-in is closed and nothing may be left behind.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sim/system.h"
#include "tests/support/plugin_host.h"

namespace kt {

enum class FailureKind {
    Allocation,   // any exec allocation, task-pooled or not
    DosCall,      // any of dos Open, Close, Read, 64-bit seek, 64-bit examination
    MuiCreation,  // MUI object creation
};
const char* nameOf(FailureKind kind);

// The failure planned for one run, handed to the sequence.
class Injection {
public:
    Injection(PluginHost& host, FailureKind kind, uint64_t nth, bool everyLater);
    PluginHost& host;
    const FailureKind kind;
    const uint64_t nth;

    // The planned failure has happened (so far).
    bool hit() const;
    // No failure from now on: for a sequence that wants to check something
    // with the system working again.
    void disarm();
    std::string describe() const;  // e.g. "allocation 3"

private:
    uint64_t attempts() const;
    uint64_t startCount_;
    bool armed_ = true;
    bool hitWhenDisarmed_ = false;
};

struct SweepConfig {
    std::vector<FailureKind> kinds{FailureKind::Allocation, FailureKind::DosCall};
    sim::BootConfig boot = {};
    // Allocations: fail every one from the Nth on, not only the Nth.
    bool everyLater = false;
    // Arm before the plug-in is opened; the sequence opens it itself
    // (host.openPlugin(), which may then fail).
    bool armBeforeOpeningPlugin = false;
    // Runs per kind before the sweep gives up with a test failure.
    uint64_t maxRuns = 20000;
    // After each run, with failures disarmed. Default: EXPECT_TRUE(host.closeAndCheck()).
    std::function<void(PluginHost&, const Injection&)> check = {};
};

struct SweepResult {
    std::map<FailureKind, uint64_t> runs;  // per kind, the untouched last run included
};

// Stops at the first run that fails the test, so one fault gives one report.
SweepResult sweep(const SweepConfig& config, const std::function<void(Injection&)>& sequence);

}  // namespace kt
