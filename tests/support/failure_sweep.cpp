/*
 * Repeats a sequence of host calls with a planned failure that moves one attempt later each run.
 * For each kind, sweep boots a new PluginHost, arms an Injection on it, runs the sequence, disarms
 * and then checks the host. Injection plans the failure in the simulated system and tells from
 * that system's own counters whether it was reached, which decides whether another run follows.
 */
#include "tests/support/failure_sweep.h"

#include <gtest/gtest.h>

namespace kt {
namespace {

constexpr sim::DosOp kDosOps[] = {sim::DosOp::Open, sim::DosOp::Close, sim::DosOp::Read,
                                  sim::DosOp::Seek64, sim::DosOp::ExamineFH64};

uint64_t dosCalls(sim::System& system) {
    uint64_t calls = 0;
    for (auto op : kDosOps) calls += system.dos().callCount(op);
    return calls;
}

void clearAll(sim::System& system) {
    system.memory().clearFailures();
    system.dos().clearFailures();
    system.muimaster().clearFailures();
}

}  // namespace

const char* nameOf(FailureKind kind) {
    switch (kind) {
    case FailureKind::Allocation: return "allocation";
    case FailureKind::DosCall: return "dos call";
    case FailureKind::MuiCreation: return "MUI object creation";
    }
    return "?";
}

Injection::Injection(PluginHost& host, FailureKind kind, uint64_t nth, bool everyLater)
    : host(host), kind(kind), nth(nth), startCount_(0) {
    // Booting and opening the plug-in may already have raised the counter, so hit() measures from
    // here: with a start of 40 and nth 3, it turns true at 43.
    startCount_ = attempts();
    sim::System& system = host.system();
    switch (kind) {
    case FailureKind::Allocation: system.memory().failAllocation(nth, everyLater); break;
    case FailureKind::DosCall: system.dos().failAnyCall(nth); break;
    case FailureKind::MuiCreation: system.muimaster().failCreation(nth); break;
    }
}

uint64_t Injection::attempts() const {
    sim::System& system = host.system();
    switch (kind) {
    case FailureKind::Allocation: return system.memory().allocationCount();
    case FailureKind::DosCall: return dosCalls(system);
    case FailureKind::MuiCreation: return system.muimaster().creations();
    }
    return 0;
}

bool Injection::hit() const {
    if (!armed_) return hitWhenDisarmed_;
    return attempts() - startCount_ >= nth;
}

void Injection::disarm() {
    if (!armed_) return;
    // The answer must be taken while still armed; attempts made afterwards, such as those of
    // closing the plug-in, would otherwise count towards nth.
    hitWhenDisarmed_ = hit();
    armed_ = false;
    clearAll(host.system());
}

std::string Injection::describe() const { return std::string(nameOf(kind)) + " " + std::to_string(nth); }

SweepResult sweep(const SweepConfig& config, const std::function<void(Injection&)>& sequence) {
    SweepResult result;
    // HasFailure() stays true once set, so after an earlier failure only an unclean close can end
    // the sweep early.
    const bool failedBefore = ::testing::Test::HasFailure();
    for (FailureKind kind : config.kinds) {
        uint64_t nth = 1;
        for (;; ++nth) {
            if (nth > config.maxRuns) {
                ADD_FAILURE() << "the " << nameOf(kind) << " sweep still hit its failure after "
                              << config.maxRuns << " runs";
                break;
            }
            PluginHost host(config.boot, !config.armBeforeOpeningPlugin);
            if (!config.armBeforeOpeningPlugin && !host.pluginOpen()) return result;
            Injection injection(host, kind, nth, config.everyLater);
            SCOPED_TRACE("failing " + injection.describe());
            sequence(injection);
            injection.disarm();
            bool clean = true;
            if (config.check) {
                config.check(host, injection);
            } else {
                const auto left = host.closeAndCheck();
                EXPECT_TRUE(left);
                clean = static_cast<bool>(left);
            }
            if (!clean || (!failedBefore && ::testing::Test::HasFailure())) {
                result.runs[kind] = nth;
                return result;
            }
            // A sequence making 5 allocations is hit in runs 1 to 5; run 6 gets through untouched,
            // ends this kind and is recorded as 6.
            if (!injection.hit()) break;
        }
        result.runs[kind] = nth;
    }
    return result;
}

}  // namespace kt
