// Prints what the plug-in's notification hook receives, as it arrives:
// the format, the stream's description, title, artist, album and the
// display line.
#pragma once

#include <cstdio>

#include "host/plugin_client.h"

namespace player {

class HookReport {
public:
    explicit HookReport(std::FILE* out);
    host::NotificationHook& hook() { return hook_; }

private:
    void print(const host::ReceivedMessage& message);
    void printText(const char* label, const host::ReceivedMessage& message);
    std::FILE* out_;
    host::NotificationHook hook_;
};

}  // namespace player
