// info [--json] FILE...
#include <array>
#include <cstdio>
#include <string>

#include "player/commands/commands.h"
#include "player/player_cli.h"
#include "player/player_refusal.h"
#include "player/player_session.h"
#include "player/player_text.h"

namespace player {

const Command kInfoCommand{
    "info", "info [--json] FILE...                examine files without playing them",
    "usage: kestrel-player info [--json] FILE...\n"
    "\n"
    "Asks the plug-in every file information query for each FILE: size, length,\n"
    "format, artist, title, album, date and the file's comment.\n"
    "\n"
    "  --json      one JSON object per file and line, with the keys path, size,\n"
    "              length, format, artist, title, album, date and comment\n"
    "  -h, --help  show this help\n",
    runInfo};

namespace {

constexpr size_t kTextBuffer = 128;
constexpr size_t kFormatBuffer = 5;
constexpr size_t kCommentBuffer = 80;

// The host's buffers for one ExamineFile call, laid out as the queries say.
struct FileAnswers {
    abi::Be32 size = 0u;
    abi::Be32 length = 0u;
    std::array<char, kFormatBuffer> format{};
    std::array<char, kTextBuffer> artist{};
    std::array<char, kTextBuffer> title{};
    std::array<char, kTextBuffer> album{};
    std::array<char, kTextBuffer> date{};
    std::array<char, kCommentBuffer> comment{};
};

template <size_t N>
std::string utf8Of(const std::array<char, N>& buffer) {
    return latin1ToUtf8(boundedText(buffer.data(), N));
}

bool examine(const host::PluginClient& client, const std::string& path, FileAnswers& answers) {
    host::TagList queries;
    queries.add(host::QueryFileSize, &answers.size)
        .add(host::QueryLength, &answers.length)
        .add(host::QueryFormat, answers.format.data())
        .add(host::QueryArtist, answers.artist.data())
        .add(host::QueryTitle, answers.title.data())
        .add(host::QueryAlbum, answers.album.data())
        .add(host::QueryDate, answers.date.data())
        .add(host::QueryComment, answers.comment.data());
    return client.examineFile(path.c_str(), queries.items()) == 1;
}

void printJson(const std::string& path, const FileAnswers& a) {
    std::printf("{\"path\":%s,\"size\":%u,\"length\":%u,\"format\":%s,\"artist\":%s,\"title\":%s,"
                "\"album\":%s,\"date\":%s,\"comment\":%s}\n",
                jsonString(validUtf8(path)).c_str(), static_cast<unsigned>(a.size.get()),
                static_cast<unsigned>(a.length.get()), jsonString(utf8Of(a.format)).c_str(),
                jsonString(utf8Of(a.artist)).c_str(), jsonString(utf8Of(a.title)).c_str(),
                jsonString(utf8Of(a.album)).c_str(), jsonString(utf8Of(a.date)).c_str(),
                jsonString(utf8Of(a.comment)).c_str());
}

void printText(const std::string& path, const FileAnswers& a) {
    const auto line = [](const char* label, const std::string& utf8) {
        std::printf("  %-8s %s\n", label, terminalSafe(utf8).c_str());
    };
    std::printf("%s\n", displayPath(path).c_str());
    line("size:", std::to_string(a.size.get()) + " bytes");
    line("length:", std::to_string(a.length.get()) + " s");
    line("format:", utf8Of(a.format));
    line("artist:", utf8Of(a.artist));
    line("title:", utf8Of(a.title));
    line("album:", utf8Of(a.album));
    line("date:", utf8Of(a.date));
    line("comment:", utf8Of(a.comment));
}

}  // namespace

int runInfo(const Arguments& args) {
    bool json = false;
    std::vector<std::string> paths;
    ArgumentScanner scan(args);
    while (scan.next()) {
        if (scan.isOption("--json")) json = true;
        else if (scan.atOption()) scan.unknownOption();
        else paths.push_back(scan.current());
    }
    if (paths.empty()) throw UsageError("needs at least one file");

    return forEachFile(paths, [json](PluginSession& session, const std::string& path) {
        FileAnswers answers;
        if (!examine(session.client(), path, answers)) {
            reportFileError(path, refusalReason(path));
            return kExitFailure;
        }
        if (json) printJson(path, answers);
        else printText(path, answers);
        std::fflush(stdout);
        return kExitSuccess;
    });
}

}  // namespace player
