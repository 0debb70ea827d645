// The comment capture and its UTF-8 conversion on raw bytes: the input,
// split at newlines, becomes the entries of a VORBIS_COMMENT block in a
// minimal valid FLAC file, which is opened with a hook and closed. Every
// field must end within its size and every message fit its text.
#include <cstdint>
#include <string>

#include "fuzz/comment_file.h"
#include "fuzz/fuzz_host.h"
#include "protocol/host_conventions.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = fuzz::fileWithComments(fuzz::commentEntries(data, size));
    const fuzz::ScratchFile scratch("comments.flac", file.data(), file.size());
    const std::string& path = scratch.path();

    fuzz::Host host;
    fuzz::CheckingHook hook;
    host::TagList tags;
    tags.add(host::TagHook, hook.hook());
    const uint32_t handle = host.client().openStream(path.c_str(), tags.items());
    fuzz::require(handle != 0, "a valid stream with any comments opens");
    const auto& opened = *abi::pointerAt<const StreamHandle>(handle);
    fuzz::requireTextsTerminated(opened);
    hook.requireSequenceFor(opened);
    host.client().closeStream(handle);
    host.requireNothingLeft();
    return 0;
}
