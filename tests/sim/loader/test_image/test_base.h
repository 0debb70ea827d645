// The test image's library base, shared by the image and the tests that
// read it.
#pragma once

#include "abi/call_declaration.h"
#include "abi/exec_types.h"

struct TestImageBase {
    abi::Library library;
    abi::Be32 segList;
    abi::Be32 execBase;
    abi::Be32 answerCalls;  // calls of slot 5
};

// Slot 5: answers D0 + A0.
using TestAnswer = abi::RegisterCall<-30, uint32_t(uint32_t d0, uint32_t a0), abi::D0, abi::A0>;
