// play FILE [-o OUT] [--from SECONDS]
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <optional>

#include "player/commands/commands.h"
#include "player/player_audio_file.h"
#include "player/player_cli.h"
#include "player/player_hook_report.h"
#include "player/player_paths.h"
#include "player/player_progress.h"
#include "player/player_refusal.h"
#include "player/player_session.h"
#include "player/player_stream.h"

namespace player {

const Command kPlayCommand{
    "play", "play FILE [-o OUT] [--from SECONDS]   decode a file, to OUT or to nowhere",
    "usage: kestrel-player play FILE [-o OUT] [--from SECONDS]\n"
    "\n"
    "Opens FILE through the plug-in, prints what its notification hook receives\n"
    "(format, stream, title, artist, album, display line) and decodes it.\n"
    "\n"
    "  -o OUT          write the PCM to OUT: a .wav file (little-endian), an\n"
    "                  .aiff file (big-endian), a .raw file (big-endian 16-bit\n"
    "                  stereo), or - for raw big-endian 16-bit stereo on standard\n"
    "                  output (messages then go to standard error)\n"
    "                  without -o the stream is decoded to nowhere\n"
    "  --from SECONDS  seek to this whole second first\n"
    "  -h, --help      show this help\n"
    "\n"
    "On a terminal a progress bar is drawn on standard error.\n",
    runPlay};

namespace {

struct PlayOptions {
    std::string path;
    std::optional<std::string> destination;
    std::optional<OutputKind> kind;
    int32_t from = 0;
};

int32_t parseSeconds(const std::string& text) {
    int32_t seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size() || seconds < 0)
        throw UsageError("--from needs a whole number of seconds, not '" + displayPath(text) + "'");
    return seconds;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

PlayOptions parsePlay(const Arguments& args) {
    PlayOptions options;
    bool havePath = false;
    ArgumentScanner scan(args);
    while (scan.next()) {
        if (scan.isOption("-o") || scan.isOption("--output")) {
            options.destination = scan.value();
            options.kind = outputKindOf(*options.destination);
            if (!options.kind)
                throw UsageError("cannot tell the output type of '" + displayPath(*options.destination) +
                                 "': use a .wav, .aiff or .raw file, or - for standard output");
        } else if (scan.isOption("--from")) {
            options.from = parseSeconds(scan.value());
        } else if (scan.atOption()) {
            scan.unknownOption();
        } else if (havePath) {
            throw UsageError("takes one file");
        } else {
            options.path = scan.current();
            havePath = true;
        }
    }
    if (!havePath) throw UsageError("needs a file");
    if (options.destination && sameFile(options.path, *options.destination))
        throw UsageError("the output would overwrite the file being played");
    return options;
}

void printSummary(std::FILE* out, const PlayOptions& options, uint64_t frames, uint32_t rate, uint32_t duration) {
    const double seconds = rate == 0 ? 0.0 : static_cast<double>(frames) / rate;
    char clock[32];
    formatClock(duration, clock, sizeof clock);
    if (!options.destination) {
        std::fprintf(out, "duration %s, %llu frames delivered (%.2f s)\n", clock,
                     static_cast<unsigned long long>(frames), seconds);
    } else {
        const std::string where =
            *options.kind == OutputKind::StandardOutput ? "standard output" : displayPath(*options.destination);
        std::fprintf(out, "wrote %llu frames (%.2f s) to %s\n", static_cast<unsigned long long>(frames), seconds,
                     where.c_str());
    }
}

int play(PluginSession& session, const PlayOptions& options) {
    const bool toStandardOutput = options.kind == OutputKind::StandardOutput;
    std::FILE* report = toStandardOutput ? stderr : stdout;
    HookReport hookReport(report);
    auto stream = PlayerStream::open(session.client(), options.path, &hookReport.hook());
    if (!stream) {
        reportFileError(options.path, refusalReason(options.path));
        return kExitFailure;
    }

    const uint32_t rate = stream->sampleRate();
    uint64_t expected = stream->totalFrames();
    if (options.from > 0) {
        if (stream->seek(options.from) < 0) {
            char clock[32];
            formatClock(stream->durationSeconds(), clock, sizeof clock);
            reportFileError(options.path, "cannot seek to " + std::to_string(options.from) +
                                              " s; the stream is " + clock + " long");
            return kExitFailure;
        }
        const uint64_t skipped = uint64_t(options.from) * rate;
        expected = expected > skipped ? expected - skipped : 0;
    }

    std::unique_ptr<AudioSink> sink;
    std::string why;
    if (options.destination) {
        sink = openAudioSink(*options.kind, *options.destination, rate, expected, why);
        if (!sink) {
            reportError(why);
            return kExitFailure;
        }
    }

    ProgressBar progress(::isatty(STDERR_FILENO) == 1, stream->durationSeconds());
    bool writeFailed = false;
    const auto result = stream->decodeAll([&](const unsigned char* pcm, uint32_t frames) {
        if (sink && !sink->write(pcm, frames)) {
            writeFailed = true;
            return false;
        }
        progress.show(stream->positionSeconds());
        return true;
    });
    progress.clear();

    if (writeFailed || (sink && !sink->finish())) {
        reportError(sink->error());
        return kExitFailure;
    }
    printSummary(report, options, result.frames, rate, stream->durationSeconds());
    if (result.protocolFault) {
        reportFileError(options.path, "the plug-in answered an impossible frame count; playback stopped");
        return kExitFailure;
    }
    if (result.frames < expected) {
        const std::string counts = std::to_string(result.frames) + " of " + std::to_string(expected) + " frames";
        reportFileError(options.path, stream->decodingError()
                                          ? "the stream is damaged: decoding stopped after " + counts
                                          : "the stream ends early: it gave " + counts);
        return kExitFailure;
    }
    return kExitSuccess;
}

int playFile(const PlayOptions& options) {
    return forEachFile({options.path}, [&](PluginSession& session, const std::string&) { return play(session, options); });
}

}  // namespace

int runPlay(const Arguments& args) { return playFile(parsePlay(args)); }

int runDemo() {
    PlayOptions options;
    options.path = demoFilePath();
    if (unreadableReason(options.path)) {
        reportFileError(options.path, "the built-in demo is missing; build the project first");
        return kExitFailure;
    }
    std::printf("playing the built-in demo, %s\n", displayPath(options.path).c_str());
    return playFile(options);
}

}  // namespace player
