// play FILE... [-o OUT | --output-dir DIR] [--format KIND] [--from SECONDS] [--until SECONDS]
//              [-f] [--keep-partial] [-s]
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "player/commands/commands.h"
#include "player/player_audio_file.h"
#include "player/player_cli.h"
#include "player/player_hook_report.h"
#include "player/player_interrupt.h"
#include "player/player_paths.h"
#include "player/player_progress.h"
#include "player/player_refusal.h"
#include "player/player_session.h"
#include "player/player_stream.h"

namespace player {

const Command kPlayCommand{
    "play", "play FILE... [-o OUT] [OPTIONS]      decode files, to OUT or to nowhere",
    "usage: kestrel-player play FILE... [-o OUT | --output-dir DIR] [--format KIND]\n"
    "                           [--from SECONDS] [--until SECONDS] [-f] [--keep-partial] [-s]\n"
    "\n"
    "Opens each FILE through the plug-in, prints what its notification hook\n"
    "receives (format, stream, title, artist, album, display line) and decodes\n"
    "it. FILE - reads the stream from standard input; a FIFO (or <(...)) is\n"
    "read the same way.\n"
    "\n"
    "  -o, --output OUT    write the PCM of the one FILE to OUT: a .wav file\n"
    "                      (little-endian; RF64 above 4 GiB), an .aiff file\n"
    "                      (big-endian; at most 4 GiB, so long outputs want WAV),\n"
    "                      a .raw file (big-endian 16-bit stereo), or - for\n"
    "                      standard output, raw unless --format says otherwise\n"
    "                      (messages then go to standard error); a FIFO or a\n"
    "                      device so named is written directly\n"
    "  --output-dir DIR    write each FILE to DIR/NAME.wav (or the --format)\n"
    "  --format KIND       wav, aiff or raw: each FILE's output, beside it unless\n"
    "                      --output-dir is given; with -o -, what goes to\n"
    "                      standard output\n"
    "  --from SECONDS      seek to this whole second first\n"
    "  --until SECONDS     stop at this whole second\n"
    "  -f, --force         replace an output file that existed before the run,\n"
    "                      only once its decode has succeeded (the new file is\n"
    "                      written beside it; a link's target is replaced)\n"
    "  --keep-partial      keep the output of a decode that failed (it is removed);\n"
    "                      with -f it is kept beside the earlier file, under the\n"
    "                      name the error line gives\n"
    "  -s, --silent        print no hook messages, progress or summary (errors\n"
    "                      still go to standard error)\n"
    "  -h, --help          show this help\n"
    "\n"
    "Without -o, --output-dir or --format the stream is decoded to nowhere.\n"
    "Long options take their value as the next argument or after '='.\n"
    "On a terminal a progress bar is drawn on standard error.\n",
    runPlay};

namespace {

// The defaults describe a whole stream decoded to nowhere. FilePlayback holds a reference to this,
// so it must outlive the run.
struct PlayOptions {
    std::vector<std::string> paths;
    std::optional<std::string> destination;  // -o
    std::optional<std::string> outputDir;
    // With -o - this picks what goes to standard output; without -o it asks for one output file
    // per input.
    std::optional<OutputKind> format;
    int32_t from = 0;
    std::optional<int32_t> until;
    bool force = false;
    bool keepPartial = false;
    bool silent = false;
};

// Where one file's PCM goes.
struct Output {
    OutputKind kind;
    std::string destination;  // "-" for standard output
    bool toStandardOutput() const { return destination == "-"; }
};

// Accepts digits only: from_chars skips no spaces and takes no plus sign.
int32_t parseSeconds(const char* option, const std::string& text) {
    int32_t seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    const bool whole = end == text.data() + text.size();
    // On overflow from_chars still consumes the digits but leaves `seconds` at 0, so 3000000000 is
    // whole and gets this message. A huge negative number falls through to the general one.
    if (whole && error == std::errc::result_out_of_range && !text.starts_with('-'))
        throw UsageError(std::string(option) + " " + displayPath(text) + " is out of range: at most " +
                         std::to_string(std::numeric_limits<int32_t>::max()) + " seconds");
    // "12s" and "1.5" stop before the end of the text, an empty value is an error from from_chars,
    // and "-5" parses but is below 0.
    if (error != std::errc() || !whole || seconds < 0)
        throw UsageError(std::string(option) + " needs a whole number of seconds, 0 or more, not '" +
                         displayPath(text) + "'");
    return seconds;
}

OutputKind parseFormat(const std::string& text) {
    if (text == "wav") return OutputKind::Wav;
    if (text == "aiff") return OutputKind::Aiff;
    if (text == "raw") return OutputKind::Raw;
    throw UsageError("--format is wav, aiff or raw, not '" + displayPath(text) + "'");
}

// The ending alone decides the kind; a destination without a known one is a usage error.
OutputKind kindOfDestination(const std::string& destination) {
    const auto kind = outputKindOf(destination);
    if (!kind)
        throw UsageError("cannot tell the output type of '" + displayPath(destination) +
                         "': use a .wav, .aiff or .raw file, or - for standard output");
    return *kind;
}

// The files a run plays, by device and inode, so that no output is one.
class PlayedFiles {
public:
    explicit PlayedFiles(const std::vector<std::string>& paths) {
        for (const auto& path : paths)
            if (struct stat status {}; path != "-" && ::stat(path.c_str(), &status) == 0)
                files_.emplace(std::pair(status.st_dev, status.st_ino), path);
    }
    // The played file `output` is ("-": the file standard output was
    // redirected to, as by `>> song.flac`), or nothing.
    std::optional<std::string> find(const std::string& output) const {
        struct stat status {};
        const bool standardOutput = output == "-";
        const int got = standardOutput ? ::fstat(STDOUT_FILENO, &status) : ::stat(output.c_str(), &status);
        if (got != 0 || (standardOutput && !S_ISREG(status.st_mode))) return std::nullopt;
        const auto at = files_.find(std::pair(status.st_dev, status.st_ino));
        if (at == files_.end()) return std::nullopt;
        return at->second;
    }

private:
    std::map<std::pair<dev_t, ino_t>, std::string> files_;
};

// NAME.KIND for an input NAME.flac (or NAME), in `directory`.
std::string outputBeside(const std::string& input, const std::string& directory, OutputKind kind) {
    // Only the last extension is replaced: live.2008.flac becomes live.2008 with the new ending.
    // Inputs a.flac and a.wav therefore map to the same name, which RunOutputs catches.
    std::filesystem::path name = std::filesystem::path(input).filename();
    if (input == "-") name = "standard-input";
    name.replace_extension(fileEndingOf(kind));
    return (std::filesystem::path(directory) / name).string();
}

// Nothing means decoding to nowhere. Standard output is handled first because it is the one -o
// destination that obeys --format; a named file's kind comes from its ending.
std::optional<Output> outputOf(const PlayOptions& options, const std::string& input) {
    if (options.destination && *options.destination == "-")
        return Output{options.format.value_or(OutputKind::Raw), "-"};
    if (options.destination) return Output{kindOfDestination(*options.destination), *options.destination};
    if (!options.outputDir && !options.format) return std::nullopt;
    // Reached with --output-dir, --format or both; --output-dir alone gives WAV.
    const OutputKind kind = options.format.value_or(OutputKind::Wav);
    const std::string directory =
        options.outputDir ? *options.outputDir : std::filesystem::path(input).parent_path().string();
    // A bare file name has an empty parent path, which becomes the current directory. With
    // --format aiff, music/a.flac gives a name in music, and a.flac one in ".".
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
            options.from = parseSeconds("--from", scan.value());
        } else if (scan.isOption("--until")) {
            options.until = parseSeconds("--until", scan.value());
        } else if (scan.isOption("-f") || scan.isOption("--force")) {
            options.force = true;
        } else if (scan.isOption("--keep-partial")) {
            options.keepPartial = true;
        } else if (scan.isOption("-s") || scan.isOption("--silent")) {
            options.silent = true;
        } else if (scan.atOption()) {
            scan.unknownOption();
        } else {
            options.paths.push_back(scan.current());
        }
    }
    if (options.paths.empty()) throw UsageError("needs a file");
    const bool toStandardOutput = options.destination && *options.destination == "-";
    if (options.destination && (options.outputDir || (options.format && !toStandardOutput)))
        throw UsageError("-o names one output; --output-dir and --format name one per file");
    if (options.destination && options.paths.size() > 1)
        throw UsageError("-o takes one file; for several use --output-dir DIR or --format KIND");
    if (options.until && *options.until <= options.from)
        throw UsageError("--until must come after --from (" + std::to_string(options.from) + " s)");
    const bool readsStandardInput = std::find(options.paths.begin(), options.paths.end(), "-") != options.paths.end();
    if (readsStandardInput && options.format && !options.outputDir && !toStandardOutput)
        throw UsageError("standard input has no directory to write beside: give --output-dir DIR");
    // No output may be a file the run plays, its own input or another's.
    const PlayedFiles played(options.paths);
    for (const auto& path : options.paths) {
        const auto output = outputOf(options, path);
        if (!output) continue;
        const std::string shown =
            output->toStandardOutput() ? "standard output" : "the output " + displayPath(output->destination);
        if (const auto input = played.find(output->destination))
            throw UsageError(shown + " would overwrite the file being played, " + displayPath(*input));
    }
    return options;
}

