// The inside of a System: exec and the libraries it was booted with.
#pragma once

#include "sim/dos/dos_library.h"
#include "sim/emulation/direct_call.h"
#include "sim/exec/exec_library.h"
#include "sim/intuition/intuition_library.h"
#include "sim/keymap/keymap_library.h"
#include "sim/muimaster/muimaster_library.h"
#include "sim/system.h"
#include "sim/utility/utility_library.h"

namespace sim {

struct System::Impl {
    // Boots exec, then gives it the built-in libraries.
    explicit Impl(const BootConfig& config);

    CallAccount calls;  // declared first: records refused calls until the end
    DosLibrary dos;
    IntuitionLibrary intuition;
    UtilityLibrary utility;
    KeymapLibrary keymap;
    MuimasterLibrary muimaster;
    exec::ExecLibrary exec;  // declared last: goes first, with the images it loaded
};

}  // namespace sim
