// info [--json] FILE...
#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include "player/commands/commands.h"
#include "player/player_cli.h"
#include "player/player_refusal.h"
#include "player/player_session.h"
#include "player/player_standard_output.h"
#include "player/player_stream.h"
#include "player/player_text.h"
#include "sim/dos/local_charset.h"

namespace player {

const Command kInfoCommand{
    "info", "info [--json] FILE...                examine files without playing them",
    "usage: kestrel-player info [--json] FILE...\n"
    "\n"
    "Asks the plug-in every file information query for each FILE (size, length,\n"
    "format, artist, title, album, date and the file system's comment of the\n"
    "file), then opens it as a stream and reads what the plug-in publishes\n"
    "about it: sample rate, channels and duration. FILE - reads standard input.\n"
    "\n"
    "  --json      JSON Lines: one object per file and line, with the keys path,\n"
    "              size_bytes, length_s, format, artist, title, album, date,\n"
    "              comment (null when absent), sample_rate_hz, channels and\n"
    "              duration_s (null when the stream states no length); a refused\n"
    "              file gives {\"path\": ..., \"error\": ...}\n"
    "  -h, --help  show this help\n",
    runInfo};

namespace {

constexpr size_t kTextBuffer = 128;
// Room for four characters and the terminator.
constexpr size_t kFormatBuffer = 5;
constexpr size_t kCommentBuffer = 80;

// The host's buffers for one ExamineFile call, laid out as the queries say.
struct FileAnswers {
    // The plug-in stores big-endian words here, so they are read through get(). The zero start
    // values matter: a query left unanswered then reads as 0 or as an empty text.
    abi::Be32 size = 0u;
    abi::Be32 length = 0u;
    std::array<char, kFormatBuffer> format{};
    std::array<char, kTextBuffer> artist{};
    std::array<char, kTextBuffer> title{};
    std::array<char, kTextBuffer> album{};
    std::array<char, kTextBuffer> date{};
    std::array<char, kCommentBuffer> comment{};
};

// N is deduced from the array, so the read limit follows each buffer's own size and stays right
// when a constant above changes.
template <size_t N>
std::string utf8Of(const std::array<char, N>& buffer) {
    return latin1ToUtf8(boundedText(buffer.data(), N));
}

// What the plug-in publishes about the opened stream (its InfoBlock).
struct StreamAnswers {
    uint32_t sampleRate = 0;
    uint32_t channels = 0;
    uint32_t durationSeconds = 0;
    bool lengthKnown = false;  // STREAMINFO states the number of samples (0 says nothing)
};

// The list holds the addresses of the fields of answers, and the plug-in writes straight into
// them, so answers must stay in place until examineFile returns. Each buffer has to be as large as
// its query expects.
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
    const auto local = sim::localTextOf(path);
    // A path without a local form fails here before the plug-in is asked. Otherwise only the
    // answer 1 counts as success. The named local keeps the text behind c_str() alive during the
    // call.
    return local && client.examineFile(local->c_str(), queries.items()) == 1;
}

std::optional<StreamAnswers> openedStream(const host::PluginClient& client, const std::string& path) {
    const auto stream = PlayerStream::open(client, path, nullptr);
    if (!stream) return std::nullopt;
    // The numbers are copied out because the stream is not kept beyond this function. A total of 0
    // frames means the length is not stated, so lengthKnown becomes false.
    return StreamAnswers{stream->sampleRate(), stream->channels(), stream->durationSeconds(),
                         stream->totalFrames() != 0};
}

// A text answer as a JSON value: null when the plug-in left it empty.
template <size_t N>
std::string jsonText(const std::array<char, N>& buffer) {
    const std::string utf8 = utf8Of(buffer);
    // jsonString supplies the quotes, so that null can stand as a bare word.
    return utf8.empty() ? "null" : jsonString(utf8);
}

// Seconds of a stream's length, or what to say when it states none.
std::string secondsOrUnknown(uint32_t seconds, bool known, const char* unknown) {
    // The flag decides, not the number: 215 with known set gives "215", 0 with known set gives
    // "0", and any number without it gives the caller's word.
    return known ? std::to_string(seconds) : unknown;
}

// length_s comes from the file query and duration_s from the opened stream, but the stream's
// lengthKnown decides for both whether a number or null is printed.
void printJson(const std::string& path, const FileAnswers& a, const StreamAnswers& s) {
    // The %s places take finished JSON values, hence no quotes around them in the format. The
    // temporary strings behind the c_str() calls live until the end of this statement. Arguments
    // must keep the order of the keys.
    std::printf("{\"path\":%s,\"size_bytes\":%u,\"length_s\":%s,\"format\":%s,\"artist\":%s,\"title\":%s,"
                "\"album\":%s,\"date\":%s,\"comment\":%s,\"sample_rate_hz\":%u,\"channels\":%u,"
                "\"duration_s\":%s}\n",
                jsonString(validUtf8(shownPath(path))).c_str(), static_cast<unsigned>(a.size.get()),
                secondsOrUnknown(a.length.get(), s.lengthKnown, "null").c_str(), jsonText(a.format).c_str(),
                jsonText(a.artist).c_str(), jsonText(a.title).c_str(), jsonText(a.album).c_str(),
                jsonText(a.date).c_str(), jsonText(a.comment).c_str(), static_cast<unsigned>(s.sampleRate),
                static_cast<unsigned>(s.channels), secondsOrUnknown(s.durationSeconds, s.lengthKnown, "null").c_str());
}

// The path goes through the same conversions as in printJson, so a file is named alike whether it
// succeeds or fails.
void printJsonError(const std::string& path, const std::string& why) {
    std::printf("{\"path\":%s,\"error\":%s}\n", jsonString(validUtf8(shownPath(path))).c_str(),
                jsonString(why).c_str());
}

void printText(const std::string& path, const FileAnswers& a, const StreamAnswers& s) {
    // Width 9 fits the longest labels, "channels:" and "duration:", so all values start in the
    // same column. Every value passes through terminalSafe, as the texts come from the examined
    // file.
    const auto line = [](const char* label, const std::string& utf8) {
        std::printf("  %-9s %s\n", label, terminalSafe(utf8).c_str());
    };
    std::printf("%s\n", displayPath(path).c_str());
    line("size:", std::to_string(a.size.get()) + " bytes");
    const auto seconds = [&](uint32_t value) {
        return s.lengthKnown ? std::to_string(value) + " s" : std::string("unknown");
    };
    line("length:", seconds(a.length.get()));
    line("format:", utf8Of(a.format));
    line("artist:", utf8Of(a.artist));
    line("title:", utf8Of(a.title));
    line("album:", utf8Of(a.album));
    line("date:", utf8Of(a.date));
    line("comment:", utf8Of(a.comment));
    line("rate:", std::to_string(s.sampleRate) + " Hz");
    line("channels:", std::to_string(s.channels));
    line("duration:", seconds(s.durationSeconds));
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
    // Checked before forEachFile starts, so a call without files prints nothing per file.
    if (paths.empty()) throw UsageError("needs at least one file");

    return forEachFile(paths, [json](host::PluginSession& session, const std::string& path) {
        FileAnswers answers;
        const bool examined = examine(session.client(), path, answers);
        // The stream is opened only after a successful examination. An empty result therefore
        // covers both failures, and one branch below handles them.
        const auto stream = examined ? openedStream(session.client(), path) : std::nullopt;
        if (!stream) {
            // The reason is worked out from the path alone; neither failed step passes one on.
            const std::string why = refusalReason(path);
            reportFileError(path, why);
            if (json) printJsonError(path, why);
            // Flushed after each file, refused or not, so that a program reading the output
            // through a pipe gets each result when it is finished.
            flushStandardOutput();
            return kExitFailure;
        }
        if (json) printJson(path, answers, *stream);
        else printText(path, answers, *stream);
        flushStandardOutput();
        return kExitSuccess;
    }, [json](const std::string& path, const std::string& why) {
        // Takes the failures that forEachFile reports with its own reason. Only the JSON object is
        // added, so the file still has its line in the output.
        if (json) printJsonError(path, why);
    });
}

}  // namespace player
