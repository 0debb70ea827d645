// Host-side views of the loaded plug-in image: its resident tag, found the
// way the loader finds it, and the output of a program run on its file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "abi/exec_types.h"

namespace library_test {

// The resident tag inside the loaded object that holds `inImage` (any
// address in the image, e.g. the library's name): the 0x4AFC word on an
// even address whose rt_MatchTag points at itself. Null if none.
const abi::Resident* findResidentTag(const void* inImage);

#if defined(__powerpc__)
// The PowerPC image lives in the mapping the simulated loader made for it:
// the mapping that holds `inImage`, empty when none does.
struct Mapping {
    const unsigned char* start = nullptr;
    size_t size = 0;
};
Mapping mappingOf(const void* inImage);
#endif

// Runs `argv` (argv[0] a full path) with LC_ALL=C and answers its standard
// output; `status` gets the exit status.
std::string runProgram(const std::vector<std::string>& argv, int* status = nullptr);

// Text at a 32-bit address.
inline std::string textAt(uint32_t address) { return abi::pointerAt<const char>(address); }

// Bytes of big-endian values, for comparing records byte for byte.
class Bytes {
public:
    Bytes& u8(uint8_t v) { bytes_.push_back(v); return *this; }
    Bytes& be16(uint16_t v) { return u8(uint8_t(v >> 8)).u8(uint8_t(v)); }
    Bytes& be32(uint32_t v) { return be16(uint16_t(v >> 16)).be16(uint16_t(v)); }
    Bytes& raw(std::initializer_list<uint8_t> values) { bytes_.insert(bytes_.end(), values); return *this; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    size_t size() const { return bytes_.size(); }

private:
    std::vector<uint8_t> bytes_;
};

inline std::vector<uint8_t> bytesAt(const void* p, size_t size) {
    auto* begin = static_cast<const uint8_t*>(p);
    return {begin, begin + size};
}

}  // namespace library_test
