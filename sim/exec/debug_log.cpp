/*
 * Collects debug text under one mutex, so the text and its write count change together; readers
 * get copies, and null text counts as no write.
 */
#include "sim/exec/debug_log.h"

#include <cstdio>

namespace sim::exec {

void DebugLogImpl::write(const char* text) {
    if (text == nullptr) return;
    std::lock_guard lock(mutex_);
    text_ += text;
    ++writes_;
    if (echo_) std::fputs(text, stderr);
}

std::string DebugLogImpl::text() const {
    std::lock_guard lock(mutex_);
    return text_;
}

uint32_t DebugLogImpl::writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

}  // namespace sim::exec
