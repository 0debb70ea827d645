// kestrel-fuzz-loader-seeds DIR: writes the loader target's hand-made seed
// objects (loader_seed_objects.h) to DIR.
#include <cstdio>
#include <fstream>
#include <string>

#include "fuzz/loader_seed_objects.h"

// Writes each object to a file of its own name, replacing one already there. DIR must exist, as it
// is not created. Wrong usage returns 2; a failed stream returns 1 and keeps earlier files.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kestrel-fuzz-loader-seeds DIR\n");
        return 2;
    }
    for (const fuzz::SeedObject& object : fuzz::loaderSeedObjects()) {
        std::ofstream out(std::string(argv[1]) + "/" + object.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(object.bytes.data()), static_cast<std::streamsize>(object.bytes.size()));
        if (!out) return 1;
    }
    return 0;
}
