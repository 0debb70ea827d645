// Records STREAMINFO in the handle and captures TITLE, ALBUM, ARTIST and DATE
// from the Vorbis comments, converted to local characters.
#include "metadata/metadata_callback.h"

#include <cstring>
#include <string_view>

#include "core/plugin_base.h"
#include "core/text_copy.h"
#include "metadata/utf8.h"
#include "platform/exec_calls.h"
#include "protocol/stream_handle.h"

namespace {

// A work buffer from the task-pooled vector allocator, given back on scope exit.
class WorkBuffer {
public:
    explicit WorkBuffer(uint32_t size) : memory_(static_cast<char*>(platform::allocVecTaskPooled(size))) {}
    ~WorkBuffer() {
        if (memory_ != nullptr) platform::freeVecTaskPooled(memory_);
    }
    WorkBuffer(const WorkBuffer&) = delete;
    WorkBuffer& operator=(const WorkBuffer&) = delete;
    char* get() const { return memory_; }

private:
    char* memory_;
};

struct CommentName {
    std::string_view name;
    char (StreamHandle::*field)[kTextFieldSize];
};

// Tried in this order; only the name's own letters are compared, so an entry
// whose name merely begins with one of them (TITLESORT, ALBUMARTIST) matches.
constexpr CommentName kCommentNames[] = {
    {"TITLE", &StreamHandle::title},
    {"ALBUM", &StreamHandle::album},
    {"ARTIST", &StreamHandle::artist},
    {"DATE", &StreamHandle::date},
};

char* selectField(StreamHandle& handle, const char* text) {
    for (const CommentName& candidate : kCommentNames) {
        if (std::strncmp(text, candidate.name.data(), candidate.name.size()) == 0) {
            return handle.*candidate.field;
        }
    }
    return nullptr;
}

void recordStreamInfo(StreamHandle& handle, const FLAC__StreamMetadata_StreamInfo& info) {
    handle.totalSamples = info.total_samples;
    handle.sampleRate = info.sample_rate;
    handle.channels = info.channels;
    handle.bitsPerSample = info.bits_per_sample;
    handle.streamInfoSeen = 1;
}

void captureEntry(StreamHandle& handle, abi::Library* keymapBase,
                  const FLAC__StreamMetadata_VorbisComment_Entry& entry) {
    if (entry.length == UINT32_MAX) return;  // no room for the terminator
    WorkBuffer converted(entry.length + 1);
    if (converted.get() == nullptr) return;  // costs only this entry

    // libFLAC passes an entry of length 0 without any text.
    const char* text = entry.entry != nullptr ? reinterpret_cast<const char*>(entry.entry) : "";
    convertToLocal(keymapBase, text, converted.get());

    char* field = selectField(handle, converted.get());
    if (field == nullptr) return;
    const char* equals = std::strchr(converted.get(), '=');
    if (equals == nullptr) return;  // a name without a value leaves the field as it was
    boundedCopy(field, equals + 1, kTextFieldSize);
}

void captureComments(StreamHandle& handle, const FLAC__StreamMetadata_VorbisComment& comments) {
    abi::Library* keymapBase = handle.pluginBase->keymapBase;
    for (FLAC__uint32 i = 0; i < comments.num_comments; ++i) {
        captureEntry(handle, keymapBase, comments.comments[i]);
    }
}

}  // namespace

void metadataCallback(const FLAC__StreamDecoder* /*decoder*/, const FLAC__StreamMetadata* block,
                      void* clientData) {
    auto& handle = *static_cast<StreamHandle*>(clientData);
    switch (block->type) {
    case FLAC__METADATA_TYPE_STREAMINFO:
        recordStreamInfo(handle, block->data.stream_info);
        break;
    case FLAC__METADATA_TYPE_VORBIS_COMMENT:
        captureComments(handle, block->data.vorbis_comment);
        break;
    default:
        break;
    }
}
