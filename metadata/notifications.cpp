// The notification sequence that ends the opening of a stream with a hook:
// format, InfoBlock, title, artist and album, and the display line.
#include "metadata/notifications.h"

#include <cstdio>
#include <cstring>

#include "core/constant_texts.h"
#include "core/plugin_base.h"
#include "core/text_copy.h"
#include "platform/library_calls.h"
#include "protocol/host_conventions.h"

namespace {

class Notifier {
public:
    // Expects a handle with a hook and an open utility.library; neither is tested here.
    explicit Notifier(StreamHandle& handle)
        : handle_(handle),
          utilityBase_(handle.pluginBase->utilityBase),
          hook_(abi::pointerAt<abi::Hook>(handle.hook)) {}

    // The message lives on this stack frame and is gone once the hook returns, so the hook must
    // copy any field it wants to keep.
    void send(uint32_t command, uint32_t identifier, uint32_t value, uint32_t length) const {
        host::HostMessage message;
        message.command = command;
        message.identifier = identifier;
        message.value = value;
        message.length = length;
        platform::callHookPkt(utilityBase_, hook_, &handle_, &message);  // the result is ignored
    }
    void sendText(uint32_t identifier, const char* text) const {
        send(host::CommandNotify, identifier, abi::addressOf(text), textLength(text));
    }
    // Counts the terminator: "FLAC" gives 5, an empty text 1.
    static uint32_t textLength(const char* text) { return static_cast<uint32_t>(std::strlen(text) + 1); }

private:
    StreamHandle& handle_;
    abi::Library* utilityBase_;
    abi::Hook* hook_;
};

// "artist / album", or whichever of the two is not empty.
void buildDisplayLine(StreamHandle& handle) {
    if (handle.artist[0] != '\0' && handle.album[0] != '\0') {
        // A line too long for the field is cut, still with its terminator.
        std::snprintf(handle.displayLine, kDisplayLineSize, "%s / %s", handle.artist, handle.album);
    } else if (handle.artist[0] != '\0') {
        boundedCopy(handle.displayLine, handle.artist, kDisplayLineSize);
    } else {
        boundedCopy(handle.displayLine, handle.album, kDisplayLineSize);
    }
}

}  // namespace

// The texts are sent as addresses, not copies: the names lie in the image, the tags and display
// line in the handle.
void sendNotifications(StreamHandle* handle) {
    const Notifier notifier(*handle);
    const uint32_t formatName = abi::addressOf(kFormatName);
    const uint32_t formatLength = Notifier::textLength(kFormatName);

    // Here the identifier field carries the text's address and value stays 0; the notifications
    // below put the address in value.
    notifier.send(host::CommandFormat, formatName, 0, formatLength);
    notifier.send(host::CommandNotify, host::NotifyInfoBlock, abi::addressOf(&handle->info), 0);
    notifier.send(host::CommandNotify, host::NotifyText, formatName, formatLength);
    notifier.send(host::CommandNotify, host::NotifyFormat, formatName, formatLength);
    notifier.send(host::CommandMark, 0, 0, 0);
    notifier.send(host::CommandNotify, host::NotifyHundred, 100, 0);
    // Sent even when empty, with length 1, whereas artist and album are left out when empty.
    notifier.sendText(host::NotifyTitle, handle->title);

    const bool hasArtist = handle->artist[0] != '\0';
    const bool hasAlbum = handle->album[0] != '\0';
    if (hasArtist) notifier.sendText(host::NotifyArtist, handle->artist);
    if (hasAlbum) notifier.sendText(host::NotifyAlbum, handle->album);
    // With neither artist nor album, the format name stays the last NotifyText the hook received.
    if (!hasArtist && !hasAlbum) return;
    buildDisplayLine(*handle);
    // Reuses the identifier that carried the format name; with artist "A" and album "B" the text
    // is "A / B", length 6.
    notifier.sendText(host::NotifyText, handle->displayLine);
}
