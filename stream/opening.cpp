// OpenStream (A0 = the path, D0 = the open tag list, A6 = the PluginBase)
// and the opening it shares with ExamineFile: the file is examined and
// checked for the FLAC marker, libFLAC reads the metadata, the InfoBlock is
// filled, an untitled stream is named after its file, and a host with a
// notification hook finds the first frame waiting and is notified.
#include <cstring>

#include "abi/dos_types.h"
#include "core/constant_texts.h"
#include "core/text_copy.h"
#include "metadata/metadata_callback.h"
#include "metadata/notifications.h"
#include "platform/dos_calls.h"
#include "platform/exec_calls.h"
#include "platform/library_calls.h"
#include "protocol/host_conventions.h"
#include "stream/decoding_step.h"
#include "stream/delivery.h"
#include "stream/frame_buffer.h"
#include "stream/handle_access.h"
#include "stream/handle_lifetime.h"
#include "stream/input_callbacks.h"
#include "stream/stream_vectors.h"

namespace {

// What opening has acquired so far. Unless the opening completes, it is
// released in reverse: the FrameBuffer, the decoder (deleting it finishes
// it), the handle's memory, then the file.
class Opening {
public:
    explicit Opening(uint32_t file) : file_(file) {}
    Opening(const Opening&) = delete;
    Opening& operator=(const Opening&) = delete;
    ~Opening() {
        if (handle_ != nullptr) {
            releaseFrameBuffer(handle_);
            if (FLAC__StreamDecoder* decoder = decoderOf(handle_)) FLAC__stream_decoder_delete(decoder);
            platform::freeVecTaskPooled(handle_);
        }
        if (file_ != 0) platform::dosClose(file_);
    }

    uint32_t file() const { return file_; }

    // A cleared record, or null.
    StreamHandle* allocateHandle() {
        handle_ = static_cast<StreamHandle*>(platform::allocVecTaskPooled(sizeof(StreamHandle)));
        if (handle_ != nullptr) std::memset(static_cast<void*>(handle_), 0, sizeof(StreamHandle));
        return handle_;
    }

    // The handle now belongs to the caller, with everything it holds.
    StreamHandle* complete() {
        StreamHandle* handle = handle_;
        handle_ = nullptr;
        file_ = 0;
        return handle;
    }

private:
    uint32_t file_;
    StreamHandle* handle_ = nullptr;
};

// Reads the first four bytes and puts the file back to its start.
bool startsWithFlacMarker(uint32_t file) {
    unsigned char marker[4] = {0, 0, 0, 0};
    // A short read is not the end of the file; keep reading until four
    // bytes are in, the file ends or a read fails.
    for (int32_t got = 0; got < 4;) {
        const int32_t count = platform::dosRead(file, marker + got, 4 - got);
        if (count <= 0) break;
        got += count;
    }
    // libFLAC must start at offset 0, where readPosition says the file is.
    if (platform::dosSeek64(file, 0, abi::OFFSET_BEGINNING) == -1) return false;
    return std::memcmp(marker, "fLaC", 4) == 0;
}

void takeFileFields(StreamHandle* handle, PluginBase* base, uint32_t file,
                    const abi::FileInfoBlock& fib) {
    handle->pluginBase = base;
    handle->fileHandle = file;
    handle->fileSize = static_cast<uint32_t>(fib.fib_Size.get());
    handle->streamLength = fib.fib_Size64.get();
}

bool startDecoder(StreamHandle* handle) {
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr) return false;
    handle->decoder = abi::addressOf(decoder);
    FLAC__stream_decoder_set_metadata_respond(decoder, FLAC__METADATA_TYPE_VORBIS_COMMENT);
    return FLAC__stream_decoder_init_stream(decoder, readCallback, seekCallback, tellCallback,
                                            lengthCallback, eofCallback, writeCallback,
                                            metadataCallback, errorCallback, handle) ==
           FLAC__STREAM_DECODER_INIT_STATUS_OK;
}

uint32_t tagData(abi::Library* utilityBase, uint32_t tag, const abi::TagItem* tags) {
    const abi::TagItem* item = platform::findTagItem(utilityBase, tag, tags);
    return item != nullptr ? item->ti_Data.get() : 0;
}

bool playable(const StreamHandle* handle) {
    return handle->streamInfoSeen.get() == 1 && handle->channels.get() <= 2 &&
           handle->errorFlag.get() == 0;
}

