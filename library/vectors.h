// The library's vectors, in slot order. Each is a register-convention entry:
// A6 holds the PluginBase, the arguments are in D0 and A0, the answer goes
// back in D0. Slots without a vector of their own answer 0.
#pragma once

#include <cstdint>

#include "abi/registers.h"

uint32_t LibOpen(abi::Registers& regs);       // slot 1
uint32_t LibClose(abi::Registers& regs);      // slot 2
uint32_t LibExpunge(abi::Registers& regs);    // slot 3
uint32_t LibReserved(abi::Registers& regs);   // slot 4, and the unassigned 8, 11, 12, 15
uint32_t OpenStream(abi::Registers& regs);    // slot 5
uint32_t CloseStream(abi::Registers& regs);   // slot 6
uint32_t SeekStream(abi::Registers& regs);    // slot 7
uint32_t DecodeStream(abi::Registers& regs);  // slot 9
uint32_t GetAttribute(abi::Registers& regs);  // slot 10
uint32_t AboutPanel(abi::Registers& regs);    // slot 13
uint32_t ExamineFile(abi::Registers& regs);   // slot 14
