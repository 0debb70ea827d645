// verify FILE...
#include <FLAC/metadata.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "player/commands/commands.h"
#include "player/player_cli.h"
#include "player/player_md5.h"
#include "player/player_refusal.h"
#include "player/player_session.h"
#include "player/player_stream.h"

namespace player {

const Command kVerifyCommand{
    "verify", "verify FILE...                       check decoded audio against the stored MD5",
    "usage: kestrel-player verify FILE...\n"
    "\n"
    "Decodes each FILE through the plug-in and checks the audio against the MD5\n"
    "signature in the file's stream information. Prints per file:\n"
    "  OK            the decoded audio matches the signature\n"
    "  MISMATCH      it does not (the exit status is then 1)\n"
    "  UNVERIFIABLE  the file stores no signature, or its samples are not\n"
    "                16-bit, so the plug-in's 16-bit output cannot match it\n"
    "\n"
    "  -h, --help  show this help\n",
    runVerify};

namespace {

enum class Verdict { Ok, Mismatch, Unverifiable };

struct Signature {
    unsigned char md5[16];
    uint32_t channels;
    uint32_t bitsPerSample;
    bool present() const {
        return std::any_of(std::begin(md5), std::end(md5), [](unsigned char b) { return b != 0; });
    }
};

// The signature covers the stream's own samples, little-endian and
// interleaved; the plug-in delivers big-endian stereo with a mono
// channel duplicated. Rebuilds the signed bytes from what is delivered.
void addDelivered(Md5& md5, const unsigned char* pcm, uint32_t frames, uint32_t channels,
                  std::vector<unsigned char>& scratch) {
    scratch.clear();
    for (uint32_t frame = 0; frame < frames; ++frame) {
        const unsigned char* sample = pcm + size_t{frame} * 4;
        for (uint32_t channel = 0; channel < channels; ++channel) {
            scratch.push_back(sample[2 * channel + 1]);
            scratch.push_back(sample[2 * channel]);
        }
    }
    md5.update(scratch.data(), scratch.size());
}

const char* verdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::Ok: return "OK";
        case Verdict::Mismatch: return "MISMATCH";
        case Verdict::Unverifiable: return "UNVERIFIABLE";
    }
    return "";
}

// Answers the exit status of one file.
int verifyFile(PluginSession& session, const std::string& path) {
    auto stream = PlayerStream::open(session.client(), path, nullptr);
    if (!stream) {
        reportFileError(path, refusalReason(path));
        return kExitFailure;
    }
    FLAC__StreamMetadata info;
    Verdict verdict = Verdict::Unverifiable;
    std::string detail;
    if (!FLAC__metadata_get_streaminfo(path.c_str(), &info)) {
        detail = "its stream information cannot be read";
    } else {
        Signature signature;
        std::copy(std::begin(info.data.stream_info.md5sum), std::end(info.data.stream_info.md5sum), signature.md5);
        signature.channels = info.data.stream_info.channels;
        signature.bitsPerSample = info.data.stream_info.bits_per_sample;
        if (!signature.present()) {
            detail = "no MD5 signature stored";
        } else if (signature.bitsPerSample != 16 || signature.channels > 2) {
            detail = std::to_string(signature.bitsPerSample) + "-bit samples";
        } else {
            Md5 md5;
            std::vector<unsigned char> scratch;
            stream->decodeAll([&](const unsigned char* pcm, uint32_t frames) {
                addDelivered(md5, pcm, frames, signature.channels, scratch);
                return true;
            });
            const auto digest = md5.finish();
            verdict = std::equal(digest.begin(), digest.end(), signature.md5) ? Verdict::Ok : Verdict::Mismatch;
        }
    }
    if (detail.empty()) std::printf("%s: %s\n", displayPath(path).c_str(), verdictName(verdict));
    else std::printf("%s: %s (%s)\n", displayPath(path).c_str(), verdictName(verdict), detail.c_str());
    std::fflush(stdout);
    return verdict == Verdict::Mismatch ? kExitFailure : kExitSuccess;
}

}  // namespace

int runVerify(const Arguments& args) {
    std::vector<std::string> paths;
    ArgumentScanner scan(args);
    while (scan.next()) {
        if (scan.atOption()) scan.unknownOption();
        paths.push_back(scan.current());
    }
    if (paths.empty()) throw UsageError("needs at least one file");
    return forEachFile(paths, verifyFile);
}

}  // namespace player
