// The notification sequence a hook receives at the end of opening, and the
// display line built from artist and album.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "protocol/host_conventions.h"
#include "protocol/stream_handle.h"
#include "tests/metadata/tag_session.h"

namespace host {
// Fixtures are opened with the host's recording hook, and the recorded messages are compared in
// order with an expected list. Notified opens the file and builds that list from the handle's
// address plus fixed offsets, reading text lengths from the handle itself, so the handle must
// still be open when the list is made. The display line is also checked directly on the handle.
// This overload sits in namespace host because GoogleTest finds PrintTo through the namespace of
// the printed type.
void PrintTo(const ReceivedMessage& m, std::ostream* os) {
    *os << std::hex << "{" << m.command << ", " << m.identifier << ", " << m.value << ", " << m.length << "}";
}
}  // namespace host

namespace {

using metadata_test::TagSession;

// The identifiers and handle offsets as the host knows them, written out
// rather than taken from the plug-in's own headers.
constexpr uint32_t kNotifyHundred = 0x80080103;
constexpr uint32_t kNotifyInfoBlock = 0x80080107;
constexpr uint32_t kNotifyText = 0x80080109;
constexpr uint32_t kNotifyFormat = 0x8008010C;
constexpr uint32_t kNotifyTitle = 0x80080111;
constexpr uint32_t kNotifyAlbum = 0x80080118;
constexpr uint32_t kNotifyArtist = 0x80080119;
constexpr uint32_t kInfoBlockAt = 24;
// Title, artist and album follow one another 128 bytes apart (156, 284, 412), room for 127
// characters and the NUL.
constexpr uint32_t kTitleAt = 156;
constexpr uint32_t kArtistAt = 284;
constexpr uint32_t kAlbumAt = 412;
constexpr uint32_t kDisplayLineAt = 668;

// Leaves out the message's object, which expectSentTo checks separately.
struct Expected {
    uint32_t command;
    uint32_t identifier;
    uint32_t value;
    uint32_t length;
};

// Lets EXPECT_EQ compare a recorded message directly with an expected one, so a mismatch prints
// both through their PrintTo.
bool operator==(const host::ReceivedMessage& m, const Expected& e) {
    return m.command == e.command && m.identifier == e.identifier && m.value == e.value && m.length == e.length;
}

void PrintTo(const Expected& e, std::ostream* os) {
    *os << std::hex << "{" << e.command << ", " << e.identifier << ", " << e.value << ", " << e.length << "}";
}

// Counts the terminating NUL, so "FLAC" gives 5.
uint32_t textLength(const char* text) { return static_cast<uint32_t>(std::strlen(text) + 1); }

// Opens the fixture with the host's recording hook.
struct Notified {
    // Must stay the first member: the initialiser of messages below already calls into it.
    TagSession session;
    // A reference to the host's own list, not a copy, so it shows the messages that arrive during
    // the open in the constructor body.
    const std::vector<host::ReceivedMessage>& messages = session.host().messages();
    const StreamHandle* handle = nullptr;

    explicit Notified(const std::vector<std::string>& comments, const std::string& name = "tags.flac") {
        handle = session.open(session.writeFixture(name, comments), true);
    }
    // The body runs before the members are destroyed, so the handle is closed while its session
    // still exists.
    ~Notified() {
        if (handle != nullptr) session.close(handle);
    }

