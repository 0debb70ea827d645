// Small hand-made PowerPC relocatable objects for the loader target, each a
// complete library image in a few hundred bytes: a resident tag, its
// automatic-initialisation table, a native vector array and
// structure-initialisation data in .rodata, a few instructions with every
// kind of relocation the loader applies in .text, __abox__ in .data and a
// .bss. Variants leave out the structure initialisation or the start-up
// routine.
#pragma once

#include <string>
#include <vector>

#include "tests/fixtures/elf32_object.h"

namespace fuzz {

struct SeedObject {
    std::string name;
    fixtures::elf32::Bytes bytes;
};

std::vector<SeedObject> loaderSeedObjects();

}  // namespace fuzz
