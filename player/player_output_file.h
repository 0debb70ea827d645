// Where an output's bytes go, chosen so that nothing the user did not ask
// to be written is harmed: a new file; with -f, a replacement made beside
// an existing regular file (the target of a symbolic link, which stays a
// link) that takes its place only when committed; a FIFO or device,
// written directly and never removed; or standard output.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <string>

namespace player {

class OutputFile {
public:
    // Opens `destination` ("-" for standard output); null with `why` (one
    // line, the earlier file untouched) when it cannot be written.
    static std::unique_ptr<OutputFile> open(const std::string& destination, bool force, std::string& why);
    // Closes; a file this run created that was neither committed nor kept
    // is removed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    int fd() const { return fd_; }
    // The destination as the messages name it.
    const std::string& shown() const { return shown_; }
    bool isStandardOutput() const { return standardOutput_; }
    // A file this run created (not a FIFO, a device or standard output).
    bool isOwnFile() const { return created_; }
    // Written beside an earlier file, which it replaces only when committed.
    bool replacesEarlierFile() const { return !replaced_.empty(); }
    // Where the output began, when the bytes from there can be written
    // again and cut short (a regular file); -1 otherwise.
    off_t rewritableFrom() const { return rewritableFrom_; }

    // Closes the output and puts it in place; false with `error` on failure.
    bool commit(std::string& error);
    // Closes a partial output and leaves it where it is: a replacement
    // stays under its own name, keptName(), beside the earlier file.
    void keep();
    std::string keptName() const;
    // Closes and removes a file this run created; whether it did.
    bool discard();

private:
    OutputFile() = default;
    // The ways an output is opened; each false with `why`.
    bool openStandardOutput(std::string& why);
    bool openNew(const std::string& target, std::string& why);
    bool openDirect(const std::string& target, std::string& why);
    bool openReplacement(const std::string& target, const struct stat& earlier, std::string& why);
    // "what: strerror(errno)" as `why`; false.
    bool refuse(const std::string& what, std::string& why) const;
    void close();
    bool removable() const { return created_ && !committed_ && !kept_; }

    int fd_ = -1;
    std::string path_;      // the file written
    std::string replaced_;  // the earlier file it is renamed over, or empty
    std::string shown_;
    bool standardOutput_ = false;
    bool created_ = false;  // path_ is a file this run created
    bool committed_ = false;
    bool kept_ = false;
    off_t rewritableFrom_ = -1;
};

}  // namespace player
