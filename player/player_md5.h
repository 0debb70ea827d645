// MD5 (RFC 1321), for checking decoded PCM against a stream's signature.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace player {

class Md5 {
public:
    Md5();
    void update(const unsigned char* data, size_t size);
    std::array<unsigned char, 16> finish();

private:
    void block(const unsigned char* chunk);
    uint32_t state_[4];
    uint64_t length_ = 0;
    unsigned char pending_[64];
    size_t pendingSize_ = 0;
};

}  // namespace player
