/*
 * Buffers delivered PCM behind a header, puts it in the byte order of the chosen container and
 * writes it out, counting the bytes that get there. start() picks the header builder and buffers
 * the first header, write() appends frames, and finish() or keepPartial() flushes and then
 * corrects the header. The corrected header takes its frame count from written_, which grows only
 * in putAll(), so the flush has to come first. A failed write leaves its text in error_.
 */
#include "player/player_audio_file.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "abi/byteorder.h"
#include "player/player_cli.h"
#include "player/player_interrupt.h"
#include "player/player_standard_output.h"
#include "protocol/host_conventions.h"

namespace player {

namespace {

constexpr size_t kBufferBytes = 1 << 16;

bool endsWith(const std::string& text, const char* ending) {
    const size_t length = std::strlen(ending);
    // The comparison is strict, so a bare ".wav" with no name before it is not matched; case is
    // ignored, so "A.WAV" is.
    return text.size() > length && strcasecmp(text.c_str() + text.size() - length, ending) == 0;
}

std::string framesText(uint64_t frames) { return std::to_string(frames) + " frames"; }

}  // namespace

std::optional<OutputKind> outputKindOf(const std::string& destination) {
    if (destination == "-") return OutputKind::Raw;
    if (endsWith(destination, ".wav")) return OutputKind::Wav;
    if (endsWith(destination, ".aiff") || endsWith(destination, ".aif")) return OutputKind::Aiff;
    if (endsWith(destination, ".raw")) return OutputKind::Raw;
    return std::nullopt;
}

const char* fileEndingOf(OutputKind kind) {
    switch (kind) {
        case OutputKind::Wav: return "wav";
        case OutputKind::Aiff: return "aiff";
        case OutputKind::Raw: return "raw";
    }
    return "raw";
}

bool AudioSink::start(uint32_t sampleRate, std::optional<uint64_t> expectedFrames) {
    rate_ = sampleRate;
    expected_ = expectedFrames.value_or(0);
    lengthUnknown_ = !expectedFrames;
    // A length not known yet may pass 4 GiB: where the header is rewritten
    // at the end, it leaves room to turn into RF64's.
    const bool rewritable = file_->rewritableFrom() >= 0;
    // The header's size is settled here, since the samples follow it directly. growableWavHeader
    // and rf64Header both take 80 bytes, so one can replace the other in place; wavHeader takes 44
    // and cannot become RF64.
    if (kind_ == OutputKind::Wav && needsRf64(expected_)) header_ = rf64Header;
    else if (kind_ == OutputKind::Wav && lengthUnknown_ && rewritable) header_ = growableWavHeader;
    else if (kind_ == OutputKind::Wav) header_ = wavHeader;
    else if (kind_ == OutputKind::Aiff) header_ = aiffHeader;
    if (header_ == nullptr) return true;
    const Header header = header_(rate_, expected_, lengthUnknown_ && !rewritable);
    headerSize_ = header.size;
    buffer_.assign(header.bytes, header.bytes + header.size);
    return true;
}

bool AudioSink::write(const unsigned char* pcm, uint32_t frames) {
    const auto most = mostFramesOf(kind_);
    // accepted_ never passes the limit, so the subtraction cannot wrap. With 10 frames of room
    // left and 16 offered, 10 are taken, flushed at once, and the call then fails.
    const uint64_t room = most ? std::min<uint64_t>(frames, *most - accepted_) : frames;
    accepted_ += room;
    // Swapping starts at the bytes just added: the header and earlier samples in the buffer are
    // already in file order.
    const size_t at = buffer_.size();
    buffer_.insert(buffer_.end(), pcm, pcm + size_t(room) * host::BytesPerFrame);
    if (kind_ == OutputKind::Wav)
        for (size_t i = at; i + 1 < buffer_.size(); i += 2) std::swap(buffer_[i], buffer_[i + 1]);
    if ((buffer_.size() >= kBufferBytes || room < frames) && !flush()) return false;
    if (room < frames) {
        error_ = "the AIFF output " + file_->shown() + " reached the " + framesText(*most) +
                 " an AIFF file can hold; write .wav output (RF64) for longer streams";
        return false;
    }
    return true;
}

uint64_t AudioSink::framesWritten() const {
    // Until the whole header is out the subtraction would wrap, so the count is 0. A trailing part
    // of a frame is rounded away.
    return written_ < headerSize_ ? 0 : (written_ - headerSize_) / host::BytesPerFrame;
}

bool AudioSink::finish() {
    if (!flush()) return false;
    if (header_ != nullptr && header_ == wavHeader && needsRf64(framesWritten())) {
        error_ = "the WAV output " + file_->shown() +
                 " grew past the 4 GiB its header can describe; write .raw output instead";
        return false;
    }
    if ((framesWritten() != expected_ || lengthUnknown_) && !rewriteHeader()) return false;
    return file_->commit(error_);
}

bool AudioSink::keepPartial() {
    flush();  // what still cannot be written is not part of it
    const off_t from = file_->rewritableFrom();
    bool whole = from >= 0 && written_ >= headerSize_;
    // A plain WAV header states no more than its 32-bit size holds: what
    // lies past that is cut away with the rest.
    if (whole && header_ == wavHeader && framesWritten() > mostPlainWavFrames())
        written_ = headerSize_ + mostPlainWavFrames() * host::BytesPerFrame;
    if (whole) {
        // framesWritten() rounds down, so this end falls on a whole frame: with a 44-byte header
        // and 87 bytes written, 10 frames count and the file is cut to 84.
        const off_t end = from + off_t(headerSize_) + off_t(framesWritten() * host::BytesPerFrame);
        whole = ::ftruncate(file_->fd(), end) == 0 && rewriteHeader();
    }
    file_->keep();
    return whole;
}

// The header again, for the frames written, where it began.
bool AudioSink::rewriteHeader() {
    const off_t from = file_->rewritableFrom();
    if (header_ == nullptr || from < 0) return true;
    const Header header = header_(rate_, framesWritten(), false);
    if (::pwrite(file_->fd(), header.bytes, header.size, from) != ssize_t(header.size)) return fail();
    return true;
}

bool AudioSink::flush() {
    const bool put = putAll(buffer_.data(), buffer_.size());
    // Emptied even after a failure, so a later flush, such as keepPartial()'s, cannot write the
    // same bytes twice.
    buffer_.clear();
    return put;
}

bool AudioSink::putAll(const unsigned char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(file_->fd(), bytes, size);
        // A signal that is no interrupt of the run just repeats the write; after an interrupt the
        // write fails instead of blocking again.
        if (put < 0 && errno == EINTR && !interrupted()) continue;
        if (put < 0) return fail();
        if (put == 0) {
            // A write of 0 bytes sets no errno, and fail() builds its message from it.
            errno = EIO;
            return fail();
        }
        written_ += size_t(put);
        bytes += put;
        size -= size_t(put);
    }
    return true;
}

bool AudioSink::fail() {
    error_ = "cannot write " + file_->shown() + ": " + std::strerror(errno);
    if (file_->isStandardOutput()) noteStandardOutputFailureReported();
    return false;
}

std::unique_ptr<AudioSink> openAudioSink(OutputKind kind, const std::string& destination, bool force,
                                         std::string& why) {
    auto file = OutputFile::open(destination, force, why);
    if (!file) return nullptr;
    return std::make_unique<AudioSink>(kind, std::move(file));
}

}  // namespace player
