// Comment capture as the host sees it: a fixture with chosen Vorbis comment
// bytes is opened through the jump table and the handle's text fields read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/stream_handle.h"
#include "tests/metadata/tag_session.h"

namespace {

using metadata_test::TagSession;

// Fixtures are written with chosen comments, stream formats or file names, opened through a
// TagSession, and the resulting handle is compared field by field. Four concerns are covered: the
// mapping and conversion of comments, the stored stream format, opening with failing allocations,
// and the title taken from the file name. Every test, and every round of the allocation loop,
// builds a new session, so a replaced keymap or an armed failure does not reach the next one.
// Handles are read while open and closed before their session ends.
struct CaptureCase {
    const char* name;
    std::vector<std::string> comments;
    std::string title;  // the file is "tags.flac": "tags" is the name fallback
    std::string artist;
    std::string album;
    std::string date;
};

// GoogleTest finds this by argument lookup and prints the case name on failure instead of the
// struct's raw bytes.
void PrintTo(const CaptureCase& c, std::ostream* os) { *os << c.name; }

std::string repeated(char c, size_t n) { return std::string(n, c); }

// Comments are applied in file order, so the last entry for a field wins. A malformed UTF-8
// sequence gives one '?' however many bytes it has: C0 80, FE and E0 80 80 each become one, hence
// "a?b?c?d". Some literals are split because a hex escape would swallow a following b, c or d, and
// an octal one a following 0. The entry with an inner NUL passes its length, as a plain C string
// would end at the NUL.
const CaptureCase kCaptureCases[] = {
    {"title and artist", {"TITLE=Song", "ARTIST=Band"}, "Song", "Band", "", ""},
    {"all four", {"DATE=2008", "ALBUM=Hits", "ARTIST=Band", "TITLE=Song"}, "Song", "Band", "Hits", "2008"},
    {"lower case fills nothing", {"title=Song", "Artist=Band", "album=Hits", "Date=1"}, "tags", "", "", ""},
    {"later sort name replaces", {"TITLE=First", "TITLESORT=Second"}, "Second", "", "", ""},
    {"later title replaces sort name", {"TITLESORT=Second", "TITLE=First"}, "First", "", "", ""},
    {"album artist fills album", {"ALBUM=Hits", "ALBUMARTIST=Various"}, "tags", "", "Various", ""},
    {"album artist with a space", {"ALBUM ARTIST=Various"}, "tags", "", "Various", ""},
    {"datetime fills date", {"DATETIME=2008-12-20"}, "tags", "", "", "2008-12-20"},
    {"value after the first equals", {"ARTIST=A=B", "DATE="}, "tags", "A=B", "", ""},
    {"empty title falls back to the name", {"TITLE="}, "tags", "", "", ""},
    {"value cut to 127 bytes", {"TITLE=" + repeated('x', 200)}, repeated('x', 127), "", "", ""},
    {"value of exactly 127 bytes", {"ALBUM=" + repeated('y', 127)}, "tags", "", repeated('y', 127), ""},
    {"cafe through the keymap", {"TITLE=Caf\xC3\xA9"}, "Caf\xE9", "", "", ""},
    {"overlong and invalid bytes", {"TITLE=a\xC0\x80" "b\xFE" "c\xE0\x80\x80" "d"}, "a?b?c?d", "", "", ""},
    {"code point without local character", {"ARTIST=\xF0\x9F\x98\x80!"}, "tags", "?!", "", ""},
    {"sequence cut by the terminator", {"ALBUM=Ab\xE2\x82"}, "tags", "", "Ab?", ""},
    {"text ends at an inner NUL", {std::string("DATE=20\0" "08", 9)}, "tags", "", "", "20"},
    {"name without equals keeps the field", {"ARTIST=Band", "ARTIST", "ARTISTS"}, "tags", "Band", "", ""},
    {"title without equals", {"TITLE"}, "tags", "", "", ""},
    {"zero-length entry changes nothing", {"ALBUM=Hits", "", "DATE=1999"}, "tags", "", "Hits", "1999"},
    {"unknown names dropped", {"COMMENT=TITLE=x", "GENRE=Rock", "XTITLE=y"}, "tags", "", "", ""},
};

// The cases run as suite Entries/CommentCapture, so the plain tests below can share the name
// CommentCapture without mixing fixtures in one suite.
class CommentCapture : public testing::TestWithParam<CaptureCase> {};

TEST_P(CommentCapture, FillsTheHandlesTextFields) {
    const CaptureCase& c = GetParam();
    TagSession session;
    const std::string path = session.writeFixture("tags.flac", c.comments);
    const StreamHandle* handle = session.open(path);
    ASSERT_NE(handle, nullptr);
    // All four fields are compared in every case, so a value that lands in the wrong field fails
    // even when the intended one is right.
    EXPECT_EQ(std::string(handle->title), c.title);
    EXPECT_EQ(std::string(handle->artist), c.artist);
    EXPECT_EQ(std::string(handle->album), c.album);
    EXPECT_EQ(std::string(handle->date), c.date);
    session.close(handle);
}

// caseName turns each space into '_', as GoogleTest allows only letters, digits and underscores.
// Two case names must therefore still differ after that replacement.
INSTANTIATE_TEST_SUITE_P(Entries, CommentCapture, testing::ValuesIn(kCaptureCases), metadata_test::caseName<CaptureCase>);

TEST(CommentCapture, ReplacedKeymapTableIsUsedForValuesAndNames) {
    TagSession session;
    // The table gives é a different byte than the default, maps U+0100 to 'A', keeps ASCII and
    // answers '#' for everything else, so each result shows which path produced it.
    session.system().keymap().setTable([](uint32_t codePoint) -> uint8_t {
        if (codePoint == 0xE9) return 0x82;
        if (codePoint == 0x100) return 'A';
        return codePoint < 0x80 ? static_cast<uint8_t>(codePoint) : '#';
    });
    // C4 80 is U+0100, so the second entry reads "ARTIST" only once converted; matching the raw
    // bytes would drop it.
    const std::string path = session.writeFixture(
        "tags.flac", {"TITLE=Caf\xC3\xA9", "\xC4\x80RTIST=Band", "DATE=\xF0\x9F\x98\x80"});
    // Cleared just before the open, so that the recorded list begins with the first comment's
    // characters.
    session.system().keymap().clearLookups();
    const StreamHandle* handle = session.open(path);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(std::string(handle->title), "Caf\x82");
    EXPECT_EQ(std::string(handle->artist), "Band");  // names are matched after conversion
    EXPECT_EQ(std::string(handle->date), "#");

    const std::vector<uint32_t> lookups = session.system().keymap().lookups();
    // The whole entry passes through the keymap, name and '=' included, and the two bytes C3 A9
    // arrive as the single code point 0xE9.
    const std::vector<uint32_t> cafe = {'T', 'I', 'T', 'L', 'E', '=', 'C', 'a', 'f', 0xE9};
    ASSERT_GE(lookups.size(), cafe.size());
    EXPECT_EQ(std::vector<uint32_t>(lookups.begin(), lookups.begin() + cafe.size()), cafe);
    // F0 9F 98 80 decodes to 0x1F600. Finding it whole shows that code points above 16 bits are
    // not shortened before the lookup.
    EXPECT_NE(std::find(lookups.begin(), lookups.end(), 0x1F600u), lookups.end());
    session.close(handle);
}

struct StreamInfoCase {
    const char* name;
    uint32_t sampleRate;
    uint32_t channels;
    uint32_t bitsPerSample;
    uint64_t frames;
    // When false, the fixture's header leaves the total out and the handle must hold 0, not the
    // real frame count such as 3000.
    bool stateTotal;
};

void PrintTo(const StreamInfoCase& c, std::ostream* os) { *os << c.name; }

const StreamInfoCase kStreamInfoCases[] = {
    {"stereo 44100 16", 44100, 2, 16, 10000, true},
    {"mono 8000 8", 8000, 1, 8, 4000, true},
    {"stereo 96000 24", 96000, 2, 24, 5000, true},
    {"no total", 22050, 2, 16, 3000, false},
};

class StreamInfoCapture : public testing::TestWithParam<StreamInfoCase> {};

TEST_P(StreamInfoCapture, StoresFormatBigEndian) {
    const StreamInfoCase& c = GetParam();
    TagSession session;
    // smallSpec supplies the block size and an empty comment list; the case overwrites the rest of
    // the format.
    fixtures::FlacSpec spec = metadata_test::smallSpec({});
    spec.sampleRate = c.sampleRate;
    spec.channels = c.channels;
    spec.bitsPerSample = c.bitsPerSample;
    spec.frames = c.frames;
    spec.stateTotalSamples = c.stateTotal;
    const StreamHandle* handle = session.open(session.writeFixture("info.flac", spec));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->streamInfoSeen.get(), 1);
    EXPECT_EQ(handle->totalSamples.get(), c.stateTotal ? c.frames : 0);
    EXPECT_EQ(handle->sampleRate.get(), c.sampleRate);
    EXPECT_EQ(handle->channels.get(), c.channels);
    EXPECT_EQ(handle->bitsPerSample.get(), c.bitsPerSample);
    session.close(handle);
}

