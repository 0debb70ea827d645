// play FILE... [-o OUT | --output-dir DIR] [--format KIND] [--from SECONDS] [-f] [--keep-partial]
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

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
    "play", "play FILE... [-o OUT] [OPTIONS]      decode files, to OUT or to nowhere",
    "usage: kestrel-player play FILE... [-o OUT | --output-dir DIR] [--format KIND]\n"
    "                           [--from SECONDS] [-f] [--keep-partial]\n"
    "\n"
    "Opens each FILE through the plug-in, prints what its notification hook\n"
    "receives (format, stream, title, artist, album, display line) and decodes\n"
    "it. FILE - reads the stream from standard input.\n"
    "\n"
    "  -o, --output OUT    write the PCM of the one FILE to OUT: a .wav file\n"
    "                      (little-endian; RF64 above 4 GiB), an .aiff file\n"
    "                      (big-endian), a .raw file (big-endian 16-bit stereo),\n"
    "                      or - for raw big-endian 16-bit stereo on standard\n"
    "                      output (messages then go to standard error)\n"
    "  --output-dir DIR    write each FILE to DIR/NAME.wav (or the --format)\n"
    "  --format KIND       wav, aiff or raw: each FILE's output, beside it unless\n"
    "                      --output-dir is given\n"
    "                      without any of these the stream is decoded to nowhere\n"
    "  --from SECONDS      seek to this whole second first\n"
    "  -f, --force         overwrite an output file that exists\n"
    "  --keep-partial      keep the output of a decode that failed (it is removed)\n"
    "  -h, --help          show this help\n"
    "\n"
    "Long options take their value as the next argument or after '='.\n"
    "On a terminal a progress bar is drawn on standard error.\n",
    runPlay};

namespace {

struct PlayOptions {
    std::vector<std::string> paths;
    std::optional<std::string> destination;  // -o
    std::optional<std::string> outputDir;
    std::optional<OutputKind> format;
    int32_t from = 0;
    bool force = false;
    bool keepPartial = false;
};

// Where one file's PCM goes.
struct Output {
    OutputKind kind;
    std::string destination;
};

int32_t parseSeconds(const std::string& text) {
    int32_t seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size() || seconds < 0)
        throw UsageError("--from needs a whole number of seconds, not '" + displayPath(text) + "'");
    return seconds;
}

OutputKind parseFormat(const std::string& text) {
    if (text == "wav") return OutputKind::Wav;
    if (text == "aiff") return OutputKind::Aiff;
    if (text == "raw") return OutputKind::Raw;
    throw UsageError("--format is wav, aiff or raw, not '" + displayPath(text) + "'");
}

