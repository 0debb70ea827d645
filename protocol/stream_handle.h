// The record of one open stream. Its header, with the InfoBlock at offsets
// 24 to 55, is read in place by the host, so the layout is an exchange
// format: 936 bytes, big-endian, reserved bytes zero.
#pragma once

#include <cstddef>

#include "abi/byteorder.h"

struct PluginBase;

// The description of the stream and the plug-in that the host reads.
struct InfoBlock {
    abi::BePtr<const char> playerName;
    abi::BePtr<const char> copyright;
    abi::Be32 duration;      // whole seconds
    abi::Be32 unspecified;   // written when the block is filled; no defined value
    abi::Be32 sampleRate;
    abi::Be16 constant128;
    abi::Be16 channels;
    abi::Be16 outputChannels;        // 2
    abi::Be16 outputBytesPerSample;  // 2
    abi::Be16 maxFramesPerCall;      // 4096
    abi::Be16 reserved;
};
ABI_SIZE(InfoBlock, 32);
ABI_OFFSET(InfoBlock, duration, 8);
ABI_OFFSET(InfoBlock, sampleRate, 16);
ABI_OFFSET(InfoBlock, constant128, 20);
ABI_OFFSET(InfoBlock, channels, 22);
ABI_OFFSET(InfoBlock, maxFramesPerCall, 28);

constexpr size_t kTextFieldSize = 128;
constexpr size_t kDisplayLineSize = 268;

// Set by opening unless said otherwise; fields not named "reserved" are
// the plug-in's, and the host reads the header (up to info's end) in place.
struct StreamHandle {
    abi::BePtr<PluginBase> pluginBase;  // the library instance that opened the stream
    abi::Be32 reserved4;
    abi::Be64 fileSize;   // high word 0, low word the 32-bit size of the examination
    abi::Be32 hook;       // the host's notification hook from the open tags, or 0
    abi::Be32 hostValue;  // kept for the host from the open tags, never read here
    InfoBlock info;
    abi::BeS64 positionSeconds;  // the first sample of the frame last decoded (or the second sought) over the rate
    abi::Be32 totalSeconds;      // totalSamples over the rate, as info.duration
    abi::Be32 reserved68;
    abi::Be32 decoder;  // the libFLAC decoder the handle owns
    abi::Be32 reserved76;
    abi::Be16 streamInfoSeen;  // 1 once the metadata callback had STREAMINFO
    unsigned char reserved82[6];
    // From STREAMINFO, by the metadata callback; totalSamples 0 when the
    // stream does not state its length.
    abi::Be64 totalSamples;
    abi::Be32 sampleRate;
    abi::Be32 channels;
    abi::Be32 bitsPerSample;
    abi::Be16 errorFlag;  // 1 once libFLAC reported any error; DecodeStream then answers -1 for good
    abi::Be16 reserved110;
    abi::Be32 fileHandle;  // the open file the input callbacks read
    abi::Be32 reserved116;
    abi::Be64 streamLength;  // the file's 64-bit size: libFLAC's length and the end of input
    abi::Be64 readPosition;  // where the next read callback reads; moved by reads and seeks only
    unsigned char reserved136[8];
    // The decoded frames not yet delivered: the FrameBuffer (frame_buffer.h)
    // holds frameCount packed elements, of which the host has taken
    // frameIndex. Without a FrameBuffer both are 0. The write callback
    // stores each frame at frameIndex 0, after what the host has not taken
    // of the same libFLAC call; decoding_step.h starts every call with
    // frameIndex at frameCount, so that it can tell whether the call wrote.
    abi::Be32 frameBuffer;
    abi::Be32 frameCount;
    abi::Be32 frameIndex;
    // Tags in the system's character set, each at most 127 bytes and
    // terminated; title falls back to the file name.
    char title[kTextFieldSize];
    char artist[kTextFieldSize];
    char album[kTextFieldSize];
    char date[kTextFieldSize];
    char displayLine[kDisplayLineSize];  // artist and album joined, for the host's notification
};
ABI_OFFSET(StreamHandle, reserved4, 4);
ABI_OFFSET(StreamHandle, fileSize, 8);
ABI_OFFSET(StreamHandle, hook, 16);
ABI_OFFSET(StreamHandle, hostValue, 20);
ABI_OFFSET(StreamHandle, info, 24);
ABI_OFFSET(StreamHandle, positionSeconds, 56);
ABI_OFFSET(StreamHandle, totalSeconds, 64);
ABI_OFFSET(StreamHandle, decoder, 72);
ABI_OFFSET(StreamHandle, streamInfoSeen, 80);
ABI_OFFSET(StreamHandle, totalSamples, 88);
ABI_OFFSET(StreamHandle, sampleRate, 96);
ABI_OFFSET(StreamHandle, channels, 100);
ABI_OFFSET(StreamHandle, bitsPerSample, 104);
ABI_OFFSET(StreamHandle, errorFlag, 108);
ABI_OFFSET(StreamHandle, fileHandle, 112);
ABI_OFFSET(StreamHandle, streamLength, 120);
ABI_OFFSET(StreamHandle, readPosition, 128);
ABI_OFFSET(StreamHandle, frameBuffer, 144);
ABI_OFFSET(StreamHandle, frameCount, 148);
ABI_OFFSET(StreamHandle, frameIndex, 152);
ABI_OFFSET(StreamHandle, title, 156);
ABI_OFFSET(StreamHandle, artist, 284);
ABI_OFFSET(StreamHandle, album, 412);
ABI_OFFSET(StreamHandle, date, 540);
ABI_OFFSET(StreamHandle, displayLine, 668);
ABI_SIZE(StreamHandle, 936);
