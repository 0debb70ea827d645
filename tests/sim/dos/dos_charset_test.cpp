// The system's names and comments are ISO-8859-1, the host's UTF-8: dos
// translates names given to Open and SetComment, and the name and comment
// ExamineFH64 answers.
#include <sys/xattr.h>

#include <string>

#include "tests/sim/booted_system.h"
#include "tests/sim/dos/dos_calls.h"

namespace sim_test {
namespace {

class DosCharsetTest : public BootedSystem {
protected:
    abi::FileInfoBlock examined(const std::string& localPath) {
        abi::FileInfoBlock fib{};
        const uint32_t handle = dos.open(localPath);
        EXPECT_NE(handle, 0u) << localPath;
        if (handle == 0) return fib;
        EXPECT_EQ(dos.examine(handle, fib), -1);
        dos.close(handle);
        return fib;
    }

    ScratchDirectory scratch;
    DosCalls dos{library(abi::dos::Name)};
    const std::string hostPath = scratch.write("Gr\xC3\xBC\xC3\x9F" "e.flac", "fLaC");
    const std::string localPath = scratch.file("Gr\xFC\xDF" "e.flac");
};

TEST_F(DosCharsetTest, ALocalNameOpensTheHostsUtf8File) {
    const abi::FileInfoBlock fib = examined(localPath);
    EXPECT_STREQ(fib.fib_FileName, "Gr\xFC\xDF" "e.flac");
    EXPECT_EQ(dos.open(hostPath), 0u) << "the UTF-8 bytes read as ISO-8859-1 name another file";
}

TEST_F(DosCharsetTest, CommentsAreUtf8OnTheHostAndLocalOnTheSystem) {
    ASSERT_EQ(dos.setComment(localPath, "\xE0 la carte"), -1);
    char stored[64] = {};
    const ssize_t size = ::getxattr(hostPath.c_str(), "user.comment", stored, sizeof stored - 1);
    if (size >= 0) {
        EXPECT_EQ(std::string(stored, static_cast<size_t>(size)), "\xC3\xA0 la carte");
    }
    EXPECT_STREQ(examined(localPath).fib_Comment, "\xE0 la carte");
    EXPECT_EQ(system.dos().comment(hostPath), "\xE0 la carte");

    // A character the system's set cannot hold reads as '?'.
    const std::string beyond = "\xE6\x97\xA5 day";
    if (::setxattr(hostPath.c_str(), "user.comment", beyond.data(), beyond.size(), 0) == 0) {
        EXPECT_STREQ(examined(localPath).fib_Comment, "? day");
    }
}

}  // namespace
}  // namespace sim_test
