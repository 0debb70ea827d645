// ExamineFile from the host side: every query answered in list order from a
// handle that is gone again when the call returns.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "abi/byteorder.h"
#include "protocol/host_conventions.h"
#include "tests/fixtures/file_bytes.h"
#include "tests/metadata/tag_session.h"
#include "tests/support/failure_sweep.h"

namespace {

using metadata_test::TagSession;

// The value is neither zero nor an ASCII character, so a written terminator, the zero bytes of a
// number and a letter of text all show against it.
constexpr uint8_t kFill = 0xA5;

// A host buffer prefilled with a pattern, so untouched bytes show.
struct Buffer {
    // Longer than the 128 bytes a text may take: a 127-character text ends with its terminator at
    // index 127, and bytes 128 to 159 remain to show an overrun.
    std::array<char, 160> bytes;
    Buffer() { bytes.fill(static_cast<char>(kFill)); }
    char* data() { return bytes.data(); }
    bool untouched() const {
        // Where char is signed, the stored byte reads as -91 and would never equal 165; the cast
        // makes the comparison hold on either kind of platform.
        for (char c : bytes) if (static_cast<uint8_t>(c) != kFill) return false;
        return true;
    }
    // `text`, its terminator, and the pattern behind it.
    void expectText(const std::string& text) const {
        EXPECT_EQ(std::string(bytes.data()), text);
        // Starts one past the terminator: for "FLAC" the text is bytes 0 to 3, the terminator byte
        // 4, and bytes 5 to 159 must still hold the pattern. The assertion leaves this method at
        // the first wrong byte, so an overrun gives one message instead of a hundred.
        for (size_t i = text.size() + 1; i < bytes.size(); ++i) {
            ASSERT_EQ(static_cast<uint8_t>(bytes[i]), kFill) << "byte " << i << " behind \"" << text << "\"";
        }
    }
    // Numbers are answered as 32-bit big-endian words: bytes 00 00 00 03 read as 3. An unanswered
    // buffer reads as 0xA5A5A5A5, which no test here expects.
    uint32_t word() const { return abi::loadBig32(bytes.data()); }
};

// One buffer per query tag, all eight asked in tag order.
struct AllQueries {
    // The list holds the addresses of these buffers, so the object has to stay in place: a copy's
    // list would still lead to the first object's buffers.
    std::array<Buffer, 8> buffers;
    host::TagList list;
    AllQueries() {
        // Relies on the eight query tags being consecutive from QueryFileSize; the index operator
        // turns a tag back into its buffer by the same distance.
        for (uint32_t i = 0; i < buffers.size(); ++i) list.add(host::QueryFileSize + i, buffers[i].data());
    }
    // A tag past the last query makes at() throw, and so does one below the first, because the
    // unsigned subtraction wraps to a huge index.
    const Buffer& operator[](uint32_t tag) const { return buffers.at(tag - host::QueryFileSize); }
    bool untouched() const {
        for (const Buffer& b : buffers) if (!b.untouched()) return false;
        return true;
    }
};

// Each test makes its own, so the open count and the check for leftovers concern that test's calls
// alone.
struct Examined {
    TagSession session;
    void expectNothingLeft() { EXPECT_TRUE(session.host().nothingLeft()); }
    uint32_t examine(const std::string& path, host::TagList& queries) {
        return session.client().examineFile(path.c_str(), queries.items());
    }
};

TEST(ExamineFile, AnswersEveryQuery) {
    Examined e;
    fixtures::FlacSpec spec = metadata_test::smallSpec(
        {"TITLE=Song", "ARTIST=Band", "ALBUM=Hits", "DATE=2008"});
    // The 100 extra frames are a fraction of a second: the expected length of 3 shows that it is
    // rounded down, as rounding up would give 4.
    spec.frames = 3 * spec.sampleRate + 100;
    const std::string path = e.session.writeFixture("song.flac", spec);
    // The comment belongs to the file in the file system and not to the FLAC tags, which is why
    // the fixture's tag list has none.
    ASSERT_TRUE(e.session.system().dos().setComment(path, "kept by the file system"));
    const auto size = static_cast<uint32_t>(fixtures::readFile(path).size());

    AllQueries q;
    EXPECT_EQ(e.examine(path, q.list), 1u);

    EXPECT_EQ(q[host::QueryFileSize].word(), size);
    // Byte 4 still holding the pattern shows that the answer is four bytes wide and not eight.
    EXPECT_EQ(static_cast<uint8_t>(q[host::QueryFileSize].bytes[4]), kFill);
    EXPECT_EQ(q[host::QueryLength].word(), 3u);
    EXPECT_EQ(static_cast<uint8_t>(q[host::QueryLength].bytes[4]), kFill);
    q[host::QueryFormat].expectText("FLAC");
    q[host::QueryArtist].expectText("Band");
    q[host::QueryTitle].expectText("Song");
    q[host::QueryAlbum].expectText("Hits");
    q[host::QueryDate].expectText("2008");
    q[host::QueryComment].expectText("kept by the file system");
    e.expectNothingLeft();
}

TEST(ExamineFile, AnswersInListOrderAndRepeatedTagsTwice) {
    Examined e;
    const std::string path = e.session.writeFixture("song.flac", {"TITLE=A long title", "ARTIST=Band"});
    Buffer shared, first, second;
    host::TagList queries;
    // Two tags share a buffer so that the order shows in what remains. Album, which the file
    // lacks, writes an empty text into first before title replaces it.
    queries.add(host::QueryTitle, shared.data())
        .add(host::QueryArtist, shared.data())
        .add(host::QueryAlbum, first.data())
        .add(host::QueryTitle, first.data())
        .add(host::QueryTitle, second.data());
    EXPECT_EQ(e.examine(path, queries), 1u);
    // Artist was written over title: "Band", then the rest of the title.
    EXPECT_EQ(std::string(shared.data()), "Band");
    // "Band" and its terminator cover bytes 0 to 4 of "A long title"; byte 5 is the g of "long".
    EXPECT_EQ(std::string(shared.data() + 5), "g title");
    first.expectText("A long title");
    second.expectText("A long title");
    e.expectNothingLeft();
}

// A query without a buffer is passed over; every query after it is still
// answered, by the tag values the host uses.
TEST(ExamineFile, ANullBufferQueryDoesNotSilenceTheRest) {
    Examined e;
    const std::string path = e.session.writeFixture("song.flac", {"TITLE=Song", "ARTIST=Band"});
    Buffer title, artist;
    host::TagList queries;
    // Each null entry comes just before the same tag with a buffer, so neither ending the walk at
    // a null nor marking the tag as done would pass.
    queries.add(0x80090005u, uint32_t{0}).add(0x80090005u, title.data()).add(0x80090004u, uint32_t{0})
        .add(0x80090004u, artist.data());
    EXPECT_EQ(e.examine(path, queries), 1u);
    title.expectText("Song");
    artist.expectText("Band");
    e.expectNothingLeft();
}

TEST(ExamineFile, TextsAreBoundedTo128Bytes) {
    Examined e;
    const std::string title(127, 't');
    const std::string comment(79, 'c');
    // The tag holds 130 characters; 127 and a terminator fill the 128 bytes, so exactly "cut" is
    // lost. The 79-character comment fits and must come back whole.
    const std::string path = e.session.writeFixture("song.flac", {"TITLE=" + title + "cut"});
    ASSERT_TRUE(e.session.system().dos().setComment(path, comment));
    Buffer titleBuffer, commentBuffer;
    host::TagList queries;
    queries.add(host::QueryTitle, titleBuffer.data()).add(host::QueryComment, commentBuffer.data());
    EXPECT_EQ(e.examine(path, queries), 1u);
    titleBuffer.expectText(title);
    commentBuffer.expectText(comment);
}

TEST(ExamineFile, UntaggedFileAnswersTheNameAsTitleAndEmptyTexts) {
    Examined e;
    fixtures::FlacSpec spec = metadata_test::smallSpec({});
    spec.vorbisComment = false;
    spec.stateTotalSamples = false;
    // Three seconds of audio are really there, but with the total unstated the length is answered
    // as 0 and not worked out from the frames.
    spec.frames = 3 * spec.sampleRate;
    const std::string path = e.session.writeFixture("Plain Track.FLAC", spec);
    AllQueries q;
    EXPECT_EQ(e.examine(path, q.list), 1u);
    EXPECT_EQ(q[host::QueryLength].word(), 0u);  // no total samples stated
    // The title falls back to the file name without its extension, here in upper case. The other
    // texts have no fallback, yet are still written: a lone terminator.
    q[host::QueryTitle].expectText("Plain Track");
    q[host::QueryArtist].expectText("");
    q[host::QueryAlbum].expectText("");
    q[host::QueryDate].expectText("");
    q[host::QueryComment].expectText("");
    e.expectNothingLeft();
}

TEST(ExamineFile, OtherTagsArePassedOverAndControlTagsFollowed) {
    Examined e;
    const std::string path = e.session.writeFixture("song.flac", {"TITLE=Song", "DATE=1999"});
    Buffer foreign, skipped, title, date;
    host::TagList more;
    more.add(host::QueryDate, date.data());
    host::TagList queries;
    queries.add(0x80090009, foreign.data())
        .add(host::QueryFileSize - 1, foreign.data())
        .add(abi::TAG_IGNORE, skipped.data())
        .add(abi::TAG_SKIP, 1)
        .add(host::QueryArtist, skipped.data())
        .add(host::QueryTitle, title.data())
        .add(abi::TAG_MORE, more.items());
    EXPECT_EQ(e.examine(path, queries), 1u);
    EXPECT_TRUE(foreign.untouched());
    EXPECT_TRUE(skipped.untouched());
    title.expectText("Song");
    date.expectText("1999");
}

TEST(ExamineFile, HookInTheQueryListIsNotifiedBeforeTheQueries) {
    Examined e;
    const std::string path = e.session.writeFixture("song.flac", {"TITLE=Song", "ARTIST=Band"});
    Buffer title;
    std::vector<host::ReceivedMessage> messages;
    std::string notifiedTitle;
    bool answeredDuringHook = false;
    host::NotificationHook hook([&](const host::ReceivedMessage& m) {
        messages.push_back(m);
        // The text lives in the handle, which is gone once ExamineFile returns.
        if (m.identifier == host::NotifyTitle) notifiedTitle = abi::pointerAt<const char>(m.value);
        // Looked at on every notification, so a title written between any two of them is caught.
        if (!title.untouched()) answeredDuringHook = true;
    });
    host::TagList queries;
    // The hook stands behind the query on purpose: its place in the list must not decide which
    // comes first.
    queries.add(host::QueryTitle, title.data()).add(host::TagHook, hook.hook());
    EXPECT_EQ(e.examine(path, queries), 1u);
    ASSERT_EQ(messages.size(), 9u);  // 1 to 8 and the display line
    EXPECT_FALSE(answeredDuringHook);
    EXPECT_EQ(messages[6].identifier, host::NotifyTitle);
    EXPECT_EQ(notifiedTitle, "Song");
    title.expectText("Song");
    e.expectNothingLeft();
}

TEST(ExamineFile, EmptyListOpensReleasesAndAnswersOne) {
    Examined e;
    const std::string path = e.session.writeFixture("song.flac", {"TITLE=Song"});
    host::TagList queries;
    EXPECT_EQ(e.examine(path, queries), 1u);
    // With nothing to answer the file is still opened, once, so the 1 says that it could be
    // examined.
    EXPECT_EQ(e.session.system().dos().callCount(sim::DosOp::Open), 1u);
    e.expectNothingLeft();
}

struct RefusedCase {
    const char* name;
    // Since empty stands for a missing file, a file of zero length cannot be given as a case.
    std::vector<uint8_t> bytes;  // empty: no file at all
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class ExamineRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(ExamineRefused, AnswersZeroAndTouchesNoBuffer) {
    Examined e;
    const std::string path = e.session.pathOf("refused.flac");
    if (!GetParam().bytes.empty()) fixtures::writeFile(path, GetParam().bytes);
    AllQueries q;
    EXPECT_EQ(e.examine(path, q.list), 0u);
    EXPECT_TRUE(q.untouched());
    e.expectNothingLeft();
}

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The cases fail at different depths: no file to open, no stream marker, and a right marker with
// no metadata behind it, so checking the marker alone would not be enough.
INSTANTIATE_TEST_SUITE_P(Files, ExamineRefused,
                         testing::Values(RefusedCase{"missing", {}},
                                         RefusedCase{"text", bytesOf("just some text\n")},
                                         RefusedCase{"marker only", bytesOf("fLaC")}),
                         metadata_test::caseName<RefusedCase>);

}  // namespace

namespace {

// Every allocation and every dos call failing in turn, with a hook in the
// query list so the notification path runs too: the answer is 0 with no
// buffer touched, or 1 with every query answered; nothing is left behind.
TEST(ExamineFileSweep, AnswersZeroUntouchedOrOneAndLeavesNothing) {
    kt::TempDir directory;
    const std::string path = directory.path("song.flac");
    fixtures::writeFlac(path, metadata_test::smallSpec({"TITLE=Song", "ARTIST=Band", "ALBUM=Hits", "DATE=2008"}));
    {
        // Needed only to attach the comment; it is gone before the sweep starts, and every run
        // finds the comment with the file.
        sim::System system;
        ASSERT_TRUE(system.dos().setComment(path, "a note"));
    }
    const auto size = static_cast<uint32_t>(fixtures::readFile(path).size());

    const kt::SweepResult result = kt::sweep({}, [&](kt::Injection& injection) {
        AllQueries q;
        q.list.add(host::TagHook, injection.host.hook());
        const uint32_t answer = injection.host.client().examineFile(path.c_str(), q.list.items());
        if (answer == 0) {
            // A refusal is acceptable only in a run where a failure was really injected.
            EXPECT_TRUE(injection.hit());
            EXPECT_TRUE(q.untouched());
            return;
        }
        ASSERT_EQ(answer, 1u);
        // Size, format and comment must be exact in every run answering 1, even one with a
        // failure; only the tags below have some leeway.
        EXPECT_EQ(q[host::QueryFileSize].word(), size);
        q[host::QueryFormat].expectText("FLAC");
        q[host::QueryComment].expectText("a note");
        // A failed work buffer or comment block may cost a tag, never garble one.
        const std::string title(q[host::QueryTitle].bytes.data());
        // "song" is the fallback from the name song.flac; its small letter tells it apart from the
        // tag's "Song".
        EXPECT_TRUE(title == "Song" || title == "song") << title;
        for (auto [tag, text] : {std::pair{host::QueryArtist, "Band"}, {host::QueryAlbum, "Hits"},
                                 {host::QueryDate, "2008"}}) {
            const std::string got(q[tag].bytes.data());
            EXPECT_TRUE(got == text || got.empty()) << got;
        }
        // Without this stricter branch, losing the tags in every run would pass the lenient checks
        // above.
        if (!injection.hit()) {
            EXPECT_EQ(title, "Song");
            q[host::QueryArtist].expectText("Band");
            EXPECT_EQ(injection.host.messages().size(), 10u);
        }
    });
    // A sweep that injected nothing would prove nothing, so more than one run of each kind is
    // demanded.
    EXPECT_GT(result.runs.at(kt::FailureKind::Allocation), 1u);
    EXPECT_GT(result.runs.at(kt::FailureKind::DosCall), 1u);
}

}  // namespace
