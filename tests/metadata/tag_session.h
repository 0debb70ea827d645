// A booted system with the plug-in open, and small fixtures carrying chosen
// Vorbis comments, for the metadata tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "player/plugin_client.h"
#include "sim/system.h"
#include "stream/stream_handle.h"
#include "tests/fixtures/flac_writer.h"
#include "tests/metadata/case_name.h"

namespace tagtest {

// Short stereo audio: a frame or two, so opening and decoding stay fast.
inline fixtures::FlacSpec smallSpec(std::vector<std::string> comments) {
    fixtures::FlacSpec spec;
    spec.sampleRate = 8000;
    spec.channels = 2;
    spec.frames = 2048;
    spec.blockSize = 1024;
    spec.comments = std::move(comments);
    return spec;
}

class TagSession {
public:
    TagSession() : base_(system_.openLibrary("kestrel", 4)), client_(base_) {
        static int serial = 0;
        directory_ = std::filesystem::path(testing::TempDir()) /
                     ("kestrel-metadata-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        std::filesystem::create_directories(directory_);
        EXPECT_NE(base_, nullptr);
    }
    ~TagSession() {
        if (base_ != nullptr) system_.closeLibrary(base_);
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    TagSession(const TagSession&) = delete;
    TagSession& operator=(const TagSession&) = delete;

    sim::System& system() { return system_; }
    const host::PluginClient& client() const { return client_; }
    std::string pathOf(const std::string& name) const { return (directory_ / name).string(); }

    std::string writeFixture(const std::string& name, const fixtures::FlacSpec& spec) {
        const std::string path = pathOf(name);
        fixtures::writeFlac(path, spec);
        return path;
    }
    std::string writeFixture(const std::string& name, const std::vector<std::string>& comments) {
        return writeFixture(name, smallSpec(comments));
    }

    const StreamHandle* open(const std::string& path, const abi::TagItem* tags = nullptr) {
        host::TagList none;
        const uint32_t handle = client_.openStream(path.c_str(), tags != nullptr ? tags : none.items());
        return abi::pointerAt<const StreamHandle>(handle);
    }
    void close(const StreamHandle* handle) { client_.closeStream(abi::addressOf(handle)); }

private:
    sim::System system_;
    abi::Library* base_;
    host::PluginClient client_;
    std::filesystem::path directory_;
};

}  // namespace tagtest
