// InitStruct through exec's jump table: each command writes its big-endian
// values at its offset, commands start on even bytes, a zero byte ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "sim/exec/init_struct.h"
#include "tests/sim/exec/exec_calls.h"

namespace sim_exec_test {
namespace {

constexpr uint32_t kRecordSize = 20;

struct Case {
    const char* name;
    std::vector<uint8_t> table;
    std::vector<uint8_t> expected;  // the first bytes of the record, the rest zero
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case cases[] = {
    {"byte with its pad", {0xA0, 2, 0x7F, 0x00, 0x00}, {0, 0, 0x7F}},
    {"word", {0x90, 1, 0x12, 0x34, 0x00}, {0, 0x12, 0x34}},
    {"long", {0x80, 3, 0xDE, 0xAD, 0xBE, 0xEF, 0x00}, {0, 0, 0, 0xDE, 0xAD, 0xBE, 0xEF}},
    {"three bytes realign the next command",
     {0xA2, 0, 1, 2, 3, 0x00, 0x90, 4, 0xAA, 0xBB, 0x00},
     {1, 2, 3, 0, 0xAA, 0xBB}},
    {"two longs", {0x81, 4, 1, 2, 3, 4, 5, 6, 7, 8, 0x00}, {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
    {"later commands overwrite", {0xA0, 0, 1, 0, 0xA0, 0, 2, 0, 0x00}, {2}},
    {"empty table", {0x00}, {}},
    {"copy bytes from the start", {0x22, 1, 2, 3, 0x00}, {1, 2, 3}},
    {"copy a word after its pad", {0x10, 0, 0x12, 0x34, 0x00}, {0x12, 0x34}},
    {"copy goes on where the last command ended",
     {0xA0, 5, 0x55, 0, 0x10, 0, 0x66, 0x77, 0x00},
     {0, 0, 0, 0, 0, 0x55, 0x66, 0x77}},
    {"repeat a byte", {0x63, 0x5A, 0x00}, {0x5A, 0x5A, 0x5A, 0x5A}},
    {"repeat a long", {0x41, 0, 1, 2, 3, 4, 0x00}, {1, 2, 3, 4, 1, 2, 3, 4}},
    {"repeat goes on from an offset", {0xA0, 8, 9, 0, 0x61, 7, 0x00}, {0, 0, 0, 0, 0, 0, 0, 0, 9, 7, 7}},
    // The repeated value is read once: the next command follows it.
    {"repeat a word, then another command",
     {0x52, 0, 0xAB, 0xCD, 0xA0, 9, 0x77, 0, 0x00},
     {0xAB, 0xCD, 0xAB, 0xCD, 0xAB, 0xCD, 0, 0, 0, 0x77}},
    {"24-bit offset, word", {0xD0, 0, 0, 6, 0xCA, 0xFE, 0x00}, {0, 0, 0, 0, 0, 0, 0xCA, 0xFE}},
    {"24-bit offset, two bytes", {0xE1, 0, 0, 10, 0x11, 0x22, 0x00}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x22}},
    {"sixteen values, the largest count", {0x2F, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0x00},
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
    {"a size no command has stops the table", {0xA0, 0, 1, 0, 0xB0, 1, 2, 0, 0xA0, 2, 3, 0, 0x00}, {1}},
};

class InitStructCall : public ::testing::Test {
protected:
    sim::System system;
    ExecCalls exec{system.execBase()};

    void initStruct(const std::vector<uint8_t>& table, void* memory, uint32_t size) {
        // Commands sit on even addresses: copy the table into aligned memory.
        alignas(4) uint8_t copy[64] = {};
        std::copy(table.begin(), table.end(), copy);
        sim::call<abi::op::exec::InitStruct>(exec.exec, copy, memory, size);
    }
};

class InitStructTest : public InitStructCall, public ::testing::WithParamInterface<Case> {};

TEST_P(InitStructTest, WritesTheRecord) {
    const Case& c = GetParam();
    std::vector<uint8_t> record(kRecordSize, 0xEE);
    initStruct(c.table, record.data(), kRecordSize);
    std::vector<uint8_t> expected = c.expected;
    expected.resize(kRecordSize, 0);
    EXPECT_EQ(record, expected);
}

INSTANTIATE_TEST_SUITE_P(Commands, InitStructTest, ::testing::ValuesIn(cases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// A command that would write past the record's size writes nothing, ends
// the table and is recorded as misuse; what came before it stays.
TEST_F(InitStructCall, StopsBeforeACommandThatWritesPastTheRecord) {
    const std::vector<std::vector<uint8_t>> tables = {
        {0xA0, 0, 1, 0, 0xA0, kRecordSize, 2, 0, 0xA0, 1, 3, 0, 0x00},
        {0xA0, 0, 1, 0, 0x80, kRecordSize - 2, 9, 9, 9, 9, 0xA0, 1, 3, 0, 0x00},
        {0xA0, 0, 1, 0, 0xE0, 0xFF, 0xFF, 0xFF, 9, 0, 0xA0, 1, 3, 0, 0x00},
        {0xA0, 0, 1, 0, 0xA0, 8, 0, 0, 0x6F, 5, 0x00},  // sixteen bytes from offset 9
    };
    for (const auto& table : tables) {
        std::vector<uint8_t> record(kRecordSize + 8, 0xEE);
        initStruct(table, record.data(), kRecordSize);
        std::vector<uint8_t> expected(kRecordSize, 0);
        expected[0] = 1;
        expected.resize(kRecordSize + 8, 0xEE);
        EXPECT_EQ(record, expected);
    }
    EXPECT_EQ(system.callErrors().size(), tables.size());
}

// The loader's form: the table's own bytes end where its section does.
TEST(InitStruct, ATableThatRunsOutOfItsBytesFails) {
    const uint8_t table[] = {0xA0, 0, 1, 0, 0x80, 4, 1, 2};
    uint8_t record[8] = {};
    EXPECT_FALSE(sim::exec::initStruct(table, sizeof table, record, sizeof record));
    EXPECT_FALSE(sim::exec::initStruct(table, 4, record, sizeof record));
    const uint8_t ended[] = {0xA0, 0, 1, 0, 0x00};
    EXPECT_TRUE(sim::exec::initStruct(ended, sizeof ended, record, sizeof record));
}

TEST_F(InitStructCall, SizeZeroLeavesTheRestOfTheRecord) {
    std::vector<uint8_t> record(6, 0xEE);
    initStruct({0x90, 2, 0x01, 0x02, 0x00}, record.data(), 0);
    EXPECT_EQ(record, (std::vector<uint8_t>{0xEE, 0xEE, 0x01, 0x02, 0xEE, 0xEE}));
}

// With size 0 a record exec allocated bounds the commands: one that would
// write past its block writes nothing and is misuse, one inside it writes.
TEST_F(InitStructCall, SizeZeroStaysInsideTheBlockExecGave) {
    auto* record = static_cast<uint8_t*>(exec.allocMem(8, 0));
    ASSERT_NE(record, nullptr);
    std::fill(record, record + 8, 0xEE);
    initStruct({0x90, 6, 0x01, 0x02, 0x00}, record, 0);
    EXPECT_EQ(std::vector<uint8_t>(record, record + 8), (std::vector<uint8_t>{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 1, 2}));
    EXPECT_TRUE(system.callErrors().empty());
    initStruct({0x80, 6, 9, 9, 9, 9, 0x00}, record, 0);
    EXPECT_EQ(record[6], 1);
    EXPECT_EQ(system.callErrors().size(), 1u);
    exec.freeMem(record, 8);
}

}  // namespace
}  // namespace sim_exec_test
