#include "player/player_stream.h"

#include <vector>

#include "sim/dos/local_charset.h"

namespace player {

namespace {
// A well-behaved plug-in never answers 0 frames for long; bound it so a
// faulty one cannot keep the player spinning.
constexpr int kMaxEmptyAnswers = 1 << 16;
}  // namespace

std::unique_ptr<PlayerStream> PlayerStream::open(const host::PluginClient& client, const std::string& path,
                                                 host::NotificationHook* hook) {
    const auto local = sim::localTextOf(path);
    if (!local) return nullptr;
    std::unique_ptr<PlayerStream> stream(new PlayerStream(client));
    if (hook == nullptr) hook = &stream->silentHook_;
    host::TagList tags;
    tags.add(host::TagHook, hook->hook());
    stream->handle_ = client.openStream(local->c_str(), tags.items());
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
    Result result;
    int emptyAnswers = 0;
    for (;;) {
        const int32_t frames = client_.decodeStream(handle_, block.data());
        if (frames < 0) {
            result.complete = true;
            return result;
        }
        if (static_cast<uint32_t>(frames) > host::MaxFramesPerCall) {
            result.protocolFault = true;
            return result;
        }
        if (frames == 0) {
            if (++emptyAnswers > kMaxEmptyAnswers) {
                result.protocolFault = true;
                return result;
            }
            continue;
        }
        emptyAnswers = 0;
        result.frames += static_cast<uint32_t>(frames);
        if (!sink(block.data(), static_cast<uint32_t>(frames))) return result;
    }
}

}  // namespace player
