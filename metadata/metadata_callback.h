// libFLAC's metadata callback: records STREAMINFO and picks TITLE, ALBUM,
// ARTIST and DATE out of the Vorbis comments.
#pragma once

#include <FLAC/stream_decoder.h>

void metadataCallback(const FLAC__StreamDecoder* decoder, const FLAC__StreamMetadata* block,
                      void* clientData);
