// What the start-up routine writes to the debug output when it refuses a
// machine without an AltiVec unit.
#pragma once

namespace library_test {

inline constexpr char kNoAltiVec[] = "kestrel: No AltiVec unit detected. Please try the heron build\n";

}  // namespace library_test
