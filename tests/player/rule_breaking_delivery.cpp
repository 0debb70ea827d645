// Stands in for stream/delivery.cpp in a plug-in that breaks DecodeStream's
// rule, for the player's tests: every call answers the number the stream's
// title names ("0", "4097", "-2"; an untagged stream is titled after its
// file) and delivers nothing. The rest of that image is the real one.
#include <cstdint>

#include "protocol/stream_handle.h"
#include "stream/delivery.h"
#include "stream/stream_vectors.h"

namespace {

// The title read as a decimal number, with an optional minus sign.
int32_t numberOf(const char* text) {
    const bool negative = *text == '-';
    if (negative) ++text;
    int32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + (*text - '0');
    return negative ? -value : value;
}

}  // namespace

FLAC__StreamDecoderWriteStatus writeCallback(const FLAC__StreamDecoder*, const FLAC__Frame*,
                                             const FLAC__int32* const[], void*) {
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// Nothing is decoded after the metadata.
bool decoderCanProgress(const FLAC__StreamDecoder*) { return false; }

int32_t DecodeStream(PluginBase*, uint32_t handleAddress, void*) {
    return numberOf(abi::pointerAt<StreamHandle>(handleAddress)->title);
}
