/*
 * Keeps one process-wide record of whether standard output was closed at the start, which error
 * first broke it and whether that was reported. guardStandardStreams has to run before the player
 * opens a file. finishStandardOutput comes last and turns the record into the exit status.
 */
#include "player/player_standard_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "player/player_cli.h"

namespace player {

namespace {
bool standardOutputClosed = false;
bool failureReported = false;
int firstError = 0;  // errno of the first failed flush
}  // namespace

bool flushStandardOutput() {
    errno = 0;
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return true;
    // The stream's error flag outlasts the failed write, so errno may be 0 here; EIO then stands
    // in.
    if (firstError == 0) firstError = errno != 0 ? errno : EIO;
    return false;
}

void guardStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (fd == STDOUT_FILENO) standardOutputClosed = true;
        const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        // open takes the lowest free descriptor, so it normally lands on fd itself.
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

bool standardOutputWasClosed() { return standardOutputClosed; }

void noteStandardOutputFailureReported() { failureReported = true; }

int finishStandardOutput(int status) {
    const bool failed = !flushStandardOutput();
    const int error = firstError;
    // Writes to /dev/null succeed, so only the flag reveals a closed output.
    if (status == kExitUsage || (!standardOutputClosed && !failed)) return status;
    if (!failureReported)
        reportError(standardOutputClosed ? "cannot write standard output: it is closed"
                                         : std::string("cannot write standard output: ") + std::strerror(error));
    return kExitFailure;
}

}  // namespace player