// The outputs this run has made so far, so that no file overwrites
// another file's output of the same run.
class RunOutputs {
public:
    // The input whose output `destination` already is, or nothing after
    // taking it for `input`.
    std::optional<std::string> claim(const std::string& destination, const std::string& input) {
        if (destination == "-") return std::nullopt;
        std::error_code error;
        // Resolves links and dot segments without needing the file to exist, so out/a.wav and
        // ./out/a.wav share one key. If that fails, the name as spelled is the key.
        std::filesystem::path key = std::filesystem::weakly_canonical(std::filesystem::absolute(destination), error);
        if (error) key = destination;
        // emplace leaves an existing entry alone, so `at` then points to the input that claimed
        // the name first.
        const auto [at, added] = claims_.emplace(key.string(), input);
        if (added) return std::nullopt;
        return at->second;
    }

private:
    // Resolved destination to input. A claim is not given back when its decode fails, so a later
    // file with the same output name is still refused.
    std::map<std::string, std::string> claims_;
};

// What a decode gave.
struct Decoded {
    uint64_t frames = 0;  // kept: written, or counted for nowhere
    uint32_t rate = 0;
    // Length of the whole stream, not reduced by --from or --until.
    std::optional<uint64_t> stated;  // the stream's stated length, when it states one
};

