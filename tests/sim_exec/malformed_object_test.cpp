// The PowerPC loader on damaged copies of a good test image: each is
// refused with one line on the debug output, nothing left loaded or
// allocated, and nothing read or written outside what the loader placed.
#include <gtest/gtest.h>

#if defined(__powerpc__)

#include <elf.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "abi/byteorder.h"
#include "sim/system.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr const char* kImage = "simexec-test.library";

using abi::loadBig16;
using abi::loadBig32;
using abi::storeBig16;
using abi::storeBig32;

// The test image's bytes, with its section headers and __abox__'s symbol
// entry found for patching.
class ObjectBytes {
public:
    ObjectBytes() {
        std::ifstream in(std::string(SIM_EXEC_IMAGE_DIR) + "/" + kImage, std::ios::binary);
        bytes = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    unsigned char* section(uint32_t index) { return &bytes[loadBig32(&bytes[32]) + index * sizeof(Elf32_Shdr)]; }
    uint32_t sectionCount() const { return loadBig16(&bytes[48]); }

    unsigned char* aboxSymbol() {
        for (uint32_t i = 0; i < sectionCount(); ++i) {
            const unsigned char* table = section(i);
            if (loadBig32(table + 4) != SHT_SYMTAB) continue;
            const unsigned char* strings = section(loadBig32(table + 24));
            for (uint32_t at = 0; at < loadBig32(table + 20); at += sizeof(Elf32_Sym)) {
                unsigned char* symbol = &bytes[loadBig32(table + 16) + at];
                const char* name = reinterpret_cast<const char*>(&bytes[loadBig32(strings + 16) + loadBig32(symbol)]);
                if (std::strcmp(name, "__abox__") == 0) return symbol;
            }
        }
        return nullptr;
    }

    // The last allocated section, which the loader places at the end.
    unsigned char* lastAllocatedSection() {
        unsigned char* last = nullptr;
        for (uint32_t i = 0; i < sectionCount(); ++i) {
            if ((loadBig32(section(i) + 8) & SHF_ALLOC) != 0 && loadBig32(section(i) + 20) != 0) last = section(i);
        }
        return last;
    }

    std::vector<unsigned char> bytes;
};

struct Damage {
    const char* what;
    std::function<void(ObjectBytes&)> apply;
    // The loader's message without its prefix and newline. It is compared in full, so a copy
    // refused for some other reason fails its case.
    const char* why;
};

TEST(MalformedObject, IsRefusedWithoutReachingOutsideItsSections) {
    const Damage cases[] = {
        {"__abox__ an absolute symbol",
         [](ObjectBytes& object) {
             storeBig32(object.aboxSymbol() + 4, 1);
             storeBig16(object.aboxSymbol() + 14, SHN_ABS);
         },
         "__abox__ is not within a loaded section"},
        {"__abox__ far past its section",
         [](ObjectBytes& object) { storeBig32(object.aboxSymbol() + 4, 0x7FFFFFF0); },
         "__abox__ is not within a loaded section"},
        // Cleared, not read from the file: only the layout stands between
        // its size and the rest of memory.
        {"a cleared section as large as the address space",
         [](ObjectBytes& object) {
             unsigned char* last = object.lastAllocatedSection();
             storeBig32(last + 4, SHT_NOBITS);
             storeBig32(last + 20, 0xFFFFFFF0);
         },
         "the sections do not fit in memory"},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        kt::TempDir dir;
        ObjectBytes object;
        ASSERT_NE(object.aboxSymbol(), nullptr);
        c.apply(object);
        std::ofstream(dir.path(kImage), std::ios::binary)
            .write(reinterpret_cast<const char*>(object.bytes.data()), static_cast<std::streamsize>(object.bytes.size()));

        sim::BootConfig config;
        config.libraryDir = dir.root();
        sim::System system(config);
        const std::string before = system.debug().text();
        EXPECT_EQ(system.openLibrary(kImage, 0), nullptr);
        EXPECT_EQ(system.debug().text().substr(before.size()),
                  std::string("simulated loader: ") + kImage + ": " + c.why + "\n");
        EXPECT_EQ(system.loadedImages(), 0u);
        EXPECT_EQ(system.memory().liveAllocMem(), 0u);
        EXPECT_TRUE(system.memory().errors().empty());
    }
}

}  // namespace

#endif
