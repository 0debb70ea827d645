// The seed corpora of the fuzz targets, written by the fixture generator
// into DIR/play, DIR/examine and DIR/comments. Play and examine seeds are
// small streams of many shapes, sound and damaged, each followed by its
// control bytes; comment seeds are entry lists, one entry per line.
#pragma once

#include <string>

namespace fuzz {

void writeSeedCorpora(const std::string& directory);

}  // namespace fuzz
