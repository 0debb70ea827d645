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

struct StreamHandle {
    abi::BePtr<PluginBase> pluginBase;
    abi::Be32 reserved4;
    abi::Be64 fileSize;  // high word 0, low word the 32-bit size of the examination
    abi::Be32 hook;
    abi::Be32 hostValue;
    InfoBlock info;
    abi::BeS64 positionSeconds;
    abi::Be32 totalSeconds;
    abi::Be32 reserved68;
    abi::Be32 decoder;
    abi::Be32 reserved76;
    abi::Be16 streamInfoSeen;
    unsigned char reserved82[6];
    abi::Be64 totalSamples;
    abi::Be32 sampleRate;
    abi::Be32 channels;
    abi::Be32 bitsPerSample;
    abi::Be16 errorFlag;
    abi::Be16 reserved110;
    abi::Be32 fileHandle;
    abi::Be32 reserved116;
    abi::Be64 streamLength;
    abi::Be64 readPosition;
    unsigned char reserved136[8];
    abi::Be32 frameBuffer;
    abi::Be32 frameCount;
    abi::Be32 frameIndex;
    char title[kTextFieldSize];
    char artist[kTextFieldSize];
    char album[kTextFieldSize];
    char date[kTextFieldSize];
    char displayLine[kDisplayLineSize];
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
