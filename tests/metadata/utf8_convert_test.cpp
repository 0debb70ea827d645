// convertToLocal through the simulated keymap.library: what each sequence
// hands to the keymap, and that nothing behind the terminator is used.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "abi/offsets.h"
#include "metadata/utf8.h"
#include "platform/system_bases.h"
#include "tests/metadata/case_name.h"
#include "sim/system.h"

namespace {

struct ConvertCase {
    const char* name;
    std::string text;  // up to its first NUL; bytes behind it must be ignored
    std::vector<uint32_t> lookups;
    std::string output;
};

void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.name; }

const ConvertCase kConvertCases[] = {
    {"ascii", "AB", {0x41, 0x42}, "AB"},
    {"e acute is one byte", "\xC3\xA9", {0xE9}, "\xE9"},
    {"following byte taken unexamined", "\xC3" "A", {0xC1}, "\xC1"},
    {"FE then a letter", "\xFE" "A", {0x3F, 0x41}, "?A"},
    {"overlong handed on as question mark", "\xC0\x80" "z", {0x3F, 0x7A}, "?z"},
    {"surrogate handed to the keymap", "\xED\xA0\x80", {0xD800}, "?"},
    {"four-byte sequences", "\xF0\x9F\x98\x80\xF0\xA0\x80\x80", {0x1F600, 0x20000}, "??"},
    {"lowest five-byte value", "\xF8\x88\x80\x80\x80", {0x200000}, "?"},
    {"cut sequence ends the text", std::string("x\xE2\x82\0\xAC" "yz", 7), {0x78, 0x3F}, "x?"},
    {"inner NUL ends the text", std::string("ab\0cd", 5), {0x61, 0x62}, "ab"},
    {"empty", "", {}, ""},
};

class ConvertToLocal : public testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertToLocal, HandsEachSequenceToTheKeymap) {
    const ConvertCase& c = GetParam();
    sim::System system;
    SysBase = system.execBase();  // the way to the task's handle on i386
    abi::Library* keymap = system.openLibrary(abi::keymap::Name, 51);
    ASSERT_NE(keymap, nullptr);
    system.keymap().clearLookups();

    const size_t textLength = std::strlen(c.text.c_str());
    std::string input = c.text;
    input.push_back('\0');
    std::vector<char> output(textLength + 2, '#');  // one byte more than needed, to see overruns
    convertToLocal(keymap, input.c_str(), output.data());

    EXPECT_EQ(system.keymap().lookups(), c.lookups);
    EXPECT_EQ(std::string(output.data()), c.output);
    for (size_t i = c.output.size() + 1; i < output.size(); ++i) EXPECT_EQ(output[i], '#') << i;
    system.closeLibrary(keymap);
    SysBase = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Texts, ConvertToLocal, testing::ValuesIn(kConvertCases),
                         metadata_test::caseName<ConvertCase>);

}  // namespace
