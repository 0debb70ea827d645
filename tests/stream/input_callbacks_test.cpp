// libFLAC's input callbacks, linked here on their own with the dos
// calls they make and pointed at a booted system's dos.library, on a sparse
// file just above 4 GiB: the statuses they answer, readPosition as one
// 64-bit quantity across the 4 GiB boundary, and what a failing call leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "abi/dos_types.h"
#include "abi/operations.h"
#include "platform/system_bases.h"
#include "protocol/stream_handle.h"
#include "sim/emulation/thread_handle.h"
#include "sim/system.h"
#include "stream/input_callbacks.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr uint64_t k4GiB = uint64_t{1} << 32;
// In hex 0x100002000: the high word is 1 and the low word small, so a comparison of low words
// alone gives wrong answers just below 4 GiB.
constexpr uint64_t kFileSize = k4GiB + 8192;

// Each test drives the callbacks directly with a hand-filled StreamHandle as their client data and
// a null decoder, so the handle's fields are all the state that carries over from one call to the
// next.
class InputCallbacks : public testing::Test {
protected:
    void SetUp() override {
        const int fd = ::open64(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // Extending the empty file leaves a hole that reads as zeros, so over 4 GiB of length
        // costs almost no disk space.
        ASSERT_EQ(::ftruncate64(fd, static_cast<off64_t>(kFileSize)), 0);
        ASSERT_EQ(::pwrite64(fd, "fLaC", 4, 0), 4);
        // "LOW" fills the last three bytes below 4 GiB and "HIGH!" starts exactly on it, so only a
        // read that continues correctly across the boundary finds the text whole.
        ASSERT_EQ(::pwrite64(fd, "LOWHIGH!", 8, static_cast<off64_t>(k4GiB - 3)), 8);
        ::close(fd);

        SysBase = system.execBase();  // the way to the task's handle on i386
        DOSBase = system.openLibrary(abi::dos::Name, 51);
        ASSERT_NE(DOSBase, nullptr);
        // Zeroing starts readPosition at 0 and leaves fileHandle at 0, which closeFile takes as
        // nothing to close.
        std::memset(static_cast<void*>(&handle), 0, sizeof handle);
        handle.fileHandle = dosOpen();
        ASSERT_NE(handle.fileHandle.get(), 0u);
        handle.streamLength = kFileSize;
    }
    void TearDown() override {
        // The file goes first because Close is called through DOSBase; the errors are checked last
        // so that they cover the closing too.
        closeFile();
        system.closeLibrary(DOSBase);
        DOSBase = nullptr;
        SysBase = nullptr;
        EXPECT_EQ(system.dos().errors(), std::vector<std::string>{});
    }

    uint32_t dosOpen() {
        return sim::call<abi::op::dos::Open>(DOSBase, path.c_str(), abi::MODE_OLDFILE);
    }
    void closeFile() {
        if (handle.fileHandle.get() == 0) return;
        sim::call<abi::op::dos::Close>(DOSBase, handle.fileHandle.get());
        handle.fileHandle = 0;
    }

    // `bytes` goes in as the room wanted and comes out as the count delivered; it must not exceed
    // the 8192 bytes of `buffer`.
    FLAC__StreamDecoderReadStatus read(size_t& bytes) { return readCallback(nullptr, buffer, &bytes, &handle); }
    FLAC__StreamDecoderSeekStatus seek(uint64_t offset) { return seekCallback(nullptr, offset, &handle); }
    bool atEnd() { return eofCallback(nullptr, &handle); }
    uint64_t told() {
        FLAC__uint64 offset = 0;
        EXPECT_EQ(tellCallback(nullptr, &offset, &handle), FLAC__STREAM_DECODER_TELL_STATUS_OK);
        return offset;
    }

    kt::TempDir scratch;
    // Initialised from `scratch`, so it has to be declared after it.
    std::string path = scratch.path("big.flac");
    sim::System system;
    StreamHandle handle;
    FLAC__byte buffer[8192];
};

TEST_F(InputCallbacks, AskingForNothingAbortsWithoutReading) {
    const uint64_t reads = system.dos().callCount(sim::DosOp::Read);
    size_t bytes = 0;
    EXPECT_EQ(read(bytes), FLAC__STREAM_DECODER_READ_STATUS_ABORT);
    EXPECT_EQ(system.dos().callCount(sim::DosOp::Read), reads);
    EXPECT_EQ(handle.readPosition.get(), 0u);
}

TEST_F(InputCallbacks, ReadsCarryAcrossFourGiB) {
    ASSERT_EQ(seek(k4GiB - 4096), FLAC__STREAM_DECODER_SEEK_STATUS_OK);
    EXPECT_EQ(handle.readPosition.get(), k4GiB - 4096);
    EXPECT_FALSE(atEnd()) << "0xFFFFF000 is below 0x100002000 although its low word is higher";

    size_t bytes = 8192;
    ASSERT_EQ(read(bytes), FLAC__STREAM_DECODER_READ_STATUS_CONTINUE);
    EXPECT_EQ(bytes, 8192u);
    // The read began 4096 bytes below 4 GiB and the text 3 bytes below it: 4096 - 3 = 4093.
    EXPECT_EQ(std::memcmp(buffer + 4093, "LOWHIGH!", 8), 0);
    EXPECT_EQ(handle.readPosition.get(), k4GiB + 4096);
    EXPECT_EQ(told(), k4GiB + 4096);
    EXPECT_FALSE(atEnd());

    FLAC__uint64 length = 0;
    EXPECT_EQ(lengthCallback(nullptr, &length, &handle), FLAC__STREAM_DECODER_LENGTH_STATUS_OK);
    EXPECT_EQ(length, kFileSize);
}

TEST_F(InputCallbacks, TheLastByteEndsTheStreamAndAReadBeyondDeliversNothing) {
    ASSERT_EQ(seek(kFileSize - 10), FLAC__STREAM_DECODER_SEEK_STATUS_OK);
    size_t bytes = 8192;
    ASSERT_EQ(read(bytes), FLAC__STREAM_DECODER_READ_STATUS_CONTINUE) << "a short read is an ordinary one";
    EXPECT_EQ(bytes, 10u);
    EXPECT_EQ(handle.readPosition.get(), kFileSize);
    EXPECT_TRUE(atEnd());

    bytes = 8192;
    // The short read before this had already reached the end and still answered CONTINUE;
    // END_OF_STREAM comes with the read that gets no bytes.
    EXPECT_EQ(read(bytes), FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM);
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(handle.readPosition.get(), kFileSize);

    // Seeking past the end succeeds, so the end test has to hold for positions beyond the length
    // as well as equal to it.
    ASSERT_EQ(seek(kFileSize + k4GiB), FLAC__STREAM_DECODER_SEEK_STATUS_OK);
    EXPECT_EQ(handle.readPosition.get(), kFileSize + k4GiB);
    EXPECT_TRUE(atEnd());
}

TEST_F(InputCallbacks, AFailedReadAbortsAndMovesNothing) {
    ASSERT_EQ(seek(k4GiB + 100), FLAC__STREAM_DECODER_SEEK_STATUS_OK);
    // Fails just the next Read.
    system.dos().failCall(sim::DosOp::Read, 1);
    size_t bytes = 4096;
    EXPECT_EQ(read(bytes), FLAC__STREAM_DECODER_READ_STATUS_ABORT);
    // An abort leaves the count as the caller set it, whereas the end of the stream sets it to 0.
    EXPECT_EQ(bytes, 4096u);
    EXPECT_EQ(handle.readPosition.get(), k4GiB + 100);
}

TEST_F(InputCallbacks, AFailedSeekLeavesThePosition) {
    ASSERT_EQ(seek(k4GiB + 100), FLAC__STREAM_DECODER_SEEK_STATUS_OK);
    system.dos().failCall(sim::DosOp::Seek64, 1);
    // The target differs from the current position, so a readPosition stored despite the failure
    // would show.
    EXPECT_EQ(seek(7), FLAC__STREAM_DECODER_SEEK_STATUS_ERROR);
    EXPECT_EQ(handle.readPosition.get(), k4GiB + 100);
    // The failure was for one call, so this seek goes through without clearing it.
    ASSERT_EQ(seek(0), FLAC__STREAM_DECODER_SEEK_STATUS_OK);
    size_t bytes = 4;
    ASSERT_EQ(read(bytes), FLAC__STREAM_DECODER_READ_STATUS_CONTINUE);
    EXPECT_EQ(std::memcmp(buffer, "fLaC", 4), 0) << "the file moved with readPosition";
}

}  // namespace
