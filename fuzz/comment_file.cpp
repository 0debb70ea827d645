/*
 * Builds FLAC files in memory by placing a new comment block between two cached pieces of a real
 * stream. The first call of fileWithComments writes a small file to the temporary directory, reads
 * it back, deletes it and keeps the pieces; later calls copy bytes and touch no disk.
 */
#include "fuzz/comment_file.h"

#include <filesystem>
#include <unistd.h>

#include "tests/fixtures/file_bytes.h"
#include "tests/fixtures/flac_writer.h"
#include "tests/fixtures/metadata_blocks.h"

namespace fuzz {

namespace {
// STREAMINFO and the audio of a tiny stream, written once: the bytes up to
// the end of STREAMINFO and everything after the last metadata block.
struct Template {
    std::vector<uint8_t> head;
    std::vector<uint8_t> audio;
};

Template makeTemplate() {
    fixtures::FlacSpec spec;
    spec.sampleRate = 8000;
    spec.frames = 256;
    spec.blockSize = 256;
    spec.vorbisComment = false;
    // The process id in the name keeps fuzzing workers that start together from overwriting each
    // other's template.
    const auto path = std::filesystem::temp_directory_path() /
                      ("kestrel-fuzz-template-" + std::to_string(::getpid()) + ".flac");
    fixtures::writeFlac(path.string(), spec);
    const std::vector<uint8_t> file = fixtures::readFile(path.string());
    std::filesystem::remove(path);

    const auto blocks = fixtures::metadataBlocks(file);
    const auto& info = blocks.front();
    const auto& last = blocks.back();
    Template parts;
    // The 4 is the size of a metadata block header. STREAMINFO follows the four-byte "fLaC" marker
    // and has a 34-byte body, so head is 4 + 4 + 34 = 42 bytes.
    parts.head.assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(info.headerOffset + 4 + info.length));
    // The top bit of the header's first byte is the last-block flag and the low seven bits are the
    // type. Left set, it would make a reader take the comment block for audio.
    parts.head[info.headerOffset] &= 0x7F;  // STREAMINFO is no longer the last block
    // Blocks between STREAMINFO and the audio are dropped here. With STREAMINFO alone, info and
    // last are the same block and the cut still falls right.
    parts.audio.assign(file.begin() + static_cast<std::ptrdiff_t>(last.headerOffset + 4 + last.length), file.end());
    return parts;
}
}  // namespace

std::vector<std::string> commentEntries(const uint8_t* data, size_t size) {
    // Starting with one entry makes n newlines give n + 1 entries: empty input is one empty entry,
    // and "a\n" is "a" and "".
    std::vector<std::string> entries(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') entries.emplace_back();
        else entries.back().push_back(static_cast<char>(data[i]));
    }
    return entries;
}

std::string commentInput(const std::vector<std::string>& entries) {
    std::string input;
    // An entry that itself holds a newline comes back from commentEntries as two.
    for (size_t i = 0; i < entries.size(); ++i) input += (i == 0 ? "" : "\n") + entries[i];
    return input;
}

std::vector<uint8_t> fileWithComments(const std::vector<std::string>& entries) {
    static const Template parts = makeTemplate();
    std::vector<uint8_t> file = parts.head;
    const auto block = fixtures::metadataBlock(fixtures::BlockType::VorbisComment, true,
                                               fixtures::vorbisCommentBody("fuzz", entries));
    file.insert(file.end(), block.begin(), block.end());
    file.insert(file.end(), parts.audio.begin(), parts.audio.end());
    return file;
}

}  // namespace fuzz
