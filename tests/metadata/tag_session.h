// The plug-in host of the tests with a scratch directory for small fixtures
// carrying chosen Vorbis comments.
#pragma once

#include <string>
#include <vector>

#include "protocol/stream_handle.h"
#include "tests/fixtures/flac_writer.h"
#include "tests/metadata/case_name.h"
#include "tests/support/plugin_host.h"
#include "tests/support/temp_dir.h"

namespace metadata_test {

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
    kt::PluginHost& host() { return host_; }
    sim::System& system() { return host_.system(); }
    const host::PluginClient& client() const { return host_.client(); }
    std::string pathOf(const std::string& name) const { return directory_.path(name); }

    std::string writeFixture(const std::string& name, const fixtures::FlacSpec& spec) {
        const std::string path = pathOf(name);
        fixtures::writeFlac(path, spec);
        return path;
    }
    std::string writeFixture(const std::string& name, const std::vector<std::string>& comments) {
        return writeFixture(name, smallSpec(comments));
    }

    // OpenStream, with the host's collecting hook or without any.
    const StreamHandle* open(const std::string& path, bool withHook = false) {
        kt::OpenOptions options;
        options.withHook = withHook;
        return abi::pointerAt<const StreamHandle>(host_.openStream(path, options));
    }
    void close(const StreamHandle* handle) { client().closeStream(abi::addressOf(handle)); }

private:
    kt::TempDir directory_;
    kt::PluginHost host_;
};

}  // namespace metadata_test
