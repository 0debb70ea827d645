/*
 * Finds out why a file cannot be played by testing from the outside in: path and file type, then
 * the leading bytes, then the FLAC stream information. The first test that matches supplies the
 * message. refusalReason begins with unreadableReason, so its later steps start from a regular
 * file that could be opened.
 */
#include "player/player_refusal.h"

#include <FLAC/metadata.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace player {

namespace {

constexpr size_t kId3HeaderSize = 10;

std::string plainError(int error) {
    switch (error) {
        case ENOENT: return "no such file";
        case EACCES: return "permission denied";
        case ENOTDIR: return "a part of the path is not a directory";
        case ENAMETOOLONG: return "the path is too long";
        case ELOOP: return "too many symbolic links in the path";
        default: return std::strerror(error);
    }
}

// Returns fewer than count bytes for a short file, and none if it cannot be opened or read.
std::string leadingBytes(const std::string& path, size_t count) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

}  // namespace

std::optional<std::string> unreadableReason(const std::string& path) {
    struct stat info {};
    if (path.empty()) return "no file name given";
    if (::stat(path.c_str(), &info) != 0) return plainError(errno);
    if (S_ISDIR(info.st_mode)) return "is a directory, not a file";
    // Checked before opening, because opening a FIFO for reading can wait for a writer.
    if (!S_ISREG(info.st_mode)) return "is not a regular file";
    std::ifstream in(path, std::ios::binary);
    // The stream class need not set errno, so a zero is replaced to avoid reporting "success".
    if (!in) return plainError(errno != 0 ? errno : EACCES);
    return std::nullopt;
}

std::string refusalReason(const std::string& path) {
    if (auto unreadable = unreadableReason(path)) return *unreadable;
    const std::string head = leadingBytes(path, kId3HeaderSize);
    if (head.empty()) return "the file is empty";
    // Tested before the marker, since such a file would otherwise be called merely "not a FLAC
    // stream".
    if (head.size() >= 3 && head.compare(0, 3, "ID3") == 0)
        return "begins with an ID3 tag instead of the FLAC stream marker";
    if (head.size() < 4 || head.compare(0, 4, "fLaC") != 0) return "not a FLAC stream";

    FLAC__StreamMetadata info;
    if (!FLAC__metadata_get_streaminfo(path.c_str(), &info))
        return "its stream information block is missing or damaged";
    const auto& stream = info.data.stream_info;
    if (stream.channels > 2)
        return "has " + std::to_string(stream.channels) + " channels; only mono and stereo can be played";
    if (stream.sample_rate == 0) return "its stream information gives no sample rate";
    // Reached when none of the checks above explains the refusal.
    return "the stream is damaged or could not be decoded";
}

}  // namespace player
