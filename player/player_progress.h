// The progress bar on standard error while a stream plays on a terminal.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace player {

class ProgressBar {
public:
    // Draws nothing unless `enabled`. `durationSeconds` is empty for a
    // stream of unknown length; a known length may be 0 s (a short stream).
    ProgressBar(bool enabled, std::optional<uint32_t> durationSeconds);
    ~ProgressBar() { clear(); }
    void show(uint32_t positionSeconds);
    void clear();

private:
    bool enabled_;
    std::optional<uint32_t> duration_;
    int64_t shown_ = -1;
};

// "m:ss", or "h:mm:ss" from an hour on.
void formatClock(uint32_t seconds, char* out, size_t size);

// The length of `frames` at `rate` (not 0), to the hundredth of a second:
// "0:00.50", "3:07.25", "1:02:03.00".
std::string formatLength(uint64_t frames, uint32_t rate);

}  // namespace player
