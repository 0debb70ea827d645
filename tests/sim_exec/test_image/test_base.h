// The test image's library base, shared by the image and the tests that
// read it.
#pragma once

#include "abi/exec_types.h"

struct TestImageBase {
    abi::Library library;
    abi::Be32 segList;
    abi::Be32 execBase;
    abi::Be32 answerCalls;  // calls of slot 5
};
