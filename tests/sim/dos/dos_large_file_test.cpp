// A sparse file above 4 GiB: the 32-bit size is clamped, the 64-bit size is
// whole, and seeking and reading work across the 4 GiB boundary.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "tests/sim/booted_system.h"
#include "tests/sim/dos/dos_calls.h"

namespace sim_test {
namespace {

// Checks sizes and positions that do not fit 32 bits. SetUp builds the file with system calls and
// closes it before opening it through dos; each test then uses that handle, and TearDown closes
// it.
constexpr int64_t k4GiB = int64_t{1} << 32;
constexpr int64_t kSize = k4GiB + 8192;

class DosLargeFileTest : public BootedSystem {
protected:
    void SetUp() override {
        const int fd = ::open64(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate64(fd, kSize), 0);
        ASSERT_EQ(::pwrite64(fd, "LOWHIGH!", 8, k4GiB - 3), 8);  // "LOW" below 4 GiB, "HIGH!" above
        ::close(fd);
        file = dos.open(path);
        ASSERT_NE(file, 0u);
    }
    void TearDown() override { dos.close(file); }

    ScratchDirectory scratch;
    // Must stay below scratch: members are initialised in the order of declaration.
    std::string path = scratch.file("big");
    DosCalls dos{library(abi::dos::Name)};
    // 0 until the open succeeds, so TearDown after a failed SetUp closes no file.
    uint32_t file = 0;
};

TEST_F(DosLargeFileTest, ExamineClampsTheSizeAndKeepsTheFullSize64) {
    abi::FileInfoBlock fib{};
    ASSERT_EQ(dos.examine(file, fib), -1);
    // The largest signed 32-bit value; plain truncation would give 8192.
    EXPECT_EQ(fib.fib_Size, 0x7FFFFFFF);
    EXPECT_EQ(fib.fib_Size64, static_cast<uint64_t>(kSize));
}

TEST_F(DosLargeFileTest, SeeksAndReadsPast4GiB) {
    char buffer[8] = {};
    EXPECT_EQ(dos.seek(file, k4GiB), 0);
    EXPECT_EQ(dos.read(file, buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), "HIGH!");
    // The 5 bytes read from 4 GiB on; a lost high word would answer 5.
    EXPECT_EQ(dos.seek(file, k4GiB - 3), k4GiB + 5) << "the previous position, high word included";
    EXPECT_EQ(dos.read(file, buffer, 8), 8) << "a read across the boundary";
    EXPECT_EQ(std::string(buffer, 8), "LOWHIGH!");
    EXPECT_EQ(dos.seek(file, -10, abi::OFFSET_END), k4GiB + 5);
    EXPECT_EQ(dos.read(file, buffer, 8), 8);
    // Of the last 10 bytes, 8 are already read.
    EXPECT_EQ(dos.read(file, buffer, 8), 2);
    EXPECT_EQ(dos.seek(file, 0, abi::OFFSET_CURRENT), kSize);
}

}  // namespace
}  // namespace sim_test
