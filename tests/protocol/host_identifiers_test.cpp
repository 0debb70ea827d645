// Every identifier the host and the plug-in exchange, against its value in
// the host's published conventions: the image and every test take these
// constants from one header, so only a literal catches a wrong one there.
#include <gtest/gtest.h>

#include "protocol/host_conventions.h"

namespace {

struct Identifier {
    const char* name;
    uint32_t constant;  // as the header defines it
    uint32_t literal;   // as the host's conventions give it
};
void PrintTo(const Identifier& c, std::ostream* os) { *os << c.name; }

const Identifier kIdentifiers[] = {
    // Open tags
    {"TagHook", host::TagHook, 0x80080001},
    {"TagHostValue", host::TagHostValue, 0x80080003},
    // File information queries
    {"QueryFileSize", host::QueryFileSize, 0x80090001},
    {"QueryLength", host::QueryLength, 0x80090002},
    {"QueryFormat", host::QueryFormat, 0x80090003},
    {"QueryArtist", host::QueryArtist, 0x80090004},
    {"QueryTitle", host::QueryTitle, 0x80090005},
    {"QueryAlbum", host::QueryAlbum, 0x80090006},
    {"QueryDate", host::QueryDate, 0x80090007},
    {"QueryComment", host::QueryComment, 0x80090008},
    // Attributes
    {"AttrPosition", host::AttrPosition, 0x80080100},
    {"AttrFormatName", host::AttrFormatName, 0x80080101},
    {"AttrFileSize", host::AttrFileSize, 0x80080102},
    {"AttrHundred", host::AttrHundred, 0x80080103},
    {"AttrLast", host::AttrLast, 0x80080106},
    // Notifications
    {"NotifyHundred", host::NotifyHundred, 0x80080103},
    {"NotifyInfoBlock", host::NotifyInfoBlock, 0x80080107},
    {"NotifyText", host::NotifyText, 0x80080109},
    {"NotifyFormat", host::NotifyFormat, 0x8008010C},
    {"NotifyTitle", host::NotifyTitle, 0x80080111},
    {"NotifyAlbum", host::NotifyAlbum, 0x80080118},
    {"NotifyArtist", host::NotifyArtist, 0x80080119},
    // Message commands
    {"CommandFormat", host::CommandFormat, 0},
    {"CommandMark", host::CommandMark, 1},
    {"CommandNotify", host::CommandNotify, 2},
};

class HostIdentifiers : public testing::TestWithParam<Identifier> {};

TEST_P(HostIdentifiers, HoldTheirPublishedValue) {
    EXPECT_EQ(GetParam().constant, GetParam().literal) << std::hex << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(All, HostIdentifiers, testing::ValuesIn(kIdentifiers),
                         [](const testing::TestParamInfo<Identifier>& info) { return std::string(info.param.name); });

}  // namespace