OutputKind kindOfDestination(const std::string& destination) {
    const auto kind = outputKindOf(destination);
    if (!kind)
        throw UsageError("cannot tell the output type of '" + displayPath(destination) +
                         "': use a .wav, .aiff or .raw file, or - for standard output");
    return *kind;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// NAME.KIND for an input NAME.flac (or NAME), in `directory`.
std::string outputBeside(const std::string& input, const std::string& directory, OutputKind kind) {
    std::filesystem::path name = std::filesystem::path(input).filename();
    if (input == "-") name = "standard-input";
    name.replace_extension(fileEndingOf(kind));
    return (std::filesystem::path(directory) / name).string();
}

std::optional<Output> outputOf(const PlayOptions& options, const std::string& input) {
    if (options.destination) return Output{kindOfDestination(*options.destination), *options.destination};
    if (!options.outputDir && !options.format) return std::nullopt;
    const OutputKind kind = options.format.value_or(OutputKind::Wav);
    const std::string directory =
        options.outputDir ? *options.outputDir : std::filesystem::path(input).parent_path().string();
    return Output{kind, outputBeside(input, directory.empty() ? "." : directory, kind)};
}

PlayOptions parsePlay(const Arguments& args) {
    PlayOptions options;
    ArgumentScanner scan(args);
    while (scan.next()) {
        if (scan.isOption("-o") || scan.isOption("--output")) {
            options.destination = scan.value();
            kindOfDestination(*options.destination);
        } else if (scan.isOption("--output-dir")) {
            options.outputDir = scan.value();
        } else if (scan.isOption("--format")) {
            options.format = parseFormat(scan.value());
        } else if (scan.isOption("--from")) {
            options.from = parseSeconds(scan.value());
        } else if (scan.isOption("-f") || scan.isOption("--force")) {
            options.force = true;
        } else if (scan.isOption("--keep-partial")) {
            options.keepPartial = true;
        } else if (scan.atOption()) {
            scan.unknownOption();
        } else {
            options.paths.push_back(scan.current());
        }
    }
    if (options.paths.empty()) throw UsageError("needs a file");
    if (options.destination && (options.outputDir || options.format))
        throw UsageError("-o names one output; --output-dir and --format name one per file");
    if (options.destination && options.paths.size() > 1)
        throw UsageError("-o takes one file; for several use --output-dir DIR or --format KIND");
    const bool readsStandardInput = std::find(options.paths.begin(), options.paths.end(), "-") != options.paths.end();
    if (readsStandardInput && options.format && !options.outputDir)
        throw UsageError("standard input has no directory to write beside: give --output-dir DIR");
    for (const auto& path : options.paths) {
        const auto output = outputOf(options, path);
        if (output && sameFile(path, output->destination))
            throw UsageError("the output would overwrite the file being played");
    }
    return options;
}

void printSummary(std::FILE* out, const std::optional<Output>& output, uint64_t frames, uint32_t rate,
                  uint32_t duration) {
    const double seconds = rate == 0 ? 0.0 : static_cast<double>(frames) / rate;
    char clock[32];
    formatClock(duration, clock, sizeof clock);
    if (!output) {
        std::fprintf(out, "duration %s, %llu frames delivered (%.2f s)\n", duration == 0 ? "unknown" : clock,
                     static_cast<unsigned long long>(frames), seconds);
    } else {
        const std::string where =
            output->kind == OutputKind::StandardOutput ? "standard output" : displayPath(output->destination);
        std::fprintf(out, "wrote %llu frames (%.2f s) to %s\n", static_cast<unsigned long long>(frames), seconds,
                     where.c_str());
    }
}

// One file's decode: refusals and failures say why in one line, and a
// failed decode takes its partial output away unless asked to keep it.
class FilePlayback {
public:
    FilePlayback(host::PluginSession& session, const PlayOptions& options, const std::string& path)
        : session_(session), options_(options), path_(path), output_(outputOf(options, path)) {}

    int run() {
        const bool toStandardOutput = output_ && output_->kind == OutputKind::StandardOutput;
        std::FILE* report = toStandardOutput ? stderr : stdout;
        // The output is created first: nothing is printed for a file whose
        // output cannot be written.
        if (output_) {
            std::string why;
            sink_ = openAudioSink(output_->kind, output_->destination, options_.force, why);
            if (!sink_) {
                reportError(why);
                return kExitFailure;
            }
        }
        HookReport hookReport(report);
        auto stream = PlayerStream::open(session_.client(), path_, &hookReport.hook());
        if (!stream) return fail(refusalReason(path_));

        const uint32_t rate = stream->sampleRate();
        if (rate == 0 && output_ && (output_->kind == OutputKind::Wav || output_->kind == OutputKind::Aiff))
            return fail("the stream states no sample rate, so no WAV or AIFF header can describe it; "
                        "write .raw output instead");
        const uint64_t stated = stream->totalFrames();
        uint64_t expected = stated;
        uint64_t skipped = 0;
        if (options_.from > 0) {
            if (rate == 0) return fail("cannot seek: the stream states no sample rate");
            if (stream->seek(options_.from) < 0) return fail(seekFailure(*stream));
            skipped = uint64_t(options_.from) * rate;
            expected = expected > skipped ? expected - skipped : 0;
        }
        started_ = true;
        if (sink_ && !sink_->start(rate, expected)) return fail(sink_->error(), false);

        ProgressBar progress(::isatty(STDERR_FILENO) == 1, stream->durationSeconds());
        bool writeFailed = false;
        const auto result = stream->decodeAll([&](const unsigned char* pcm, uint32_t frames) {
            if (sink_ && !sink_->write(pcm, frames)) {
                writeFailed = true;
                return false;
            }
            progress.show(stream->positionSeconds());
            return true;
        });
        progress.clear();

        if (writeFailed || (sink_ && !sink_->finish())) return fail(sink_->error(), false);
        printSummary(report, output_, result.frames, rate, stream->durationSeconds());
        if (result.protocolFault) return fail("the plug-in answered an impossible frame count; playback stopped");
        if (result.frames < expected) {
            const std::string counts = std::to_string(result.frames) + " of " + std::to_string(expected) + " frames";
            return fail(stream->decodingError() ? "the stream is damaged: decoding stopped after " + counts
                                                : "the stream ends early: it gave " + counts);
        }
        if (stated != 0 && skipped + result.frames > stated)
            reportFileError(path_, "the stream gave " + std::to_string(skipped + result.frames) +
                                       " frames, more than the " + std::to_string(stated) +
                                       " its stream information states");
        return kExitSuccess;
    }

private:
    std::string seekFailure(const PlayerStream& stream) const {
        const uint32_t duration = stream.durationSeconds();
        if (duration != 0 && uint32_t(options_.from) >= duration) {
            char clock[32];
            formatClock(duration, clock, sizeof clock);
            return "cannot seek to " + std::to_string(options_.from) + " s; the stream is " + clock + " long";
        }
        return "the decoder could not seek to " + std::to_string(options_.from) + " s";
    }

    // One line: why, and what became of the partial output. `aboutFile`
    // names the input file; a write failure names the output itself. An
    // output nothing was written to yet goes without a word.
    int fail(const std::string& why, bool aboutFile = true) {
        std::string line = why;
        if (sink_ && !started_) {
            sink_->discard();
        } else if (sink_ && output_->kind != OutputKind::StandardOutput) {
            if (options_.keepPartial) line += "; kept the partial output " + displayPath(output_->destination);
            else if (sink_->discard()) line += "; removed the partial output " + displayPath(output_->destination);
        }
        if (aboutFile) reportFileError(path_, line);
        else reportError(line);
        return kExitFailure;
    }

    host::PluginSession& session_;
    const PlayOptions& options_;
    const std::string& path_;
    std::optional<Output> output_;
    std::unique_ptr<AudioSink> sink_;
    bool started_ = false;  // the output's header is (being) written
};

int playFiles(const PlayOptions& options) {
    return forEachFile(options.paths, [&](host::PluginSession& session, const std::string& path) {
        return FilePlayback(session, options, path).run();
    });
}

}  // namespace

int runPlay(const Arguments& args) { return playFiles(parsePlay(args)); }

int runDemo() {
    PlayOptions options;
    options.paths = {demoFilePath()};
    if (unreadableReason(options.paths[0])) {
        reportFileError(options.paths[0], "the built-in demo is missing; build the project first");
        return kExitFailure;
    }
    std::printf("playing the built-in demo, %s\n", displayPath(options.paths[0]).c_str());
    return playFiles(options);
}

}  // namespace player
