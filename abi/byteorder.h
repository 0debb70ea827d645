// Big-endian value types with alignment 1. Every record that crosses between
// the image, the system and the host is built from these, so its layout is
// byte-exact on both targets. On PowerPC they are plain loads and stores; on
// i386 they swap.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

static_assert(sizeof(void*) == 4, "kestrel is built for 32-bit targets only");

namespace abi {

constexpr bool kNativeBigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;

template <class T>
constexpr T fromBig(T v) {
    static_assert(std::is_integral_v<T>);
    if constexpr (kNativeBigEndian || sizeof(T) == 1) {
        return v;
    } else if constexpr (sizeof(T) == 2) {
        return static_cast<T>(__builtin_bswap16(static_cast<uint16_t>(v)));
    } else if constexpr (sizeof(T) == 4) {
        return static_cast<T>(__builtin_bswap32(static_cast<uint32_t>(v)));
    } else {
        return static_cast<T>(__builtin_bswap64(static_cast<uint64_t>(v)));
    }
}
template <class T>
constexpr T toBig(T v) { return fromBig(v); }

// An integer of type T stored big-endian, unaligned.
template <class T>
struct BigEndian {
    static_assert(std::is_integral_v<T>);
    unsigned char bytes[sizeof(T)];

    BigEndian() = default;
    BigEndian(T v) { set(v); }  // NOLINT: implicit by design, like the plain integer

    T get() const {
        T v;
        std::memcpy(&v, bytes, sizeof v);
        return fromBig(v);
    }
    void set(T v) {
        v = toBig(v);
        std::memcpy(bytes, &v, sizeof v);
    }
    operator T() const { return get(); }  // NOLINT
    BigEndian& operator=(T v) { set(v); return *this; }
    BigEndian& operator+=(T v) { set(static_cast<T>(get() + v)); return *this; }
    BigEndian& operator-=(T v) { set(static_cast<T>(get() - v)); return *this; }
};

using Be8 = uint8_t;
using Be16 = BigEndian<uint16_t>;
using BeS16 = BigEndian<int16_t>;
using Be32 = BigEndian<uint32_t>;
using BeS32 = BigEndian<int32_t>;
// 64-bit values are two 32-bit words, high word first, which is the same
// bytes as one big-endian 64-bit value.
using Be64 = BigEndian<uint64_t>;
using BeS64 = BigEndian<int64_t>;

static_assert(sizeof(Be16) == 2 && alignof(Be16) == 1);
static_assert(sizeof(Be32) == 4 && alignof(Be32) == 1);
static_assert(sizeof(Be64) == 8 && alignof(Be64) == 1);
static_assert(std::is_trivially_copyable_v<Be32> && std::is_trivially_default_constructible_v<Be32>);

// A 32-bit address as every record and register holds it.
inline uint32_t addressOf(const volatile void* p) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}
template <class T>
inline T* pointerAt(uint32_t address) {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(address));
}

// A 32-bit big-endian pointer to T.
template <class T>
struct BePtr {
    Be32 raw;

    BePtr() = default;
    BePtr(T* p) { set(p); }  // NOLINT
    T* get() const { return pointerAt<T>(raw.get()); }
    void set(T* p) { raw.set(addressOf(p)); }
    uint32_t address() const { return raw.get(); }
    operator T*() const { return get(); }  // NOLINT
    T* operator->() const { return get(); }
    BePtr& operator=(T* p) { set(p); return *this; }
};
static_assert(sizeof(BePtr<char>) == 4 && alignof(BePtr<char>) == 1);

// Reads and writes of big-endian values at any address.
inline uint16_t loadBig16(const void* p) { return static_cast<const Be16*>(p)->get(); }
inline uint32_t loadBig32(const void* p) { return static_cast<const Be32*>(p)->get(); }
inline uint64_t loadBig64(const void* p) { return static_cast<const Be64*>(p)->get(); }
inline void storeBig16(void* p, uint16_t v) { static_cast<Be16*>(p)->set(v); }
inline void storeBig32(void* p, uint32_t v) { static_cast<Be32*>(p)->set(v); }
inline void storeBig64(void* p, uint64_t v) { static_cast<Be64*>(p)->set(v); }

}  // namespace abi

// Compile-time check of a record field's offset.
#define ABI_OFFSET(type, field, offset) \
    static_assert(offsetof(type, field) == (offset), #type "::" #field " must be at " #offset)
#define ABI_SIZE(type, size) static_assert(sizeof(type) == (size), #type " must be " #size " bytes")
