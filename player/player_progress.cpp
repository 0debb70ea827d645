/*
 * Formats play times and redraws a one-line progress bar on standard error. show remembers the
 * last second drawn, so repeated calls within that second print nothing; clear erases the line and
 * forgets the second, so a later show draws again.
 */
#include "player/player_progress.h"

#include <algorithm>
#include <string>

namespace player {

namespace {
constexpr uint32_t kBarWidth = 30;
}

void formatClock(uint32_t seconds, char* out, size_t size) {
    if (seconds >= 3600)
        std::snprintf(out, size, "%u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else
        std::snprintf(out, size, "%u:%02u", seconds / 60, seconds % 60);
}

std::string formatLength(uint64_t frames, uint32_t rate) {
    // Rounds down: 22050 frames at 44100 Hz give 50 hundredths, printed as "0:00.50".
    const uint64_t hundredths = frames * 100 / rate;
    const uint64_t seconds = hundredths / 100;
    char clock[32], text[48];
    formatClock(static_cast<uint32_t>(std::min<uint64_t>(seconds, UINT32_MAX)), clock, sizeof clock);
    std::snprintf(text, sizeof text, "%s.%02u", clock, static_cast<unsigned>(hundredths % 100));
    return text;
}

ProgressBar::ProgressBar(bool enabled, std::optional<uint32_t> durationSeconds) : enabled_(enabled), duration_(durationSeconds) {}

void ProgressBar::show(uint32_t positionSeconds) {
    // shown_ is signed and wider than the position, so its -1 for "nothing drawn" never equals a
    // real second.
    if (!enabled_ || shown_ == positionSeconds) return;
    shown_ = positionSeconds;
    char position[32];
    formatClock(positionSeconds, position, sizeof position);
    if (!duration_) {
        // A stream of unknown length: how far it has played, nothing more.
        std::fprintf(stderr, "\r%s", position);
        std::fflush(stderr);
        return;
    }
    const uint32_t total = *duration_;
    // A zero total shows a full bar instead of dividing by zero, and a position past the end stops
    // at 30. For example, 45 s of 180 s fills 45 * 30 / 180 = 7 cells.
    const uint32_t filled = total == 0 ? kBarWidth
                                       : static_cast<uint32_t>(std::min<uint64_t>(
                                             kBarWidth, uint64_t{positionSeconds} * kBarWidth / total));
    char duration[32];
    formatClock(total, duration, sizeof duration);
    const std::string bar = std::string(filled, '#') + std::string(kBarWidth - filled, '-');
    std::fprintf(stderr, "\r[%s] %s / %s", bar.c_str(), position, duration);
    std::fflush(stderr);
}

void ProgressBar::clear() {
    if (!enabled_ || shown_ < 0) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    shown_ = -1;
}

}  // namespace player