INSTANTIATE_TEST_SUITE_P(Formats, StreamInfoCapture, testing::ValuesIn(kStreamInfoCases),
                         metadata_test::caseName<StreamInfoCase>);

// Failing each allocation in turn: whenever the open succeeds, every tag is
// either captured whole or missing, and for each entry there is a failure
// (its work buffer) that costs exactly that entry and no other.
TEST(CommentCapture, FailedWorkBufferCostsOnlyItsEntry) {
    const std::vector<std::string> comments = {"TITLE=Song", "ARTIST=Band", "ALBUM=Hits"};
    // One flag per entry, set when some round loses that entry alone.
    bool lostOnly[3] = {false, false, false};
    // There is no upper bound here: the loop ends at the first round whose open makes fewer than
    // nth allocations.
    for (uint64_t nth = 1;; ++nth) {
        TagSession session;
        const std::string path = session.writeFixture("tags.flac", comments);
        // Armed after the fixture is written, so that the failure is aimed at the open.
        session.system().memory().failAllocation(nth);
        const uint64_t before = session.system().memory().allocationCount();
        const StreamHandle* handle = session.open(path);
        // Worked out before close can add allocations. If an open makes 12, round 13 finds 12 <
        // 13: nothing failed, and this round is the last.
        const bool untouched = session.system().memory().allocationCount() - before < nth;
        // Some failures may make the open itself fail, which is accepted; only the leak check
        // below applies then.
        if (handle != nullptr) {
            const bool title = std::string(handle->title) == "Song";
            const bool artist = std::string(handle->artist) == "Band";
            const bool album = std::string(handle->album) == "Hits";
            // A lost title shows as the file name fallback, while a lost artist or album stays
            // empty. Anything else would be a partly stored value.
            EXPECT_TRUE(title || std::string(handle->title) == "tags") << nth;
            EXPECT_TRUE(artist || handle->artist[0] == '\0') << nth;
            EXPECT_TRUE(album || handle->album[0] == '\0') << nth;
            if (!title && artist && album) lostOnly[0] = true;
            if (title && !artist && album) lostOnly[1] = true;
            if (title && artist && !album) lostOnly[2] = true;
            session.close(handle);
        }
        // Checked for failed opens too: whether the handle was closed or never returned, the task
        // must hold no allocation.
        EXPECT_EQ(session.system().memory().currentTask().liveAllocations, 0u) << nth;
        if (untouched) break;
    }
    EXPECT_TRUE(lostOnly[0] && lostOnly[1] && lostOnly[2]);
}

}  // namespace

