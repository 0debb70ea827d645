// The rule that ties the library's version string to its version and
// revision numbers: the image's own string follows it (checked when the
// image is compiled, and here again), and each way a string can disagree
// with the numbers breaks it.
#include <gtest/gtest.h>

#include <string>

#include "core/version.h"

namespace {

struct Case {
    const char* text;
    unsigned version;
    unsigned revision;
    bool agrees;
};

constexpr Case kCases[] = {
    {"$VER: kestrel 4.1 (20.12.2008)", 4, 1, true},
    {"$VER: kestrel 4.1 (1.2.2008)", 4, 1, true},
    {"$VER: kestrel 12.345 (20.12.2008)", 12, 345, true},
    {"$VER: kestrel 0.0 (20.12.2008)", 0, 0, true},
    {"$VER: kestrel 4.2 (20.12.2008)", 4, 1, false},    // another revision
    {"$VER: kestrel 5.1 (20.12.2008)", 4, 1, false},    // another version
    {"$VER: kestrel 4.10 (20.12.2008)", 4, 1, false},   // revision with a digit more
    {"$VER: kestrel 4.01 (20.12.2008)", 4, 1, false},   // revision with a leading zero
    {"$VER: kestrel 44.1 (20.12.2008)", 4, 1, false},   // version with a digit more
    {"$VER: kestrel 1.4 (20.12.2008)", 4, 1, false},    // the two swapped
    {"$VER: kestrel 4 (20.12.2008)", 4, 1, false},      // no revision
    {"$VER: kestrel 4.1", 4, 1, false},                 // no date
    {"$VER: kestrel 4.1 (20.12.2008) ", 4, 1, false},   // something after the date
    {"$VER: kestrel 4.1 (20.12.08)", 4, 1, false},      // a two-digit year
    {"$VER: kestrel 4.1 20.12.2008", 4, 1, false},      // no parentheses
    {"$VER: kestrel4.1 (20.12.2008)", 4, 1, false},     // no space after the name
    {"$VER: falcon 4.1 (20.12.2008)", 4, 1, false},     // another library's name
    {"$VER:kestrel 4.1 (20.12.2008)", 4, 1, false},     // the marker without its space
    {"kestrel 4.1 (20.12.2008)", 4, 1, false},          // the identification string alone
};

TEST(VersionText, AgreesOnlyWhenItSpellsTheNameVersionAndRevision) {
    for (const Case& c : kCases) {
        EXPECT_EQ(isVersionStringOf(c.text, "kestrel", c.version, c.revision), c.agrees)
            << c.text << " for " << c.version << "." << c.revision;
    }
}

// The library's own numbers, as the resident tag and the library header
// carry them, against the text its version string must have.
TEST(VersionText, LibraryIsAtVersionFourRevisionOne) {
    static_assert(isVersionStringOf("$VER: kestrel 4.1 (20.12.2008)", "kestrel", kLibraryVersion,
                                    kLibraryRevision));
    EXPECT_EQ(kLibraryVersion, 4);
    EXPECT_EQ(kLibraryRevision, 1);
    EXPECT_EQ(std::string(kVersionMarker).size(), size_t(kIdStringOffset));
    EXPECT_EQ(kIdStringOffset, 6);
}

}  // namespace