// The full 64-bit sample count over the rate, truncated; 0 for a damaged
// STREAMINFO that states no rate.
uint32_t wholeSeconds(uint64_t totalSamples, uint32_t sampleRate) {
    if (sampleRate == 0) return 0;
    return static_cast<uint32_t>(totalSamples / sampleRate);
}

// The InfoBlock and totalSeconds, once the stream's STREAMINFO is known.
void fillInfoBlock(StreamHandle* handle) {
    const uint32_t seconds = wholeSeconds(handle->totalSamples, handle->sampleRate);
    InfoBlock& info = handle->info;
    info.playerName = kPlayerName;
    info.copyright = kCopyright;
    info.duration = seconds;
    info.unspecified = 0;
    info.sampleRate = handle->sampleRate.get();
    info.constant128 = 128;
    info.channels = static_cast<uint16_t>(handle->channels.get());
    info.outputChannels = 2;
    info.outputBytesPerSample = 2;
    info.maxFramesPerCall = static_cast<uint16_t>(host::MaxFramesPerCall);
    handle->totalSeconds = seconds;
}

// The title of a stream that names none: when `title` is empty, the last
// component of `path` (127 characters at most), with a trailing ".flac" in
// any case cut from a copied text longer than five characters.
void fallBackToFileName(StreamHandle* handle, abi::Library* utilityBase, const char* path) {
    char* title = handle->title;
    if (title[0] != '\0') return;
    boundedCopy(title, platform::filePart(path), kTextFieldSize);
    constexpr size_t kSuffixLength = 5;
    const size_t length = std::strlen(title);
    if (length > kSuffixLength &&
        platform::stricmp(utilityBase, title + length - kSuffixLength, ".flac") == 0)
        title[length - kSuffixLength] = '\0';
}

// Decodes the stream's first audio frame into the FrameBuffer, for a host
// with a notification hook. `lastCallSucceeded` is the result of the
// metadata processing.
void decodeFirstFrame(StreamHandle* handle, bool lastCallSucceeded) {
    FLAC__StreamDecoder* decoder = decoderOf(handle);
    bool succeeded = lastCallSucceeded;
    while (succeeded && handle->errorFlag.get() == 0 && decoderCanProgress(decoder)) {
        const uint64_t positionBefore = handle->readPosition;
        const FLAC__StreamDecoderState stateBefore = FLAC__stream_decoder_get_state(decoder);
        const StepOutcome step = decodeNextFrame(handle);
        succeeded = step.succeeded;
        if (step.written != Written::Nothing) return;
        // A call that neither read nor changed the decoder's state would
        // give the same result again.
        if (handle->readPosition.get() == positionBefore &&
            FLAC__stream_decoder_get_state(decoder) == stateBefore)
            return;
    }
}

}  // namespace

StreamHandle* openStreamHandle(PluginBase* base, const char* path, const abi::TagItem* tags,
                               char* commentBuffer) {
    Opening opening(platform::dosOpen(path, abi::MODE_OLDFILE));
    if (opening.file() == 0) return nullptr;

    // Without the examination there is no size to give libFLAC.
    abi::FileInfoBlock fib{};
    if (platform::examineFH64(opening.file(), &fib, nullptr) == 0) return nullptr;
    if (!startsWithFlacMarker(opening.file())) return nullptr;

    StreamHandle* handle = opening.allocateHandle();
    if (handle == nullptr) return nullptr;
    if (commentBuffer != nullptr) boundedCopy(commentBuffer, fib.fib_Comment, host::CommentSize);
    takeFileFields(handle, base, opening.file(), fib);

    if (!startDecoder(handle)) return nullptr;
    handle->positionSeconds = 0;
    abi::Library* utilityBase = base->utilityBase;
    handle->hook = tagData(utilityBase, host::TagHook, tags);
    handle->hostValue = tagData(utilityBase, host::TagHostValue, tags);

    const bool metadataRead = FLAC__stream_decoder_process_until_end_of_metadata(decoderOf(handle));
    if (!playable(handle)) return nullptr;

    fillInfoBlock(handle);
    fallBackToFileName(handle, utilityBase, path);
    opening.complete();
    if (handle->hook.get() == 0) return handle;

    decodeFirstFrame(handle, metadataRead);
    sendNotifications(handle);
    return handle;
}

uint32_t OpenStream(PluginBase* base, const abi::TagItem* tags, const char* path) {
    return abi::addressOf(openStreamHandle(base, path, tags, nullptr));
}