namespace {

struct FallbackCase {
    const char* name;
    std::string fileName;
    std::string title;
};

void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.name; }

// The ending is cut only when something remains before it, so ".flac" stays and "a.flac" becomes
// "a". The last name has 200 characters; cutting it to 127 comes first and removes the ending, so
// 127 n's are left with nothing more to cut.
const FallbackCase kFallbackCases[] = {
    {"ending cut", "Song.flac", "Song"},
    {"ending cut regardless of case", "Song.FLAC", "Song"},
    {"inner ending kept", "Song.flac.bak", "Song.flac.bak"},
    {"only the ending kept", ".flac", ".flac"},
    {"six characters cut", "a.flac", "a"},
    {"long name cut to 127 then kept", std::string(195, 'n') + ".flac", std::string(127, 'n')},
};

class TitleFallback : public testing::TestWithParam<FallbackCase> {};

TEST_P(TitleFallback, UsesTheFileName) {
    metadata_test::TagSession session;
    // The fixture has an artist but no title comment, which leaves the file name as the only
    // source for the title.
    const StreamHandle* handle = session.open(session.writeFixture(GetParam().fileName, {"ARTIST=Band"}));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(std::string(handle->title), GetParam().title);
    session.close(handle);
}

INSTANTIATE_TEST_SUITE_P(Names, TitleFallback, testing::ValuesIn(kFallbackCases),
                         metadata_test::caseName<FallbackCase>);

}  // namespace
