// about [--ansi]
#include <unistd.h>

#include <cstdio>

#include "player/commands/commands.h"
#include "player/player_cli.h"
#include "player/player_panel_view.h"
#include "player/player_session.h"

namespace player {

const Command kAboutCommand{
    "about", "about [--ansi]                       show the plug-in's about panel",
    "usage: kestrel-player about [--ansi]\n"
    "\n"
    "Asks the plug-in for its about panel, draws the panel's object tree and the\n"
    "panel itself, then disposes of the panel object and hands the record back.\n"
    "\n"
    "  --ansi      draw bold text with terminal escapes even when standard output\n"
    "              is not a terminal\n"
    "  -h, --help  show this help\n",
    runAbout};

int runAbout(const Arguments& args) {
    PanelStyle style;
    // The terminal test only sets the default; --ansi can switch escapes on but nothing switches
    // them off.
    style.terminalEscapes = ::isatty(STDOUT_FILENO) == 1;
    ArgumentScanner scan(args);
    while (scan.next()) {
        if (scan.isOption("--ansi")) style.terminalEscapes = true;
        else if (scan.atOption()) scan.unknownOption();
        else throw UsageError("takes no files");
    }
    // Opened only after the arguments are read, so a usage error never starts a system.
    auto session = openSession();
    if (!session) return kExitFailure;
    const auto& client = session->client();
    const uint32_t record = client.aboutPanel(host::PanelCreate, 0);
    // 0 stands for a failed record allocation as well as for a group that was not made. In the
    // second case the plug-in has already freed the record, so there is nothing to hand back.
    if (record == 0) {
        reportError("the plug-in could not create its about panel");
        return kExitFailure;
    }
    // The record's first word is the panel's root object.
    const uint32_t panel = abi::loadBig32(abi::pointerAt<const void>(record));
    // Drawn into a string while the objects still exist; this has to come before dispose.
    const std::string drawing = drawPanel(panel, session->system().muimaster().objects(), style);
    std::fputs(drawing.c_str(), stdout);
    // The panel object is the host's to dispose of; the record goes back.
    if (panel != 0) session->system().muimaster().dispose(panel);
    // The plug-in frees only the record here, which is why the panel's address was read out of it
    // earlier.
    client.aboutPanel(host::PanelDispose, record);
    return kExitSuccess;
}

}  // namespace player
