// ExamineFile on the input as a file, with every query, each answered into
// a buffer filled with a pattern: a refused file leaves every buffer as it
// was; an examined one answers every text terminated within its size and
// leaves the bytes behind the terminator alone. A control byte chooses
// whether the query list carries a hook and whether the file has a comment.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/control_trailer.h"
#include "fuzz/fuzz_host.h"
#include "protocol/host_conventions.h"

namespace {

// Nonzero, so a zero byte found in a buffer can only have been written by the call.
constexpr uint8_t kPattern = 0x5A;
constexpr size_t kSlack = 16;  // bytes past each answer's size, never written

// Every buffer has room for the largest answer plus the slack, so a smaller answer has a longer
// guarded tail: 140 of the 144 bytes for a four-byte one.
struct Answer {
    uint32_t tag;
    size_t size;
    std::array<uint8_t, 128 + kSlack> bytes;
};

// The range is half-open, and an empty one counts as untouched.
bool untouched(const uint8_t* from, const uint8_t* to) {
    return std::all_of(from, to, [](uint8_t b) { return b == kPattern; });
}

// The search stops at the answer's size, but the pattern check runs on to the end of the array.
// With a 79-character comment the terminator is at index 79, and bytes 80 to 143 must still hold
// the pattern.
void requireText(const Answer& answer, const char* what) {
    const auto* text = reinterpret_cast<const char*>(answer.bytes.data());
    const void* end = std::memchr(text, 0, answer.size);
    fuzz::require(end != nullptr, what);
    fuzz::require(untouched(static_cast<const uint8_t*>(end) + 1, answer.bytes.data() + answer.bytes.size()),
                  "nothing is written behind a text's terminator");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input's last byte is the control byte. An empty input leaves it zero, which means no
    // hook and no comment.
    const auto input = fuzz::splitControl<1>(data, size);
    const bool withHook = (input.control[0] & 1) != 0;
    const bool withComment = (input.control[0] & 2) != 0;
    const fuzz::ScratchFile scratch("examine.flac", input.file, input.fileSize);
    const std::string& path = scratch.path();

    fuzz::Host host;
    // With its terminator, this comment exactly fills the 80-byte answer.
    if (withComment) host.system().dos().setComment(path, std::string(79, 'c'));
    else host.system().dos().setComment(path, "");

    std::array<Answer, 8> answers{{
        {host::QueryFileSize, 4, {}}, {host::QueryLength, 4, {}}, {host::QueryFormat, 5, {}},
        {host::QueryArtist, 128, {}}, {host::QueryTitle, 128, {}}, {host::QueryAlbum, 128, {}},
        {host::QueryDate, 128, {}},   {host::QueryComment, 80, {}},
    }};
    fuzz::CheckingHook hook;
    host::TagList tags;
    if (withHook) tags.add(host::TagHook, hook.hook());
    // The loop goes by reference because the tags must point into the same buffers that are
    // checked after the call.
    for (auto& answer : answers) {
        answer.bytes.fill(kPattern);
        tags.add(answer.tag, answer.bytes.data());
    }

    const uint32_t result = host.client().examineFile(path.c_str(), tags.items());
    fuzz::require(result == 0 || result == 1, "ExamineFile answers 1 or 0");
    // Checked before the results part ways, so it covers refused and examined files alike.
    host.requireNothingLeft();
    if (result == 0) {
        hook.requireSilence();
        for (const auto& answer : answers) {
            fuzz::require(untouched(answer.bytes.begin(), answer.bytes.end()), "a refused file answers nothing");
        }
        return 0;
    }
    if (!withHook) hook.requireSilence();
    for (const auto& answer : answers) {
        const auto* bytes = answer.bytes.data();
        switch (answer.tag) {
            case host::QueryFileSize:
                fuzz::require(abi::loadBig32(bytes) == input.fileSize, "the file size");
                // The size is a word answer too, so it shares the check of the bytes behind it.
                [[fallthrough]];
            // Only the extent of the length is checked, not its value.
            case host::QueryLength:
                fuzz::require(untouched(bytes + 4, bytes + answer.bytes.size()), "a word answer is four bytes");
                break;
            case host::QueryFormat:
                // Five bytes take in the terminator.
                fuzz::require(std::memcmp(bytes, "FLAC", 5) == 0, "the format name");
                fuzz::require(untouched(bytes + 5, bytes + answer.bytes.size()), "the format name is five bytes");
                break;
            case host::QueryComment:
                requireText(answer, "the comment is terminated within 80 bytes");
                // requireText has to come first, since strlen needs a terminator to stop at.
                fuzz::require(std::strlen(reinterpret_cast<const char*>(bytes)) == (withComment ? 79u : 0u),
                              "the file's comment");
                break;
            // Artist, title, album and date end up here.
            default: requireText(answer, "a text answer is terminated within 128 bytes");
        }
    }
    return 0;
}