// A rate of 0 would divide by zero, so it yields 0.00 s. 66150 frames at 44100 Hz give 1.50 s.
std::string secondsOf(uint64_t frames, uint32_t rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", rate == 0 ? 0.0 : static_cast<double>(frames) / rate);
    return text;
}

// When decoding to nowhere, the duration is the stated length of the whole stream, while the frame
// count covers only the part kept; the two differ under --from or --until.
void printSummary(std::FILE* out, const std::optional<Output>& output, const Decoded& decoded) {
    const std::string seconds = secondsOf(decoded.frames, decoded.rate);
    if (!output) {
        const std::string duration =
            decoded.stated && decoded.rate != 0 ? formatLength(*decoded.stated, decoded.rate) : "unknown";
        std::fprintf(out, "duration %s, %llu frames delivered (%s)\n", duration.c_str(),
                     static_cast<unsigned long long>(decoded.frames), seconds.c_str());
    } else {
        const std::string where = output->toStandardOutput() ? "standard output" : displayPath(output->destination);
        std::fprintf(out, "wrote %llu frames (%s) to %s\n", static_cast<unsigned long long>(decoded.frames),
                     seconds.c_str(), where.c_str());
    }
}

// One file's decode: refusals and failures say why in one line, and a
// failed decode takes its partial output away unless asked to keep it.
// Its steps: open the output, open the stream, plan what to keep, start
// the output, decode, and conclude.
class FilePlayback {
public:
    FilePlayback(host::PluginSession& session, const PlayOptions& options, RunOutputs& outputs,
                 const std::string& path)
        : session_(session),
          options_(options),
          outputs_(outputs),
          path_(path),
          // Named after the file as given: a FIFO's or standard input's
          // output goes where the user would look, not beside their copy.
          output_(outputOf(options, shownPath(path))),
          hookReport_(report()) {}

