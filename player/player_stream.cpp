/*
 * Opens a stream by translating its name to the system's character set, passing a hook tag and
 * keeping the handle until destruction. decodeAll lends the decode loop a buffer and turns its
 * outcome into a Result. The client is held by reference, so it must outlive the stream.
 */
#include "player/player_stream.h"

#include <string>
#include <vector>

#include "host/decode_loop.h"
#include "sim/dos/local_charset.h"

namespace player {

namespace {

// The line for a loop that the plug-in ended against the rule.
std::string faultOf(const host::DecodeRun& run) {
    switch (run.end) {
    case host::DecodeEnd::Stalled:
        return "the plug-in stalled: it had nothing ready " + std::to_string(host::kMaxNothingReadyInARow + 1) +
               " times in a row";
    case host::DecodeEnd::Broken:
        return "the plug-in answered an impossible frame count, " + std::to_string(run.lastAnswer) +
               " (a call gives -1 to " + std::to_string(host::MaxFramesPerCall) + ")";
    case host::DecodeEnd::End:
    // Neither is a fault: the stream ran out or the sink declined more.
    case host::DecodeEnd::Stopped:
        break;
    }
    return "";
}

}  // namespace

std::unique_ptr<PlayerStream> PlayerStream::open(const host::PluginClient& client, const std::string& path,
                                                 host::NotificationHook* hook) {
    const auto local = sim::localTextOf(path);
    if (!local) return nullptr;
    std::unique_ptr<PlayerStream> stream(new PlayerStream(client));
    // The silent hook is a member, so it still exists when the destructor closes the handle.
    if (hook == nullptr) hook = &stream->silentHook_;
    host::TagList tags;
    tags.add(host::TagHook, hook->hook());
    stream->handle_ = client.openStream(local->c_str(), tags.items());
    // The destructor runs on this return too and skips a handle of 0.
    if (stream->handle_ == 0) return nullptr;
    return stream;
}

PlayerStream::~PlayerStream() {
    if (handle_ != 0) client_.closeStream(handle_);
}

PlayerStream::Result PlayerStream::decodeAll(const Sink& sink) const {
    // Room beyond the largest answer, so a plug-in that overran would hit
    // spare bytes rather than the player's other memory.
    std::vector<unsigned char> block(2 * host::MaxFramesPerCall * host::BytesPerFrame);
    // block holds 2 * 4096 * 4 = 32768 bytes, while a full answer takes 16384.
    const host::DecodeRun run = host::decodeLoop(client_, handle_, block.data(), sink);
    Result result;
    result.frames = run.frames;
    result.complete = run.ended();
    result.fault = faultOf(run);
    return result;
}

}  // namespace player
