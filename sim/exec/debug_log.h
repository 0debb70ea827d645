// The system's debug output: captured per System, optionally echoed.
#pragma once

#include <mutex>
#include <string>

#include "sim/system.h"

namespace sim::exec {

class DebugLogImpl final : public DebugLog {
public:
    explicit DebugLogImpl(bool echo) : echo_(echo) {}
    void write(const char* text);
    std::string text() const override;
    uint32_t writes() const override;

private:
    bool echo_;
    mutable std::mutex mutex_;
    std::string text_;
    uint32_t writes_ = 0;
};

}  // namespace sim::exec