    int run() {
        // The output is opened first: nothing is printed for a file whose
        // output cannot be written.
        if (output_ && !openOutput()) return kExitFailure;
        stream_ = PlayerStream::open(session_.client(), path_, options_.silent ? nullptr : &hookReport_.hook());
        if (!stream_) return fail(refusalReason(path_));
        if (const auto refusal = plan()) return fail(*refusal);
        started_ = true;
        if (sink_ && !sink_->start(decoded_.rate, expected_)) return fail(sink_->error(), false);
        decode();
        return conclude();
    }

private:
    // Messages go to standard error when the PCM goes to standard output.
    std::FILE* report() const { return output_ && output_->toStandardOutput() ? stderr : stdout; }

    // Claims the output for this file and opens it; false after saying why.
    bool openOutput() {
        if (const auto earlier = outputs_.claim(output_->destination, shownPath(path_))) {
            fail(displayPath(output_->destination) + " is already the output of " + displayPath(*earlier) +
                 " in this run; give the files different names or output directories");
            return false;
        }
        std::string why;
        sink_ = openAudioSink(output_->kind, output_->destination, options_.force, why);
        if (sink_) return true;
        // A FIFO waits for its reader: a signal then ends the wait, and is
        // the one thing to say.
        if (interrupted()) {
            noteInterruptionReported();
            fail(interruptionText());
        } else {
            reportError(why);
        }
        return false;
    }

    // What the stream states and the options ask, checked before anything
    // is decoded or written: a refusal, or nothing with the plan made.
    std::optional<std::string> plan() {
        decoded_.rate = stream_->sampleRate();
        const uint32_t rate = decoded_.rate;
        if (stream_->totalFrames() != 0) decoded_.stated = stream_->totalFrames();
        if (rate == 0 && output_ && output_->kind != OutputKind::Raw)
            return "the stream states no sample rate, so no WAV or AIFF header can describe it; "
                   "write .raw output instead";
        if (rate == 0 && (options_.from > 0 || options_.until))
            return "cannot seek or stop at a second: the stream states no sample rate";
        if (options_.until && decoded_.stated && uint64_t(*options_.until) * rate > *decoded_.stated)
            return "cannot play until " + std::to_string(*options_.until) + " s; the stream is " +
                   formatLength(*decoded_.stated, rate) + " long";
        skipped_ = uint64_t(options_.from) * rate;
        if (options_.until) limit_ = uint64_t(*options_.until) * rate - skipped_;
        expected_ = limit_;
        if (!expected_ && decoded_.stated) expected_ = *decoded_.stated > skipped_ ? *decoded_.stated - skipped_ : 0;
        if (const auto most = output_ ? mostFramesOf(output_->kind) : std::nullopt; most && expected_ > most)
            return "an AIFF file holds at most " + std::to_string(*most) + " frames, and this output would be " +
                   std::to_string(*expected_) + "; write .wav output (RF64) for longer streams";
        if (options_.from > 0 && stream_->seek(options_.from) < 0) return seekFailure();
        return std::nullopt;
    }

    // Pulls the stream's PCM into the output, up to the limit.
    void decode() {
        ProgressBar progress(!options_.silent && ::isatty(STDERR_FILENO) == 1,
                             decoded_.stated ? std::optional<uint32_t>(stream_->durationSeconds()) : std::nullopt);
        result_ = stream_->decodeAll([&](const unsigned char* pcm, uint32_t frames) {
            if (interrupted()) return false;
            const uint32_t kept = limit_ ? uint32_t(std::min<uint64_t>(frames, *limit_ - decoded_.frames)) : frames;
            if (sink_ && !sink_->write(pcm, kept)) {
                writeFailed_ = true;
                return false;
            }
            decoded_.frames += kept;
            progress.show(stream_->positionSeconds());
            return !limit_ || decoded_.frames < *limit_;
        });
    }

