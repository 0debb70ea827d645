/*
 * Commits a single imbalance, the repeated handle close; the library base is still opened and
 * closed once each.
 */
#include "tests/support/system_misuse.h"

#include <fstream>

#include "abi/offsets.h"
#include "tests/sim/dos/dos_calls.h"

namespace kt {

void closeDosHandleTwice(sim::System& system, const std::string& path) {
    // The temporary stream dies with this statement, so the file is flushed and closed before dos
    // opens it.
    std::ofstream(path) << "bytes";
    abi::Library* base = system.openLibrary(abi::dos::Name, 0);
    const sim_test::DosCalls dos(base);
    const uint32_t file = dos.open(path);
    dos.close(file);
    dos.close(file);
    system.closeLibrary(base);
}

}  // namespace kt
