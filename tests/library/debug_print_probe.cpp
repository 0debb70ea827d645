// A PowerPC program that the debug-print test runs under qemu:
//   debug_print_probe loaded   loads the plug-in on a system with AltiVec and
//                              prints where its image holds the refusal text
//                              ("text 0x...") and each system-call
//                              instruction ("sc 0x...")
//   debug_print_probe refused  opens the plug-in on a system without AltiVec,
//                              whose start-up refuses it; exit status 0 when
//                              it was refused
// Both boot the same system and load the same image the same way, so qemu
// places the image at the same address in both runs.
#include <cstdio>
#include <cstring>

#include "sim/system.h"
#include "tests/library/image_inspection.h"
#include "tests/library/startup_refusal.h"

namespace {

constexpr uint32_t kSystemCallInstruction = 0x44000002;  // sc

void printWhere(const library_test::Mapping& image) {
    const size_t textSize = sizeof library_test::kNoAltiVec;  // with its terminator
    for (size_t offset = 0; offset + textSize <= image.size; ++offset) {
        if (std::memcmp(image.start + offset, library_test::kNoAltiVec, textSize) == 0) {
            std::printf("text 0x%08x\n", abi::addressOf(image.start + offset));
        }
    }
    for (size_t offset = 0; offset + 4 <= image.size; offset += 4) {
        if (abi::loadBig32(image.start + offset) == kSystemCallInstruction) {
            std::printf("sc 0x%08x\n", abi::addressOf(image.start + offset));
        }
    }
}

int loaded() {
    sim::System system;
    abi::Library* base = system.openLibrary("kestrel", 0);
    if (base == nullptr) return 1;
    const library_test::Mapping image = library_test::mappingOf(base->lib_Node.ln_Name.get());
    if (image.start == nullptr) return 1;
    printWhere(image);
    system.closeLibrary(base);
    return 0;
}

int refused() {
    sim::BootConfig config;
    config.altivecWord = 0;
    sim::System system(config);
    return system.openLibrary("kestrel", 0) == nullptr ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "loaded") == 0) return loaded();
    if (argc == 2 && std::strcmp(argv[1], "refused") == 0) return refused();
    std::fprintf(stderr, "usage: debug_print_probe loaded|refused\n");
    return 2;
}
