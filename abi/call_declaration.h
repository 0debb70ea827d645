// How one library operation is declared: its slot, its C signature and, for
// the register convention, the register of each argument. The caller (the
// image's platform/ wrappers, the host) and the callee (the simulated
// libraries, the image's vectors) are both generated from the declaration,
// so the two sides cannot disagree about a register or a type.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "abi/emul_handle_record.h"
#include "abi/registers.h"

namespace abi {

// A value as a register word and back: addresses and integers.
template <class T>
inline uint32_t toRegister(T value) {
    if constexpr (std::is_pointer_v<T>) {
        return addressOf(value);
    } else {
        static_assert(std::is_integral_v<T> && sizeof(T) <= 4, "a register holds 32 bits");
        return static_cast<uint32_t>(value);
    }
}
template <class T>
inline T fromRegister(uint32_t word) {
    if constexpr (std::is_void_v<T>) {
        return;
    } else if constexpr (std::is_pointer_v<T>) {
        return pointerAt<std::remove_pointer_t<T>>(word);
    } else {
        static_assert(std::is_integral_v<T> && sizeof(T) <= 4, "a register holds 32 bits");
        return static_cast<T>(word);
    }
}

template <class Function>
struct FirstParameter;
template <class Result, class First, class... Rest>
struct FirstParameter<Result (*)(First, Rest...)> {
    using type = First;
};

template <int32_t Offset, class Signature, Reg... Registers>
struct RegisterCall;

template <Reg... Registers>
constexpr bool distinctRegisters() {
    const Reg list[] = {Registers..., A7};
    for (size_t i = 0; i < sizeof...(Registers); ++i) {
        for (size_t j = i + 1; j < sizeof...(Registers); ++j) {
            if (list[i] == list[j]) return false;
        }
    }
    return true;
}

// A register-convention operation at `Offset`: argument i travels in
// Registers[i], the library base in A6, the answer in D0.
template <int32_t Offset, class Result, class... Args, Reg... Registers>
struct RegisterCall<Offset, Result(Args...), Registers...> {
    static_assert(sizeof...(Args) == sizeof...(Registers), "one register per argument");
    static_assert(((Registers != A6 && Registers != A7) && ...), "A6 holds the base and A7 the stack");
    static_assert(distinctRegisters<Registers...>(), "each argument has a register of its own");
    static constexpr int32_t offset = Offset;
    static constexpr std::array<Reg, sizeof...(Registers)> registers{Registers...};  // in argument order

    // Sets the argument registers and A6, and calls the slot through the
    // handle's EmulCallDirectOS.
    static Result call(EmulHandle& handle, const void* base, Args... args) {
        (void(reg(handle, Registers) = toRegister(args)), ...);
        handle.An[6] = addressOf(base);
        return fromRegister<Result>(handle.EmulCallDirectOS(Offset));
    }

    // The callee's side: reads the arguments (all of them, before the
    // implementation can make a nested call) and answers the D0 word.
    // `implementation` takes A6 and the arguments.
    template <class Implementation>
    static uint32_t serve(const EmulHandle& handle, Implementation&& implementation) {
        const uint32_t base = handle.An[6];
        if constexpr (std::is_void_v<Result>) {
            implementation(base, fromRegister<Args>(reg(handle, Registers))...);
            return 0;
        } else {
            return toRegister(implementation(base, fromRegister<Args>(reg(handle, Registers))...));
        }
    }

    // What an implementation must be: a function of the base (or of what
    // the callee makes of A6) and exactly these argument types.
    template <class Base>
    using Function = Result(Base*, Args...);

    // serve() for `F`, whose first parameter `makeFirst` makes from A6.
    template <auto F, class MakeFirst>
    static uint32_t serveBy(const EmulHandle& handle, MakeFirst makeFirst) {
        using First = typename FirstParameter<decltype(F)>::type;
        static_assert(std::is_same_v<decltype(F), Function<std::remove_pointer_t<First>>*>,
                      "the implementation does not match the operation's declaration");
        return serve(handle, [&](uint32_t base, Args... args) { return F(makeFirst(base), args...); });
    }
};

// A native operation: the slot holds a jump to a C function that takes the
// library base first, and callers call it directly.
template <int32_t Offset, class Signature>
struct NativeCall;

template <int32_t Offset, class Result, class... Args>
struct NativeCall<Offset, Result(Args...)> {
    static constexpr int32_t offset = Offset;
    using Function = Result(uint32_t base, Args...);

    static Result call(const void* base, Args... args) {
        return pointerAt<Function>(slotEntry(base, Offset))(addressOf(base), args...);
    }
};

}  // namespace abi
