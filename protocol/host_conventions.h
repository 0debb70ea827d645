// What passes between the host player and the plug-in: the vector offsets,
// the open and query tags, attribute and notification identifiers, and the
// message the host's hook receives.
#pragma once

#include <cstddef>
#include <cstdint>

#include "abi/byteorder.h"

namespace host {

namespace vector {
constexpr int32_t OpenStream = -30;
constexpr int32_t CloseStream = -36;
constexpr int32_t SeekStream = -42;
constexpr int32_t DecodeStream = -54;
constexpr int32_t GetAttribute = -60;
constexpr int32_t AboutPanel = -78;
constexpr int32_t ExamineFile = -84;
}  // namespace vector

// Open tags.
constexpr uint32_t TagHook = 0x80080001;
constexpr uint32_t TagHostValue = 0x80080003;

// File information queries; each tag's data is a host buffer.
constexpr uint32_t QueryFileSize = 0x80090001;  // 32-bit word
constexpr uint32_t QueryLength = 0x80090002;    // 32-bit word, seconds
constexpr uint32_t QueryFormat = 0x80090003;    // 5 bytes
constexpr uint32_t QueryArtist = 0x80090004;    // 128 bytes
constexpr uint32_t QueryTitle = 0x80090005;     // 128 bytes
constexpr uint32_t QueryAlbum = 0x80090006;     // 128 bytes
constexpr uint32_t QueryDate = 0x80090007;      // 128 bytes
constexpr uint32_t QueryComment = 0x80090008;   // CommentSize bytes

// The file comment as the examination gives it: at most 79 characters and
// the terminator.
constexpr size_t CommentSize = 80;

// Attribute identifiers.
constexpr uint32_t AttrPosition = 0x80080100;
constexpr uint32_t AttrFormatName = 0x80080101;
constexpr uint32_t AttrFileSize = 0x80080102;
constexpr uint32_t AttrHundred = 0x80080103;
constexpr uint32_t AttrLast = 0x80080106;

// Notification identifiers.
constexpr uint32_t NotifyHundred = 0x80080103;
constexpr uint32_t NotifyInfoBlock = 0x80080107;
constexpr uint32_t NotifyText = 0x80080109;
constexpr uint32_t NotifyFormat = 0x8008010C;
constexpr uint32_t NotifyTitle = 0x80080111;
constexpr uint32_t NotifyAlbum = 0x80080118;
constexpr uint32_t NotifyArtist = 0x80080119;

// Message commands.
constexpr uint32_t CommandFormat = 0;
constexpr uint32_t CommandMark = 1;
constexpr uint32_t CommandNotify = 2;

// Passed by CallHookPkt with A0 = the hook, A2 = the StreamHandle,
// A1 = the message.
struct HostMessage {
    abi::Be32 command;
    abi::Be32 identifier;
    abi::Be32 value;
    abi::Be32 length;
};
ABI_SIZE(HostMessage, 16);

// AboutPanel modes.
constexpr uint32_t PanelCreate = 0;
constexpr uint32_t PanelDispose = 3;

// Output format of DecodeStream.
constexpr uint32_t MaxFramesPerCall = 4096;
constexpr uint32_t BytesPerFrame = 4;

}  // namespace host
