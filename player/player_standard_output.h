// Standard output as the commands use it: a closed descriptor is never
// reused by a file the player opens, and a command succeeds only when
// everything it printed was written.
#pragma once

namespace player {

// Puts /dev/null on any of descriptors 0 to 2 that is closed, remembering
// whether standard output was, so that no file the player opens takes its
// place.
void guardStandardStreams();

// Whether standard output was closed when the player started.
bool standardOutputWasClosed();

// Flushes standard output, remembering why it failed; false on failure.
bool flushStandardOutput();

// Records that a failed write to standard output was already reported.
void noteStandardOutputFailureReported();

// Flushes standard output; when it is closed or could not be written,
// says so in one line (unless already said) and answers 1, else `status`.
int finishStandardOutput(int status);

}  // namespace player
