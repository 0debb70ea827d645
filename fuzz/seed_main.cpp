// kestrel-fuzz-seeds DIR: writes the seed corpora at build time.
#include <cstdio>

#include "fuzz/seed_corpus.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kestrel-fuzz-seeds DIR\n");
        return 2;
    }
    fuzz::writeSeedCorpora(argv[1]);
    return 0;
}
