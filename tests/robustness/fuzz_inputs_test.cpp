// The fuzz targets' own checks, run in the ordinary suites of both targets
// over the seed corpora (the loader's: its hand-made objects and the shipped
// image) and over every input a fuzz run found
// (tests/robustness/inputs/TARGET/): a broken promise aborts the program,
// after it has said which input it was replaying.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "fuzz/loader_seed_objects.h"
#include "fuzz/seed_corpus.h"
#include "sim/loader/auto_init_tables.h"
#include "sim/loader/relocatable_object.h"
#include "sim/loader/resident_scan.h"
#include "tests/fixtures/file_bytes.h"
#include "tests/support/directory_files.h"
#include "tests/support/system_misuse.h"
#include "tests/support/temp_dir.h"

extern "C" int playOneInput(const uint8_t* data, size_t size);
extern "C" int examineOneInput(const uint8_t* data, size_t size);
extern "C" int commentsOneInput(const uint8_t* data, size_t size);
extern "C" int loaderOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

using Target = int (*)(const uint8_t*, size_t);

// Replays `inputs`, then the found inputs of one target; answers how many.
size_t replay(const char* name, Target target, std::vector<fs::path> inputs) {
    const auto found = kt::filesIn(fs::path(KESTREL_FUZZ_INPUTS) / name);
    inputs.insert(inputs.end(), found.begin(), found.end());
    for (const fs::path& input : inputs) {
        std::fprintf(stderr, "replaying %s\n", input.c_str());
        const std::vector<uint8_t> bytes = fixtures::readFile(input.string());
        target(bytes.data(), bytes.size());
    }
    return inputs.size();
}

// Replays the seeds and the found inputs of one target; answers how many.
size_t replay(const char* name, Target target) {
    kt::TempDir seeds;
    fuzz::writeSeedCorpora(seeds.root());
    return replay(name, target, kt::filesIn(fs::path(seeds.root()) / name));
}

// The loader's seeds and found inputs; answers how many of them there are.
size_t replayLoaderInputs() {
    kt::TempDir seeds;
    std::vector<fs::path> inputs;
    for (const fuzz::SeedObject& object : fuzz::loaderSeedObjects()) {
        inputs.push_back(seeds.path(object.name));
        std::ofstream(inputs.back(), std::ios::binary)
            .write(reinterpret_cast<const char*>(object.bytes.data()), static_cast<std::streamsize>(object.bytes.size()));
    }
    inputs.push_back(KESTREL_SHIPPED_IMAGE);
    return replay("loader", loaderOneInput, inputs);
}

TEST(FuzzInputs, Play) { EXPECT_GT(replay("play", playOneInput), 0u); }
TEST(FuzzInputs, Examine) { EXPECT_GT(replay("examine", examineOneInput), 0u); }
TEST(FuzzInputs, Comments) { EXPECT_GT(replay("comments", commentsOneInput), 0u); }
// The found inputs are there to be replayed: a directory emptied by
// mistake shows as a count no larger than the seeds'.
TEST(FuzzInputs, Loader) {
    EXPECT_GT(replayLoaderInputs(), fuzz::loaderSeedObjects().size() + 1);
}

// The hand-made seeds are whole libraries to the loader, so that mutating
// them reaches past its first checks.
TEST(FuzzInputs, TheLoaderSeedsLoadAsLibraries) {
    for (const fuzz::SeedObject& object : fuzz::loaderSeedObjects()) {
        SCOPED_TRACE(object.name);
        const sim::loader::RelocationResult loaded = sim::loader::loadRelocatable(object.bytes);
        ASSERT_NE(loaded.object, nullptr) << loaded.refusal;
        const abi::Resident* tag = sim::loader::findResident(loaded.object->regions());
        ASSERT_NE(tag, nullptr);
        sim::loader::AutoInitTables tables;
        std::string refusal;
        EXPECT_TRUE(sim::loader::readAutoInit(*tag, loaded.object->regions(), tables, refusal)) << refusal;
        EXPECT_EQ(tables.entries.size(), 4u);
    }
}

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
