// The progress bar on standard error while a stream plays on a terminal.
#pragma once

#include <cstdint>
#include <cstdio>

namespace player {

class ProgressBar {
public:
    // Draws nothing unless `enabled`.
    ProgressBar(bool enabled, uint32_t durationSeconds);
    ~ProgressBar() { clear(); }
    void show(uint32_t positionSeconds);
    void clear();

private:
    bool enabled_;
    uint32_t duration_;
    int64_t shown_ = -1;
};

// "m:ss", or "h:mm:ss" from an hour on.
void formatClock(uint32_t seconds, char* out, size_t size);

}  // namespace player
