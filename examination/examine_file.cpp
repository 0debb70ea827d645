// ExamineFile: opens a file as a stream, answers the host's queries from the
// handle in list order, and releases everything before it returns.
#include <cstring>

#include "abi/registers.h"
#include "core/constant_texts.h"
#include "core/plugin_base.h"
#include "core/text_copy.h"
#include "examination/examine_file.h"
#include "platform/library_calls.h"
#include "protocol/host_conventions.h"
#include "stream/handle_lifetime.h"

namespace {

void answerQuery(const StreamHandle& handle, const char* comment, uint32_t tag, void* buffer) {
    switch (tag) {
    case host::QueryFileSize:
        abi::storeBig32(buffer, static_cast<uint32_t>(handle.fileSize.get()));
        break;
    case host::QueryLength:
        abi::storeBig32(buffer, handle.totalSeconds);
        break;
    case host::QueryFormat:
        std::memcpy(buffer, kFormatName, std::strlen(kFormatName) + 1);
        break;
    case host::QueryArtist:
        boundedCopy(static_cast<char*>(buffer), handle.artist, kTextFieldSize);
        break;
    case host::QueryTitle:
        boundedCopy(static_cast<char*>(buffer), handle.title, kTextFieldSize);
        break;
    case host::QueryAlbum:
        boundedCopy(static_cast<char*>(buffer), handle.album, kTextFieldSize);
        break;
    case host::QueryDate:
        boundedCopy(static_cast<char*>(buffer), handle.date, kTextFieldSize);
        break;
    case host::QueryComment:
        boundedCopy(static_cast<char*>(buffer), comment, host::CommentSize);
        break;
    default:
        break;  // not a query of ours
    }
}

void answerQueries(PluginBase& base, const StreamHandle& handle, const char* comment,
                   const abi::TagItem* queries) {
    abi::BePtr<abi::TagItem> cursor(const_cast<abi::TagItem*>(queries));
    while (abi::TagItem* item = platform::nextTagItem(base.utilityBase, &cursor)) {
        void* buffer = abi::pointerAt<void>(item->ti_Data);
        if (buffer == nullptr) continue;  // nowhere to answer
        answerQuery(handle, comment, item->ti_Tag, buffer);
    }
}

}  // namespace

uint32_t ExamineFile(PluginBase* base, const abi::TagItem* queries, const char* path) {
    // The query list stands in for the open tags, so a hook in it is notified.
    char comment[host::CommentSize] = {};
    StreamHandle* handle = openStreamHandle(base, path, queries, comment);
    if (handle == nullptr) return 0;
    answerQueries(*base, *handle, comment, queries);
    releaseStreamHandle(handle);
    return 1;
}
