#include "tests/support/plugin_host.h"

#include <cstring>
#include <sstream>

#include "library/host_conventions.h"

namespace kt {
namespace {

constexpr const char* kPluginName = "kestrel";
constexpr size_t kBufferBytes = host::MaxFramesPerCall * host::BytesPerFrame;
constexpr size_t kGuardBytes = 64;
constexpr uint8_t kGuard = 0xA5;

}  // namespace

PluginHost::PluginHost(sim::BootConfig config, bool openNow)
    : system_(std::move(config)), hook_([this](const host::ReceivedMessage& m) { messages_.push_back(m); }) {
    if (openNow) {
        EXPECT_TRUE(openPlugin()) << "the plug-in did not open";
    }
}

PluginHost::~PluginHost() { closePlugin(); }

bool PluginHost::openPlugin() {
    if (!base_) {
        base_ = system_.openLibrary(kPluginName, 0);
        if (base_) client_.emplace(base_);
    }
    return base_ != nullptr;
}

void PluginHost::closePlugin() {
    if (!base_) return;
    system_.closeLibrary(base_);
    base_ = nullptr;
    client_.reset();
}

const host::PluginClient& PluginHost::client() const {
    if (!client_) throw std::logic_error("the plug-in is not open");
    return *client_;
}

uint32_t PluginHost::openStream(const std::string& path, const OpenOptions& options) {
    host::TagList tags;
    if (options.withHook) tags.add(host::TagHook, hook());
    if (options.hostValue) tags.add(host::TagHostValue, *options.hostValue);
    return client().openStream(path.c_str(), tags.items());
}

Playback PluginHost::playToEnd(uint32_t handle, uint32_t maxCalls) {
    Playback playback;
    std::vector<uint8_t> buffer(kBufferBytes + kGuardBytes);
    for (uint32_t call = 0; call < maxCalls; ++call) {
        std::memset(buffer.data() + kBufferBytes, kGuard, kGuardBytes);
        const int32_t n = client().decodeStream(handle, buffer.data());
        playback.results.push_back(n);
        for (size_t i = kBufferBytes; i < buffer.size(); ++i) playback.overran |= buffer[i] != kGuard;
        if (n < 1 || n > static_cast<int32_t>(host::MaxFramesPerCall)) {
            playback.ended = n == -1;
            break;
        }
        playback.pcm.insert(playback.pcm.end(), buffer.begin(), buffer.begin() + n * host::BytesPerFrame);
    }
    return playback;
}

::testing::AssertionResult PluginHost::nothingLeft() {
    std::ostringstream problems;
    const sim::TaskAccount task = system_.memory().currentTask();
    if (task.liveAllocations != 0) {
        problems << task.liveAllocations << " task-pooled allocations (" << task.liveBytes << " bytes) alive; ";
    }
    if (const uint32_t files = system_.dos().openFiles()) problems << files << " files open; ";
    for (const auto& error : system_.memory().errors()) problems << "memory misuse: " << error << "; ";
    for (const auto& error : system_.semaphoreErrors()) problems << "semaphore misuse: " << error << "; ";
    for (const auto& error : system_.callErrors()) problems << "call misuse: " << error << "; ";
    for (const auto& error : system_.dos().errors()) problems << "dos misuse: " << error << "; ";
    const std::string text = problems.str();
    if (text.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << text;
}

::testing::AssertionResult PluginHost::closeAndCheck() {
    closePlugin();
    ::testing::AssertionResult result = nothingLeft();
    const uint32_t objects = system_.muimaster().liveObjects();
    if (objects == 0) return result;
    if (result) return ::testing::AssertionFailure() << objects << " MUI objects alive";
    return result << objects << " MUI objects alive";
}

}  // namespace kt
