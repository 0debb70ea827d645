// A fuzz input is a file followed by a few control bytes that choose what
// the host does with it. Inputs shorter than the trailer are all file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

template <size_t N>
struct Controlled {
    const uint8_t* file;
    size_t fileSize;
    uint8_t control[N];
};

template <size_t N>
Controlled<N> splitControl(const uint8_t* data, size_t size) {
    Controlled<N> input{data, size, {}};
    if (size < N) return input;
    input.fileSize = size - N;
    for (size_t i = 0; i < N; ++i) input.control[i] = data[input.fileSize + i];
    return input;
}

}  // namespace fuzz