    // The decode's outcome: a failure's one line, or the output put in
    // place and the summary, printed only once the output is complete.
    int conclude() {
        if (interrupted()) {
            noteInterruptionReported();
            return fail(interruptionText());
        }
        if (writeFailed_) return fail(sink_->error(), false);
        if (!result_.fault.empty()) return fail(result_.fault + "; playback stopped");
        const std::string counts =
            std::to_string(decoded_.frames) + (expected_ ? " of " + std::to_string(*expected_) : "") + " frames";
        // A decoding error is a failure whatever the stream states about its length.
        if (stream_->decodingError()) return fail("the stream is damaged: decoding stopped after " + counts);
        if (expected_ && decoded_.frames < *expected_) return fail("the stream ends early: it gave " + counts);
        if (sink_ && !sink_->finish()) return fail(sink_->error(), false);
        finished_ = true;
        if (!options_.silent) printSummary(report(), output_, decoded_);
        if (!limit_ && decoded_.stated && skipped_ + decoded_.frames > *decoded_.stated)
            reportFileError(path_, "the stream gave " + std::to_string(skipped_ + decoded_.frames) +
                                       " frames, more than the " + std::to_string(*decoded_.stated) +
                                       " its stream information states");
        return kExitSuccess;
    }

    std::string seekFailure() const {
        const uint32_t rate = stream_->sampleRate();
        const uint64_t target = uint64_t(options_.from) * rate;
        if (decoded_.stated && target >= *decoded_.stated)
            return "cannot seek to " + std::to_string(options_.from) + " s; the stream is " +
                   formatLength(*decoded_.stated, rate) + " long";
        return "the decoder could not seek to " + std::to_string(options_.from) + " s";
    }

    // What became of a partial output, for the error line. An output not
    // started goes without a word (it is removed when the sink goes); a
    // FIFO, a device or standard output gets what was decoded, and stays.
    std::string partialOutcome() {
        if (!sink_ || !started_ || finished_) return "";
        const OutputFile& file = sink_->file();
        if (!file.isOwnFile()) {
            sink_->deliverBuffered();
            return "";
        }
        const std::string name = file.shown();
        const std::string leftAlone = file.replacesEarlierFile() ? "; " + name + " is left as it was" : "";
        if (!options_.keepPartial) {
            if (!sink_->discard()) return "";
            return leftAlone.empty() ? "; removed the partial output " + name : leftAlone;
        }
        const bool whole = sink_->keepPartial();
        const uint64_t frames = sink_->framesWritten();
        return "; kept the partial output " + file.keptName() +
               (whole ? " (" + std::to_string(frames) + " frames, " + secondsOf(frames, decoded_.rate) + ")"
                      : ", which may be incomplete") +
               leftAlone;
    }

    // One line: why, and what became of the partial output. `aboutFile`
    // names the input file; a write failure names the output itself.
    int fail(const std::string& why, bool aboutFile = true) {
        const std::string line = why + partialOutcome();
        if (aboutFile) reportFileError(path_, line);
        else reportError(line);
        return kExitFailure;
    }

    host::PluginSession& session_;
    const PlayOptions& options_;
    RunOutputs& outputs_;
    const std::string& path_;
    std::optional<Output> output_;
    HookReport hookReport_;  // outlives the stream, whose hook it is
    std::unique_ptr<AudioSink> sink_;
    std::unique_ptr<PlayerStream> stream_;
    Decoded decoded_;
    uint64_t skipped_ = 0;              // frames before --from
    std::optional<uint64_t> limit_;     // frames to keep, with --until
    std::optional<uint64_t> expected_;  // frames the output should get
    PlayerStream::Result result_;
    bool writeFailed_ = false;
    bool started_ = false;   // the output's header is (being) written
    bool finished_ = false;  // the output is complete
};

// `outputs` lives outside the callback so that claims carry over from one file to the next.
int playFiles(const PlayOptions& options) {
    RunOutputs outputs;
    return forEachFile(options.paths, [&](host::PluginSession& session, const std::string& path) {
        return FilePlayback(session, options, outputs, path).run();
    });
}

}  // namespace

int runPlay(const Arguments& args) { return playFiles(parsePlay(args)); }

// Plays with default options, so the demo is decoded to nowhere with its messages shown.
// Readability is checked first to give a hint about building instead of an ordinary refusal.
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
