// verify FILE...: decodes each stream to its end and checks it, like a
// decoder's test mode.
#include <FLAC/metadata.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "player/commands/commands.h"
#include "player/player_cli.h"
#include "player/player_interrupt.h"
#include "player/player_md5.h"
#include "player/player_refusal.h"
#include "player/player_session.h"
#include "player/player_standard_output.h"
#include "player/player_stream.h"

namespace player {

// The help text states behaviour that the code below keeps in several places: verdictName() spells
// the verdicts, report() decides which of them exit with 1, and verifyFile() withholds the verdict
// of an interrupted file. A change to one of these needs the same change here.
const Command kVerifyCommand{
    "verify", "verify FILE...                       decode files and check them against their MD5",
    "usage: kestrel-player verify FILE...\n"
    "\n"
    "Decodes each FILE through the plug-in to its end and checks what it gives\n"
    "against the stream information: the number of frames it states and the\n"
    "MD5 signature of the audio. FILE - reads standard input. Prints per file:\n"
    "  OK            the whole stream decoded and matches its signature\n"
    "  UNVERIFIABLE  the whole stream decoded, but the file stores no signature,\n"
    "                or its samples are not 16-bit, so the plug-in's 16-bit\n"
    "                output cannot be compared with it\n"
    "  SHORT         the stream ends before the frames it states\n"
    "  LONG          the stream gives more frames than it states\n"
    "  DAMAGED       decoding stopped at a damaged frame\n"
    "  MISMATCH      the audio does not match the signature\n"
    "  REFUSED       the file could not be opened as a stream\n"
    "The last five also say why on standard error, and the exit status is 1.\n"
    "An interrupted run prints no verdict for the file it was checking.\n"
    "\n"
    "  -h, --help  show this help\n",
    runVerify};

namespace {

// report() passes Ok and Unverifiable and fails every other value, so a verdict added here counts
// as a failure until that test names it, and verdictName() needs a case for it.
enum class Verdict { Ok, Unverifiable, Short, Long, Damaged, Mismatch, Refused };

// What check() needs from STREAMINFO: the digest, and the two properties that decide whether the
// delivered audio can be turned back into the bytes the digest was taken over.
struct Signature {
    unsigned char md5[16]{};
    uint32_t channels = 0;
    uint32_t bitsPerSample = 0;
    bool present() const {
        // FLAC stores sixteen zero bytes when the encoder computed no signature, so a single
        // nonzero byte is enough to count as present.
        return std::any_of(std::begin(md5), std::end(md5), [](unsigned char b) { return b != 0; });
    }
};

// The signature covers the stream's own samples, little-endian and
// interleaved; the plug-in delivers big-endian stereo with a mono
// channel duplicated. Rebuilds the signed bytes from what is delivered.
void addDelivered(Md5& md5, const unsigned char* pcm, uint32_t frames, uint32_t channels,
                  std::vector<unsigned char>& scratch) {
    // The caller keeps this vector from block to block; emptying it leaves its capacity, so later
    // blocks of the same size need no new allocation.
    scratch.clear();
    for (uint32_t frame = 0; frame < frames; ++frame) {
        const unsigned char* sample = pcm + size_t{frame} * 4;
        for (uint32_t channel = 0; channel < channels; ++channel) {
            // The low byte goes first. Delivered bytes 12 34 AB CD give 34 12 CD AB for stereo and
            // 34 12 for mono, whose duplicate is skipped. channels must not exceed 2, or the index
            // would run into the next frame.
            scratch.push_back(sample[2 * channel + 1]);
            scratch.push_back(sample[2 * channel]);
        }
    }
    md5.update(scratch.data(), scratch.size());
}

const char* verdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::Ok: return "OK";
        case Verdict::Unverifiable: return "UNVERIFIABLE";
        case Verdict::Short: return "SHORT";
        case Verdict::Long: return "LONG";
        case Verdict::Damaged: return "DAMAGED";
        case Verdict::Mismatch: return "MISMATCH";
        case Verdict::Refused: return "REFUSED";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn about an enumerator that lacks a case.
    return "";
}

struct Finding {
    Verdict verdict;
    std::string detail;  // why, for the verdict's line; empty for OK
};

// The signature in the file's STREAMINFO, if it can be read.
std::optional<Signature> signatureOf(const std::string& path) {
    FLAC__StreamMetadata info;
    // A failure here is no refusal: check() still decodes the stream, and answers Unverifiable
    // only if it finds no damage first.
    if (!FLAC__metadata_get_streaminfo(path.c_str(), &info)) return std::nullopt;
    Signature signature;
    std::copy(std::begin(info.data.stream_info.md5sum), std::end(info.data.stream_info.md5sum), signature.md5);
    signature.channels = info.data.stream_info.channels;
    signature.bitsPerSample = info.data.stream_info.bits_per_sample;
    return signature;
}

// Decodes the whole stream; the signature is compared only when it can match.
Finding check(const PlayerStream& stream, const std::optional<Signature>& signature) {
    // The signature is tested first because the later terms dereference it. The plug-in gives two
    // 16-bit channels, and addDelivered() cannot rebuild the signed bytes of another depth or of a
    // third channel from them.
    const bool comparable = signature && signature->present() && signature->bitsPerSample == 16 &&
                            signature->channels <= 2;
    Md5 md5;
    std::vector<unsigned char> scratch;
    const auto result = stream.decodeAll([&](const unsigned char* pcm, uint32_t frames) {
        // The interrupt is polled once per block. Stopping here leaves a partial count, so the
        // verdict check() then reaches may be wrong; verifyFile() discards it.
        if (interrupted()) return false;
        if (comparable) addDelivered(md5, pcm, frames, signature->channels, scratch);
        return true;
    });
    const uint64_t stated = stream.totalFrames();
    const std::string counts = std::to_string(result.frames) + " of " + std::to_string(stated) + " frames";
    // The order of the tests picks the cause over its effects: a damaged stream may also be short,
    // and a short one cannot be expected to match its digest. With 1000 frames stated and 900
    // given before a damaged frame, the answer is Damaged, not Short.
    if (!result.fault.empty()) return {Verdict::Damaged, result.fault};
    if (stream.decodingError())
        return {Verdict::Damaged, "decoding stopped at a damaged frame after " + std::to_string(result.frames) +
                                      " frames"};
    // STREAMINFO's 0 states no length (a stream encoded to a pipe): nothing
    // to compare the frames with.
    if (stated != 0 && result.frames < stated) return {Verdict::Short, "the stream ends early: it gave " + counts};
    if (stated != 0 && result.frames > stated)
        return {Verdict::Long, "the stream gave " + std::to_string(result.frames) + " frames, more than the " +
                                   std::to_string(stated) + " it states"};
    if (!signature) return {Verdict::Unverifiable, "its stream information cannot be read"};
    if (!signature->present()) return {Verdict::Unverifiable, "no MD5 signature stored"};
    if (!comparable) return {Verdict::Unverifiable, std::to_string(signature->bitsPerSample) + "-bit samples"};
    // Only a comparable stream that passed the damage and length tests gets here, so the digest
    // covers everything that was delivered.
    const auto digest = md5.finish();
    if (!std::equal(digest.begin(), digest.end(), signature->md5))
        return {Verdict::Mismatch, "the decoded audio does not match the MD5 signature"};
    return {Verdict::Ok, ""};
}

// The file's one verdict line on standard output, and for a fault its
// line on standard error; answers the exit status.
int report(const std::string& path, const Finding& finding) {
    const bool failed = finding.verdict != Verdict::Ok && finding.verdict != Verdict::Unverifiable;
    if (finding.verdict == Verdict::Unverifiable)
        std::printf("%s: %s (%s)\n", displayPath(path).c_str(), verdictName(finding.verdict), finding.detail.c_str());
    else
        std::printf("%s: %s\n", displayPath(path).c_str(), verdictName(finding.verdict));
    // Flushed before the standard error line, so that the verdict comes first when both streams go
    // to the same place.
    flushStandardOutput();
    if (failed) reportFileError(path, finding.detail);
    return failed ? kExitFailure : kExitSuccess;
}

int verifyFile(host::PluginSession& session, const std::string& path) {
    auto stream = PlayerStream::open(session.client(), path, nullptr);
    if (!stream) return report(path, {Verdict::Refused, refusalReason(path)});
    const Finding finding = check(*stream, signatureOf(path));
    // Tested before report(), because a file cut off by the interrupt would otherwise be called
    // SHORT although nothing is wrong with it.
    if (interrupted()) {
        reportFileError(path, interruptionText());
        noteInterruptionReported();
        return kExitFailure;
    }
    return report(path, finding);
}

// A file passed over before it reached the plug-in: its line on standard
// error is printed already.
void reportPassedOver(const std::string& path, const std::string&) {
    // Does not go through report(), which would put a second line for this file on standard error.
    std::printf("%s: %s\n", displayPath(path).c_str(), verdictName(Verdict::Refused));
    flushStandardOutput();
}

}  // namespace

int runVerify(const Arguments& args) {
    std::vector<std::string> paths;
    ArgumentScanner scan(args);
    while (scan.next()) {
        if (scan.atOption()) scan.unknownOption();
        paths.push_back(scan.current());
    }
    // All names are collected before the first file is opened, so this error comes before any
    // decoding.
    if (paths.empty()) throw UsageError("needs at least one file");
    return forEachFile(paths, verifyFile, reportPassedOver);
}

}  // namespace player
