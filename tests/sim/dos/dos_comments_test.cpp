// File comments: the user.comment extended attribute, the side file where a
// file system has none, SetComment and ExamineFH64's fib_Comment.
#include <sys/xattr.h>

#include <filesystem>
#include <string>

#include "sim/dos/file_comments.h"
#include "tests/sim/booted_system.h"
#include "tests/sim/dos/dos_calls.h"

namespace sim_test {
namespace {

// Sets a file's comment by one route and reads it back by the others: the simulator's own dos()
// interface, the library's SetComment and ExamineFH64, and the raw attribute or side file on the
// host. Every test starts from a newly written song.flac that has no comment yet, and the routes
// must agree on what it holds.
class DosCommentsTest : public BootedSystem {
protected:
    std::string examinedComment(const std::string& file) {
        const uint32_t handle = dos.open(file);
        abi::FileInfoBlock fib{};
        EXPECT_EQ(dos.examine(handle, fib), -1);
        dos.close(handle);
        return fib.fib_Comment;
    }
    std::string attribute(const std::string& file) {
        char value[256];
        const ssize_t size = ::getxattr(file.c_str(), "user.comment", value, sizeof value);
        return size < 0 ? "<none>" : std::string(value, static_cast<size_t>(size));
    }

    ScratchDirectory scratch;
    DosCalls dos{library(abi::dos::Name)};
    // Members initialise in order, so scratch has to stay above path.
    std::string path = scratch.write("song.flac", "fLaC");
};

TEST_F(DosCommentsTest, CommentIsTheUserCommentAttribute) {
    ASSERT_TRUE(system.dos().setComment(path, "ripped 2008"));
    EXPECT_EQ(attribute(path), "ripped 2008");
    EXPECT_FALSE(std::filesystem::exists(path + ".comment"));
    EXPECT_EQ(system.dos().comment(path), "ripped 2008");
    EXPECT_EQ(examinedComment(path), "ripped 2008");

    // An empty comment removes the attribute instead of storing an empty value.
    ASSERT_TRUE(system.dos().setComment(path, ""));
    EXPECT_EQ(attribute(path), "<none>");
    EXPECT_EQ(examinedComment(path), "");
}

TEST_F(DosCommentsTest, SetCommentStoresUpTo79Characters) {
    EXPECT_EQ(dos.setComment(path, "from the image"), -1);
    EXPECT_EQ(system.dos().comment(path), "from the image");
    const std::string longest(79, 'c');
    EXPECT_EQ(dos.setComment(path, longest.c_str()), -1);
    // 80 characters are refused whole, not cut, so the 79 stored before remain.
    EXPECT_EQ(dos.setComment(path, (longest + "c").c_str()), 0) << "too long for dos";
    EXPECT_EQ(system.dos().comment(path), longest);
    EXPECT_EQ(dos.setComment(scratch.file("missing"), "x"), 0);
}

TEST_F(DosCommentsTest, ExamineCutsALongerCommentTo79Characters) {
    // The simulator's own setter accepts the 100 characters SetComment would refuse, which is how
    // an overlong comment gets there.
    ASSERT_TRUE(system.dos().setComment(path, std::string(100, 'L')));
    EXPECT_EQ(examinedComment(path), std::string(79, 'L'));
}

TEST_F(DosCommentsTest, ASideFileIsReadWhenTheFileHasNoAttribute) {
    scratch.write("song.flac.comment", "kept beside it");
    EXPECT_EQ(system.dos().comment(path), "kept beside it");
    EXPECT_EQ(examinedComment(path), "kept beside it");
}

// Where the file system has no extended attributes the comment goes to
// <path>.comment.
TEST_F(DosCommentsTest, SideFileStorageWritesReadsAndRemovesTheSideFile) {
    // Choosing the storage explicitly exercises side files even where attributes work.
    const sim::FileComments sideFiles(sim::FileComments::Storage::SideFiles);
    ASSERT_TRUE(sideFiles.set(path, "beside"));
    EXPECT_EQ(attribute(path), "<none>");
    EXPECT_EQ(sideFiles.get(path), "beside");
    EXPECT_EQ(system.dos().comment(path), "beside");
    ASSERT_TRUE(sideFiles.set(path, ""));
    EXPECT_FALSE(std::filesystem::exists(path + ".comment"));
    EXPECT_FALSE(sideFiles.set(scratch.file("missing"), "x"));
}

}  // namespace
}  // namespace sim_test
