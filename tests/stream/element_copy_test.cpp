// Copying packed elements into the host's buffer: every length the vector
// loop and its remainder take, from aligned, unaligned-by-elements and
// byte-misaligned destinations, touching nothing around the range.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "stream/element_copy.h"

namespace {

TEST(ElementCopy, CopiesExactlyTheRange) {
    constexpr uint8_t kGuard = 0x5A;
    for (uint32_t count : {0u, 1u, 3u, 4u, 7u, 33u, 4096u}) {
        for (uint32_t byteOffset : {0u, 1u, 4u, 8u, 12u}) {
            std::vector<uint32_t> from(count);
            for (uint32_t i = 0; i < count; ++i) from[i] = i * 2654435761u;
            std::vector<uint32_t> storage(count + 8);
            auto* bytes = reinterpret_cast<uint8_t*>(storage.data());
            std::memset(bytes, kGuard, storage.size() * 4);

            copyElements(bytes + byteOffset, from.data(), count);

            ASSERT_EQ(std::memcmp(bytes + byteOffset, from.data(), count * 4), 0) << count << " at " << byteOffset;
            for (uint32_t b = 0; b < byteOffset; ++b) ASSERT_EQ(bytes[b], kGuard) << "before, " << count;
            for (size_t b = byteOffset + count * 4; b < storage.size() * 4; ++b)
                ASSERT_EQ(bytes[b], kGuard) << "after, " << count << " at " << byteOffset;
        }
    }
}

}  // namespace
