// What the image file shows to a linker or loader: on i386 a shared object
// that exports __abox__ alone and imports nothing; on PowerPC a relocatable
// object the system's own loader reads, self-contained, __abox__ its only
// global.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "sim/system.h"
#include "tests/library/image_inspection.h"

namespace {

const std::string kReadelf = "/usr/bin/readelf";

std::string imagePath(const char* file) { return sim::defaultLibraryDir() + "/" + file; }

std::string readelf(const std::string& options, const std::string& path) {
    int status = -1;
    std::string output = library_test::runProgram({kReadelf, "-W", options, path}, &status);
    EXPECT_EQ(status, 0) << "readelf " << options << " " << path;
    return output;
}

struct SymbolNames {
    std::set<std::string> definedGlobal;  // GLOBAL or WEAK, defined in the file
    std::set<std::string> undefined;
};

// Parses readelf's symbol table lines: Num: Value Size Type Bind Vis Ndx Name.
SymbolNames symbolsOf(const std::string& listing) {
    SymbolNames names;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string num, value, size, type, bind, visibility, index, name;
        if (!(fields >> num >> value >> size >> type >> bind >> visibility >> index) || num.back() != ':') continue;
        fields >> name;
        name = name.substr(0, name.find('@'));
        if (index == "UND") {
            if (!name.empty()) names.undefined.insert(name);
        } else if (bind == "GLOBAL" || bind == "WEAK") {
            names.definedGlobal.insert(name);
        }
    }
    return names;
}

const std::set<std::string> kOnlyAbox = {"__abox__"};

#if !defined(__powerpc__)
TEST(ImageSymbols, SharedObjectExportsOnlyAbox) {
    const SymbolNames dynamic = symbolsOf(readelf("--dyn-syms", imagePath("kestrel")));
    EXPECT_EQ(dynamic.definedGlobal, kOnlyAbox);
}

// Everything the image calls is inside it: the allocation routines over
// the task-pooled allocator, the inert file routines, newlib and libgcc.
TEST(ImageSymbols, SharedObjectImportsNothing) {
    const SymbolNames dynamic = symbolsOf(readelf("--dyn-syms", imagePath("kestrel")));
    EXPECT_EQ(dynamic.undefined, std::set<std::string>{});
}

TEST(ImageSymbols, AboxHoldsOneOnceLoaded) {
    sim::System system;
    abi::Library* base = system.openLibrary("kestrel", 0);
    ASSERT_NE(base, nullptr);
    void* handle = dlopen(imagePath("kestrel").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr) << "the system loaded the image from " << imagePath("kestrel");
    const auto* abox = static_cast<const uint32_t*>(dlsym(handle, "__abox__"));
    ASSERT_NE(abox, nullptr);
    EXPECT_EQ(*abox, 1u);
    dlclose(handle);
    system.closeLibrary(base);
}
#else
TEST(ImageSymbols, RelocatableObjectIsBigEndianPowerPCWithAboxItsOnlyGlobal) {
    const std::string object = imagePath("kestrel");
    const std::string header = readelf("-h", object);
    EXPECT_NE(header.find("Class:                             ELF32"), std::string::npos) << header;
    EXPECT_NE(header.find("big endian"), std::string::npos) << header;
    EXPECT_NE(header.find("REL (Relocatable file)"), std::string::npos) << header;
    EXPECT_NE(header.find("Machine:                           PowerPC"), std::string::npos) << header;

    const SymbolNames symbols = symbolsOf(readelf("-s", object));
    EXPECT_EQ(symbols.definedGlobal, kOnlyAbox);
    EXPECT_EQ(symbols.undefined, std::set<std::string>{});
}

// The platform runs no constructor and has no dynamic linker.
TEST(ImageSymbols, RelocatableObjectHasNoConstructorOrDynamicSection) {
    std::istringstream lines(readelf("-S", imagePath("kestrel")));
    for (std::string line; std::getline(lines, line);) {
        for (const char* kind : {".init_array", ".fini_array", ".preinit_array", ".ctors", ".dtors", ".dynamic",
                                 ".dynsym", ".interp", " DYNAMIC ", " INIT_ARRAY ", " FINI_ARRAY "}) {
            EXPECT_EQ(line.find(kind), std::string::npos) << line;
        }
        // Nor small data, which would need a base register the platform does not set.
        EXPECT_EQ(line.find(".sdata"), std::string::npos) << line;
        EXPECT_EQ(line.find(".sbss"), std::string::npos) << line;
    }
}

using RelocationCounts = std::map<std::string, int>;

// Counts the relocations of each type in the loaded sections (debugging
// information aside) of every file in readelf's listing (an archive lists
// each member after a "File:" line), for the files `take` accepts.
template <class Take>
RelocationCounts relocationsOf(const std::string& listing, Take take) {
    RelocationCounts counts;
    std::istringstream lines(listing);
    std::string file;
    bool counted = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("File: ", 0) == 0) {
            file = line.substr(6);
            continue;
        }
        if (line.rfind("Relocation section", 0) == 0) {
            counted = line.find("'.rela.debug") == std::string::npos && take(file);
            continue;
        }
        std::istringstream fields(line);
        std::string offset, info, type;
        if (counted && fields >> offset >> info >> type && type.rfind("R_PPC_", 0) == 0) ++counts[type];
    }
    return counts;
}

// Absolute and PC-relative relocations only, the kinds the platform's
// compilers emit for code without position independence, and no global
// offset table or procedure linkage table: the platform's loader builds none.
TEST(ImageSymbols, RelocatableObjectUsesOnlyTheRelocationsTheLoaderKnows) {
    const std::set<std::string> absoluteAndRelative = {"R_PPC_ADDR32", "R_PPC_ADDR16_LO", "R_PPC_ADDR16_HI",
                                                       "R_PPC_ADDR16_HA", "R_PPC_REL24", "R_PPC_REL14",
                                                       "R_PPC_REL32"};
    const RelocationCounts image = relocationsOf(readelf("-r", imagePath("kestrel")), [](const std::string&) {
        return true;
    });
    ASSERT_FALSE(image.empty());
    for (const auto& [type, count] : image) EXPECT_EQ(absoluteAndRelative.count(type), 1u) << type << ": " << count;
    const std::string sections = readelf("-SW", imagePath("kestrel"));
    for (const char* table : {"] .got ", "] .got2 ", "] .plt "}) EXPECT_EQ(sections.find(table), std::string::npos) << table;
}
#endif

}  // namespace
