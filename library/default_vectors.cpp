// Stand-ins for the stream, panel and file vectors: each answers 0. They are
// weak, so the vectors' real definitions replace them at link time.
#include "library/vectors.h"

#define DEFAULT_VECTOR(name) \
    [[gnu::weak]] uint32_t name(abi::Registers&) { return 0; }

DEFAULT_VECTOR(OpenStream)
DEFAULT_VECTOR(CloseStream)
DEFAULT_VECTOR(SeekStream)
DEFAULT_VECTOR(DecodeStream)
DEFAULT_VECTOR(GetAttribute)
DEFAULT_VECTOR(AboutPanel)
DEFAULT_VECTOR(ExamineFile)
