// The PowerPC image writes its start-up refusal with the debug print's
// system call (0x406, the text's address the argument), made with the
// processor's own instruction: no exec function is called for it. qemu's
// user mode does not know the call, so the simulated system never sees the
// text; qemu's trace and its processor log show the call. The probe program
// (debug_print_probe.cpp) first reports where its loaded image holds the
// text and the system-call instruction, then runs the refusal under the
// trace, with the registers logged at that instruction.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fixtures/program_run.h"
#include "tests/support/emulator.h"
#include "tests/support/temp_dir.h"

namespace {

fixtures::ProgramResult runProbe(const std::vector<std::string>& emulatorOptions, const std::string& mode) {
    std::vector<std::string> argv = kt::emulatorWords();
    argv.insert(argv.end(), emulatorOptions.begin(), emulatorOptions.end());
    argv.push_back(KESTREL_DEBUG_PRINT_PROBE);
    argv.push_back(mode);
    return fixtures::runProgram(argv);
}

// Addresses of the loaded image, by what the probe found there.
struct ImagePlaces {
    std::vector<uint32_t> texts;
    std::vector<uint32_t> systemCalls;
};

ImagePlaces parsePlaces(const std::vector<uint8_t>& output) {
    ImagePlaces places;
    std::istringstream lines(std::string(output.begin(), output.end()));
    std::string what;
    for (uint32_t address; lines >> what >> std::hex >> address;) {
        (what == "text" ? places.texts : places.systemCalls).push_back(address);
    }
    return places;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t countLines(const std::string& text, const std::string& line) {
    size_t count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
        if (at == 0 || text[at - 1] == '\n' || text[at - 1] == ' ') ++count;
    }
    return count;
}

// r0 and r3 as qemu's processor log shows them when the instruction at
// `address` is about to run: "NIP <address>", then "GPR00 r0 r1 r2 r3" in
// 64-bit words.
struct Registers {
    bool logged = false;
    uint32_t r0 = 0, r3 = 0;
};

Registers registersAt(const std::string& log, uint32_t address) {
    char nip[32];
    std::snprintf(nip, sizeof nip, "NIP %08x ", address);
    Registers registers;
    const size_t state = log.find(nip);
    if (state == std::string::npos) return registers;
    const size_t gprs = log.find("GPR00 ", state);
    if (gprs == std::string::npos) return registers;
    std::istringstream words(log.substr(gprs + 6));
    uint64_t r[4];
    if (!(words >> std::hex >> r[0] >> r[1] >> r[2] >> r[3])) return registers;
    return {true, static_cast<uint32_t>(r[0]), static_cast<uint32_t>(r[3])};
}

TEST(DebugPrint, IsTheSystemCallWithTheTextsAddress) {
    const fixtures::ProgramResult loaded = runProbe({}, "loaded");
    ASSERT_EQ(loaded.exitCode, 0) << loaded.errors;
    const ImagePlaces places = parsePlaces(loaded.output);
    ASSERT_EQ(places.texts.size(), 1u) << "the refusal text, once in the image";
    ASSERT_EQ(places.systemCalls.size(), 1u) << "one system-call instruction in the image, the debug print's";

    kt::TempDir directory;
    const std::string log = directory.path("qemu.log");
    char filter[32];
    std::snprintf(filter, sizeof filter, "0x%08x+4", places.systemCalls[0]);
    const fixtures::ProgramResult refused =
        runProbe({"-strace", "-singlestep", "-d", "cpu", "-dfilter", filter, "-D", log}, "refused");
    ASSERT_EQ(refused.exitCode, 0) << "the plug-in loaded without AltiVec\n" << refused.errors;

    const std::string trace = fileText(log);
    EXPECT_EQ(countLines(trace, "Unknown syscall 1030\n"), 1u) << "system call 0x406, made once";
    const Registers at = registersAt(trace, places.systemCalls[0]);
    ASSERT_TRUE(at.logged) << "no processor state at the system call: the image lay elsewhere in this run";
    EXPECT_EQ(at.r0, 0x406u) << "the call number in r0";
    EXPECT_EQ(at.r3, places.texts[0]) << "the text's address in r3";
}

}  // namespace
