// dos Open, Read, Write, Close, Seek64, ExamineFH64 and FilePart on real
// files.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/sim/booted_system.h"
#include "tests/sim/dos/dos_calls.h"

namespace sim_test {
namespace {

// Checks what each dos call returns and what the simulated dos counts beside it: open files, bytes
// read and recorded errors. A test creates its file through scratch, opens it by path and passes
// the numeric handle to the later calls. The answers for failure differ by call: open, close and
// examine answer 0, while read, write and seek answer -1, which is what close and examine answer
// on success.
class DosFilesTest : public BootedSystem {
protected:
    sim::Dos& control() { return system.dos(); }

    ScratchDirectory scratch;
    DosCalls dos{library(abi::dos::Name)};
};

TEST_F(DosFilesTest, ReadsAnExistingFileToItsEnd) {
    const std::string path = scratch.write("ten", "0123456789");
    const uint32_t file = dos.open(path);
    ASSERT_NE(file, 0u);
    EXPECT_EQ(control().openFiles(), 1u);

    char buffer[16] = {};
    EXPECT_EQ(dos.read(file, buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(dos.read(file, buffer, 16), 6) << "a short count at the end of the file";
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(dos.read(file, buffer, 16), 0) << "0 at the end";
    EXPECT_EQ(dos.read(file, buffer, 0), 0);
    // 4 + 6 bytes; the two reads that answered 0 add nothing.
    EXPECT_EQ(control().bytesRead(), 10u);

    EXPECT_EQ(dos.close(file), -1);
    EXPECT_EQ(control().openFiles(), 0u);
}

TEST_F(DosFilesTest, OpenRefusesWhatIsNoPlainExistingFile) {
    EXPECT_EQ(dos.open(scratch.file("missing")), 0u);
    EXPECT_EQ(dos.open(scratch.file("")), 0u) << "a directory";
    // The file exists, so only the mode can be the reason for the refusal below.
    const std::string path = scratch.write("file", "x");
    EXPECT_EQ(dos.open(path, 1004), 0u) << "a mode it does not offer";
    EXPECT_EQ(control().openFiles(), 0u);
}

TEST_F(DosFilesTest, ReadAndCloseRefuseUnknownHandlesAndBadLengths) {
    const uint32_t file = dos.open(scratch.write("file", "abc"));
    // Left uninitialised: every read here is refused, and the contents are not looked at.
    char buffer[4];
    EXPECT_EQ(dos.read(file, buffer, -1), -1);
    EXPECT_EQ(dos.read(file + 1, buffer, 1), -1);
    EXPECT_EQ(dos.close(file + 1), 0);
    EXPECT_EQ(dos.close(0), -1) << "closing no file is harmless";
    EXPECT_EQ(dos.close(file), -1);
    EXPECT_EQ(dos.read(file, buffer, 1), -1) << "a closed handle";
}

// On the system a handle that is not open is a dangling pointer; the
// simulated dos refuses the call and records it, so a double Close or a
// read after Close shows.
TEST_F(DosFilesTest, AHandleThatIsNotOpenIsRecordedAsMisuse) {
    const uint32_t file = dos.open(scratch.write("file", "abc"));
    ASSERT_NE(file, 0u);
    EXPECT_EQ(dos.close(0), -1);
    EXPECT_EQ(dos.close(file), -1);
    EXPECT_TRUE(control().errors().empty()) << "closing no file, or an open one, is no misuse";

    const uint32_t reopened = dos.open(scratch.file("file"));
    // If the number were reused, the stale calls below would reach the reopened file instead of
    // being refused.
    EXPECT_NE(reopened, file) << "a handle is not given out again";
    char buffer[4];
    abi::FileInfoBlock fib{};
    EXPECT_EQ(dos.close(file), 0);
    EXPECT_EQ(dos.read(file, buffer, 1), -1);
    EXPECT_EQ(dos.seek(file, 0), -1);
    EXPECT_EQ(dos.examine(file, fib), 0);
    const std::vector<std::string> errors = control().errors();
    ASSERT_EQ(errors.size(), 4u);
    for (const char* operation : {"Close", "Read", "Seek64", "ExamineFH64"}) {
        // rfind with position 0 matches only at the start of the message, so each operation must
        // begin one; their order is not checked.
        EXPECT_NE(std::find_if(errors.begin(), errors.end(),
                               [&](const std::string& e) { return e.rfind(operation, 0) == 0; }),
                  errors.end())
            << operation;
    }
    // The refused calls must not have moved the reopened file: all 3 bytes of "abc" are still
    // ahead.
    EXPECT_EQ(dos.read(reopened, buffer, 3), 3);
    dos.close(reopened);
    EXPECT_EQ(control().errors().size(), 4u);
}

TEST_F(DosFilesTest, NewFileIsWrittenAndReadBack) {
    // 12 characters, longer than the 4 written later, so leftovers would make the read of 8 below
    // answer 8.
    const std::string path = scratch.write("new", "old contents");
    const uint32_t file = dos.open(path, abi::MODE_NEWFILE);
    ASSERT_NE(file, 0u);
    EXPECT_EQ(dos.write(file, "fLaC", 4), 4);
    // Answers the position after the write and rewinds; without it the read would start at the end
    // and answer 0.
    EXPECT_EQ(dos.seek(file, 0), 4);
    char buffer[8] = {};
    EXPECT_EQ(dos.read(file, buffer, 8), 4) << "the old contents are gone";
    EXPECT_EQ(std::string(buffer, 4), "fLaC");
    dos.close(file);

    const uint32_t readOnly = dos.open(path);
    EXPECT_EQ(dos.write(readOnly, "x", 1), -1);
    dos.close(readOnly);
}

TEST_F(DosFilesTest, Seek64AnswersThePreviousPositionInEveryMode) {
    const uint32_t file = dos.open(scratch.write("digits", "0123456789"));
    char c = 0;
    // The position goes 0, 3, 5; reading '5' moves it to 6, which the seek from the end answers
    // before going to 8, and reading '8' leaves 9.
    EXPECT_EQ(dos.seek(file, 3, abi::OFFSET_BEGINNING), 0);
    EXPECT_EQ(dos.seek(file, 2, abi::OFFSET_CURRENT), 3);
    EXPECT_EQ(dos.read(file, &c, 1), 1);
    EXPECT_EQ(c, '5');
    EXPECT_EQ(dos.seek(file, -2, abi::OFFSET_END), 6);
    EXPECT_EQ(dos.read(file, &c, 1), 1);
    EXPECT_EQ(c, '8');

    EXPECT_EQ(dos.seek(file, -1, abi::OFFSET_BEGINNING), -1) << "before the start";
    EXPECT_EQ(dos.seek(file, 0, 7), -1) << "no such mode";
    EXPECT_EQ(dos.seek(file + 1, 0), -1) << "no such file";
    // Moving by 0 from the current position only asks where the file stands.
    EXPECT_EQ(dos.seek(file, 0, abi::OFFSET_CURRENT), 9) << "failed seeks leave the position";

    EXPECT_EQ(dos.seek(file, 20), 9) << "past the end is allowed";
    EXPECT_EQ(dos.read(file, &c, 1), 0);
    dos.close(file);
}

TEST_F(DosFilesTest, ExamineFH64DescribesThePlainFile) {
    const std::string path = scratch.write("Song.flac", std::string(1000, 'x'));
    const uint32_t file = dos.open(path);
    abi::FileInfoBlock fib;
    // Filled with a non-zero pattern so that a field the call leaves unset fails its check, the
    // empty comment included.
    std::memset(&fib, 0xEE, sizeof fib);
    ASSERT_EQ(dos.examine(file, fib), -1);
    EXPECT_STREQ(fib.fib_FileName, "Song.flac");
    EXPECT_EQ(fib.fib_DirEntryType, -3);
    EXPECT_EQ(fib.fib_EntryType, -3);
    EXPECT_EQ(fib.fib_Size, 1000);
    EXPECT_EQ(fib.fib_Size64, 1000u);
    // 1000 bytes fill one block of 512 and part of a second.
    EXPECT_EQ(fib.fib_NumBlocks, 2);
    EXPECT_STREQ(fib.fib_Comment, "");

    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // st_mtime counts from 1970; the 2922 days to 1978, two of them leap days, are 2922 * 86400 =
    // 252460800 seconds.
    const int64_t since1978 = info.st_mtime - 252460800;
    // For example, 90061 seconds are day 1, minute 61 and second 1.
    EXPECT_EQ(fib.fib_Date.ds_Days, since1978 / 86400);
    EXPECT_EQ(fib.fib_Date.ds_Minute, since1978 % 86400 / 60);
    // Dividing by 50 ticks a second drops any fraction, which st_mtime does not hold.
    EXPECT_EQ(fib.fib_Date.ds_Tick / 50, since1978 % 60);

    EXPECT_EQ(dos.examine(file + 1, fib), 0);
    dos.close(file);
}

TEST_F(DosFilesTest, FilePartAnswersTheLastComponent) {
    const struct {
        const char* path;
        // Index where the answer must begin; for "music/" that is 6, the terminating zero.
        size_t partAt;
    } cases[] = {
        {"/music/album/Song.flac", 13}, {"Work:Song.flac", 5}, {"Work:music/Song", 11},
        {"Song.flac", 0},               {"music/", 6},         {"", 0},
    };
    for (const auto& c : cases) {
        // Compares addresses, not text: the answer must point into the string passed in.
        EXPECT_EQ(dos.filePart(c.path), abi::addressOf(c.path + c.partAt)) << c.path;
    }
}

}  // namespace
}  // namespace sim_test
