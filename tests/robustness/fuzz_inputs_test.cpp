// The fuzz targets' own checks, run in the ordinary suites of both targets
// over the seed corpora and over every input a fuzz run found
// (tests/robustness/inputs/TARGET/): a broken promise aborts the program,
// after it has said which input it was replaying.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "fuzz/seed_corpus.h"
#include "tests/fixtures/file_bytes.h"
#include "tests/support/system_misuse.h"
#include "tests/support/temp_dir.h"

extern "C" int playOneInput(const uint8_t* data, size_t size);
extern "C" int examineOneInput(const uint8_t* data, size_t size);
extern "C" int commentsOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputsIn(const fs::path& directory) {
    std::vector<fs::path> files;
    if (!fs::is_directory(directory)) return files;
    for (const auto& entry : fs::directory_iterator(directory)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

using Target = int (*)(const uint8_t*, size_t);

// Replays the seeds and the found inputs of one target; answers how many.
size_t replay(const char* name, Target target) {
    kt::TempDir seeds;
    fuzz::writeSeedCorpora(seeds.root());
    std::vector<fs::path> inputs = inputsIn(fs::path(seeds.root()) / name);
    const auto found = inputsIn(fs::path(KESTREL_FUZZ_INPUTS) / name);
    inputs.insert(inputs.end(), found.begin(), found.end());
    for (const fs::path& input : inputs) {
        std::fprintf(stderr, "replaying %s\n", input.c_str());
        const std::vector<uint8_t> bytes = fixtures::readFile(input.string());
        target(bytes.data(), bytes.size());
    }
    return inputs.size();
}

TEST(FuzzInputs, Play) { EXPECT_GT(replay("play", playOneInput), 0u); }
TEST(FuzzInputs, Examine) { EXPECT_GT(replay("examine", examineOneInput), 0u); }
TEST(FuzzInputs, Comments) { EXPECT_GT(replay("comments", commentsOneInput), 0u); }

// The targets' end-of-input check sees a dos handle closed twice.
TEST(FuzzHostDeathTest, ADosHandleClosedTwiceEndsTheRun) {
    kt::TempDir dir;
    EXPECT_DEATH(
        {
            fuzz::Host host;
            kt::closeDosHandleTwice(host.system(), dir.path("file"));
            host.requireNothingLeft();
        },
        "fuzz invariant broken: dos misuse: ");
}

}  // namespace
