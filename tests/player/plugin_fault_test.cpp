// A plug-in that breaks DecodeStream's rule: play and verify say which way,
// in one line, and fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/player/player_run.h"
#include "tests/support/temp_dir.h"

namespace player_test {
namespace {

// A copy of the player in scratch/bin, which opens the plug-in that breaks
// the rule from scratch/libs.
std::string playerWithRuleBreakingPlugin(const kt::TempDir& scratch) {
    std::filesystem::create_directory(scratch.path("bin"));
    std::filesystem::create_directory(scratch.path("libs"));
    std::filesystem::copy_file(KESTREL_RULE_BREAKING_PLUGIN, scratch.path("libs/kestrel"));
    const std::string copy = scratch.path("bin/kestrel-player");
    std::filesystem::copy_file(KESTREL_PLAYER, copy);
    return copy;
}

// The plug-in answers every call with the number its stream's title names:
// the untagged stream's file name.
TEST(PlayerPluginFault, EachBrokenRuleIsSaidAsWhatHappened) {
    struct Case {
        const char* answer;
        const char* why;
    };
    const Case cases[] = {
        {"0", "the plug-in stalled: it had nothing ready 17 times in a row"},
        {"4097", "the plug-in answered an impossible frame count, 4097 (a call gives -1 to 4096)"},
        {"-2", "the plug-in answered an impossible frame count, -2 (a call gives -1 to 4096)"},
    };
    kt::TempDir scratch;
    const std::string player = playerWithRuleBreakingPlugin(scratch);
    for (const Case& c : cases) {
        const std::string path = scratch.path(std::string(c.answer) + ".flac");
        std::filesystem::copy_file(streams().mono.path, path);
        const std::string prefix = "kestrel-player: " + path + ": ";

        const std::string output = scratch.path(std::string(c.answer) + ".wav");
        const PlayerRun play = runPlayerAt(player, {"play", path, "-o", output, "-s"});
        EXPECT_EQ(play.exitCode, 1) << c.answer;
        ASSERT_EQ(play.errLines().size(), 1u) << c.answer << ": " << play.err;
        EXPECT_EQ(play.errLines()[0].rfind(prefix + c.why + "; playback stopped", 0), 0u) << play.err;
        EXPECT_FALSE(std::filesystem::exists(output)) << c.answer;

        const PlayerRun verify = runPlayerAt(player, {"verify", path});
        EXPECT_EQ(verify.exitCode, 1) << c.answer;
        EXPECT_EQ(verify.out, path + ": DAMAGED\n") << c.answer;
        ASSERT_EQ(verify.errLines().size(), 1u) << c.answer << ": " << verify.err;
        EXPECT_EQ(verify.errLines()[0], prefix + c.why) << verify.err;
    }
}

}  // namespace
}  // namespace player_test
