#include "player/player_hook_report.h"

#include <cstddef>

#include "player/player_progress.h"
#include "player/player_text.h"
#include "protocol/stream_handle.h"

namespace player {

namespace {
// A text message without a length is read at most this far.
constexpr size_t kLongestText = kDisplayLineSize;

std::string messageText(const host::ReceivedMessage& message) {
    if (message.value == 0) return {};
    const size_t limit = message.length != 0 ? message.length : kLongestText;
    return terminalSafe(latin1ToUtf8(boundedText(abi::pointerAt<const char>(message.value), limit)));
}

bool pointsAtDisplayLine(const host::ReceivedMessage& message) {
    return message.object != 0 && message.value == message.object + offsetof(StreamHandle, displayLine);
}
}  // namespace

HookReport::HookReport(std::FILE* out)
    : out_(out), hook_([this](const host::ReceivedMessage& message) { print(message); }) {}

void HookReport::printText(const char* label, const host::ReceivedMessage& message) {
    std::fprintf(out_, "%s: %s\n", label, messageText(message).c_str());
}

// Runs inside the plug-in's OpenStream: it must not throw.
void HookReport::print(const host::ReceivedMessage& message) {
    if (message.command == host::CommandFormat) {
        host::ReceivedMessage text = message;
        text.value = message.identifier;
        printText("format", text);
    } else if (message.command == host::CommandNotify) {
        switch (message.identifier) {
            case host::NotifyInfoBlock: {
                if (message.value == 0) break;
                const auto* info = abi::pointerAt<const InfoBlock>(message.value);
                char duration[32];
                formatClock(info->duration, duration, sizeof duration);
                // The InfoBlock's 0 seconds may be a short stream or one that
                // states no length; the handle's total tells them apart.
                if (message.object != 0 && abi::pointerAt<const StreamHandle>(message.object)->totalSamples == 0u)
                    std::snprintf(duration, sizeof duration, "length unknown");
                std::fprintf(out_, "stream: %u Hz, %s, %s\n", static_cast<unsigned>(info->sampleRate.get()),
                             info->channels == 1 ? "mono" : "stereo", duration);
                break;
            }
            case host::NotifyTitle: printText("title", message); break;
            case host::NotifyArtist: printText("artist", message); break;
            case host::NotifyAlbum: printText("album", message); break;
            case host::NotifyText:
                // The status text: "FLAC" first, later the display line.
                if (pointsAtDisplayLine(message)) printText("display", message);
                break;
            default: break;
        }
    }
    std::fflush(out_);
}

}  // namespace player
