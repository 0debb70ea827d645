// What the image files show to a linker or loader: the shared object
// exports __abox__ alone and takes no C allocation routine from outside;
// on PowerPC the relocatable object is the same image for the system's own
// loader.
#include <dlfcn.h>
#include <gtest/gtest.h>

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
    std::string output = kestrel_test::runProgram({kReadelf, "-W", options, path}, &status);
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

TEST(ImageSymbols, SharedObjectExportsOnlyAbox) {
    const SymbolNames dynamic = symbolsOf(readelf("--dyn-syms", imagePath("kestrel")));
    EXPECT_EQ(dynamic.definedGlobal, kOnlyAbox);
}

// The C allocation routines are the image's own, over the task-pooled
// allocator, so none may come from the host's C library.
TEST(ImageSymbols, SharedObjectTakesNoAllocatorFromOutside) {
    const SymbolNames dynamic = symbolsOf(readelf("--dyn-syms", imagePath("kestrel")));
    for (const char* name : {"malloc", "calloc", "realloc", "free", "strdup", "strndup", "posix_memalign",
                             "aligned_alloc", "memalign", "valloc"}) {
        EXPECT_EQ(dynamic.undefined.count(name), 0u) << name;
    }
}

// Files are read through dos only: the C library's file and diagnostic
// routines that libFLAC's unused file interfaces refer to are the image's
// own inert stand-ins.
TEST(ImageSymbols, SharedObjectTakesNoFileRoutineFromOutside) {
    const SymbolNames dynamic = symbolsOf(readelf("--dyn-syms", imagePath("kestrel")));
    for (const char* name : {"fopen", "fopen64", "fclose", "fread", "fwrite", "fseeko", "fseeko64", "ftello",
                             "ftello64", "fstat", "fstat64", "fputc", "fprintf", "__fprintf_chk", "open",
                             "open64", "read", "write"}) {
        EXPECT_EQ(dynamic.undefined.count(name), 0u) << name;
    }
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

#if defined(__powerpc__)
TEST(ImageSymbols, RelocatableObjectIsBigEndianPowerPCWithAboxItsOnlyGlobal) {
    const std::string object = imagePath("kestrel.o");
    const std::string header = readelf("-h", object);
    EXPECT_NE(header.find("Class:                             ELF32"), std::string::npos) << header;
    EXPECT_NE(header.find("big endian"), std::string::npos) << header;
    EXPECT_NE(header.find("REL (Relocatable file)"), std::string::npos) << header;
    EXPECT_NE(header.find("Machine:                           PowerPC"), std::string::npos) << header;

    const SymbolNames symbols = symbolsOf(readelf("-s", object));
    EXPECT_EQ(symbols.definedGlobal, kOnlyAbox);
    EXPECT_EQ(symbols.undefined.count("malloc"), 0u);
    EXPECT_EQ(symbols.undefined.count("free"), 0u);
}
#endif

}  // namespace