    // Messages 1 to 7, which every opening with a hook sends.
    std::vector<Expected> always() const {
        // The address of the format text is not known in advance, so it is taken from the first
        // message, and the third and fourth must repeat it. at() throws on an empty list, which is
        // why callers assert that messages arrived first.
        const uint32_t flac = messages.at(0).identifier;
        return {
            {0, flac, 0, 5},
            {2, kNotifyInfoBlock, at(kInfoBlockAt), 0},
            {2, kNotifyText, flac, 5},
            {2, kNotifyFormat, flac, 5},
            {1, 0, 0, 0},
            {2, kNotifyHundred, 100, 0},
            text(kNotifyTitle, kTitleAt),
        };
    }
    // The address of the handle's byte `offset`.
    uint32_t at(uint32_t offset) const { return abi::addressOf(handle) + offset; }
    // A text message for the field at `offset`, its length read there.
    Expected text(uint32_t identifier, uint32_t offset) const {
        // The length is measured in the handle at the time of the call, so this checks that
        // message and field agree, not what the text says. The tests check the wording separately.
        return {2, identifier, at(offset), textLength(abi::pointerAt<const char>(at(offset)))};
    }
    void expectSentTo(const StreamHandle* object) const {
        for (const auto& m : messages) EXPECT_EQ(m.object, abi::addressOf(object));
    }
};

void expectSequence(const std::vector<host::ReceivedMessage>& got, const std::vector<Expected>& want) {
    // ASSERT leaves only this function, which keeps the loop from indexing past a shorter list;
    // the calling test carries on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "message " << i + 1;
}

TEST(Notifications, NeitherArtistNorAlbumSendsOneToSeven) {
    Notified n({"TITLE=Song"});
    ASSERT_NE(n.handle, nullptr);
    ASSERT_FALSE(n.messages.empty());
    EXPECT_STREQ(abi::pointerAt<const char>(n.messages[0].identifier), "FLAC");
    expectSequence(n.messages, n.always());
    n.expectSentTo(n.handle);
    EXPECT_STREQ(n.handle->title, "Song");
    // Compares the whole field with zeros, so that leftover bytes behind an empty string would
    // fail as well.
    const std::vector<char> zero(kDisplayLineSize, 0);
    EXPECT_EQ(std::memcmp(n.handle->displayLine, zero.data(), kDisplayLineSize), 0);
}

// With one of artist and album, that one is sent and becomes the display line.
struct SingleCase {
    const char* name;
    const char* comment;
    uint32_t identifier;
    const char* displayLine;
};

void PrintTo(const SingleCase& c, std::ostream* os) { *os << c.name; }

class SingleTextNotifications : public testing::TestWithParam<SingleCase> {};

TEST_P(SingleTextNotifications, SendItAndItAsDisplayLine) {
    const SingleCase& c = GetParam();
    Notified n({c.comment});
    ASSERT_NE(n.handle, nullptr);
    ASSERT_FALSE(n.messages.empty());
    std::vector<Expected> want = n.always();
    // The case names only the identifier, and the matching field follows from it: kNotifyAlbum
    // reads at 412, otherwise the artist at 284.
    want.push_back(n.text(c.identifier, c.identifier == kNotifyAlbum ? kAlbumAt : kArtistAt));
    // The second message with kNotifyText in this sequence: the first carried the format text,
    // this one the display line.
    want.push_back(n.text(kNotifyText, kDisplayLineAt));
    expectSequence(n.messages, want);
    EXPECT_STREQ(n.handle->displayLine, c.displayLine);
}

INSTANTIATE_TEST_SUITE_P(Texts, SingleTextNotifications,
                         testing::Values(SingleCase{"only album", "ALBUM=Hits", kNotifyAlbum, "Hits"},
                                         SingleCase{"only artist", "ARTIST=Band", kNotifyArtist, "Band"}),
                         metadata_test::caseName<SingleCase>);

TEST(Notifications, LongestArtistAndAlbumGiveA257CharacterLine) {
    const std::string artist(127, 'a');
    const std::string album(127, 'b');
    // Each value is 131 bytes long and loses "tail" when cut to 127. The title comes last in the
    // file yet is still sent first, so the sequence does not follow comment order.
    Notified n({"ARTIST=" + artist + "tail", "ALBUM=" + album + "tail", "TITLE=Song"});
    ASSERT_NE(n.handle, nullptr);
    ASSERT_FALSE(n.messages.empty());
    std::vector<Expected> want = n.always();
    want.push_back(n.text(kNotifyArtist, kArtistAt));
    want.push_back(n.text(kNotifyAlbum, kAlbumAt));
    // 127 + 3 for " / " + 127 makes 257 characters, and the NUL makes 258. The length is written
    // out here so that a line cut short in the handle cannot pass by agreeing with itself.
    want.push_back({2, kNotifyText, n.at(kDisplayLineAt), 258});
    expectSequence(n.messages, want);
    EXPECT_EQ(std::string(n.handle->displayLine), artist + " / " + album);
}

TEST(Notifications, TitleMessageCarriesTheFileNameWithoutTitleComment) {
    Notified n({"ARTIST=Band"}, "Some Song.flac");
    ASSERT_NE(n.handle, nullptr);
    ASSERT_GE(n.messages.size(), 7u);
    // Index 6 is the seventh message, the title. Its value is the address of the text, and "Some
    // Song" has 9 characters plus the NUL, hence length 10.
    EXPECT_STREQ(abi::pointerAt<const char>(n.messages[6].value), "Some Song");
    EXPECT_EQ(n.messages[6].length, 10u);
}

TEST(Notifications, NothingIsSentWithoutAHook) {
    TagSession session;
    const std::string path = session.writeFixture("tags.flac", {"ARTIST=Band", "ALBUM=Hits"});
    // The tag list is built by hand because session.open has no way to pass the hook's address
    // under a different tag.
    host::TagList tags;
    tags.add(host::TagHostValue, session.host().hook());  // the hook's address, but not as the hook tag
    const auto* handle =
        abi::pointerAt<const StreamHandle>(session.client().openStream(path.c_str(), tags.items()));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->displayLine[0], '\0');
    session.close(handle);

    // Room for the longest title, 127 characters and the NUL.
    char title[128];
    host::TagList queries;
    queries.add(host::QueryTitle, title);
    EXPECT_EQ(session.client().examineFile(path.c_str(), queries.items()), 1u);
    // Checked after both calls, so it covers the open and close as well as the examination of the
    // file.
    EXPECT_TRUE(session.host().messages().empty());
}

}  // namespace
