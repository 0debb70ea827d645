// Every operation and vector, declared once for the image, the simulated
// libraries and the host, against its offset and argument registers as the
// platform's and the host's conventions give them: both sides of a call are
// built from the one declaration, so only a literal catches a wrong one.
#include <gtest/gtest.h>

#include <string>

#include "abi/operations.h"
#include "protocol/vector_calls.h"

namespace {

struct Declaration {
    const char* name;
    int32_t offset;           // as declared
    std::string registers;    // as declared, in argument order
    int32_t literalOffset;    // as the conventions give it
    const char* literalRegisters;  // the same arguments' registers, as the conventions give them
};
void PrintTo(const Declaration& d, std::ostream* os) { *os << d.name; }

template <size_t N>
std::string registerNames(const std::array<abi::Reg, N>& registers) {
    std::string names;
    for (abi::Reg r : registers) {
        if (!names.empty()) names += ' ';
        names += (r < abi::A0 ? 'D' : 'A');
        names += char('0' + (r < abi::A0 ? r : r - abi::A0));
    }
    return names;
}

template <class Op>
Declaration registerCall(const char* name, int32_t offset, const char* registers) {
    return {name, Op::offset, registerNames(Op::registers), offset, registers};
}

// Native operations take the library base first and no registers.
template <class Op>
Declaration nativeCall(const char* name, int32_t offset) {
    return {name, Op::offset, "", offset, ""};
}

namespace op = abi::op;
namespace call = host::call;

const Declaration kDeclarations[] = {
    // The standard vectors every library has.
    registerCall<op::LibOpen>("LibOpen", -6, "D0"),
    registerCall<op::LibClose>("LibClose", -12, ""),
    registerCall<op::LibExpunge>("LibExpunge", -18, ""),
    registerCall<op::LibReserved>("LibReserved", -24, ""),

    // The plug-in's vectors, as the host calls them.
    registerCall<call::OpenStream>("OpenStream", -30, "D0 A0"),  // open tag list, path
    registerCall<call::CloseStream>("CloseStream", -36, "D0"),
    registerCall<call::SeekStream>("SeekStream", -42, "A0 D0"),
    registerCall<call::DecodeStream>("DecodeStream", -54, "A0 D0"),
    registerCall<call::GetAttribute>("GetAttribute", -60, "A0 D0"),
    registerCall<call::AboutPanel>("AboutPanel", -78, "A0 D0"),
    registerCall<call::ExamineFile>("ExamineFile", -84, "D0 A0"),  // query tag list, path
    registerCall<call::Unassigned<8>>("Unassigned8", -48, ""),
    registerCall<call::Unassigned<11>>("Unassigned11", -66, ""),
    registerCall<call::Unassigned<12>>("Unassigned12", -72, ""),
    registerCall<call::Unassigned<15>>("Unassigned15", -90, ""),
    // A hook's entry, as CallHookPkt calls it: hook, object, message.
    registerCall<op::utility::HookEntry>("HookEntry", 0, "A0 A2 A1"),

    // The system operations the image calls.
    registerCall<op::exec::OpenLibrary>("OpenLibrary", -552, "A1 D0"),
    registerCall<op::exec::CloseLibrary>("CloseLibrary", -414, "A1"),
    registerCall<op::exec::FreeMem>("FreeMem", -210, "A1 D0"),
    registerCall<op::exec::InitSemaphore>("InitSemaphore", -558, "A0"),
    registerCall<op::exec::ObtainSemaphore>("ObtainSemaphore", -564, "A0"),
    registerCall<op::exec::ReleaseSemaphore>("ReleaseSemaphore", -570, "A0"),
    // buffer, its size, attribute, tag list
    registerCall<op::exec::NewGetSystemAttrsA>("NewGetSystemAttrsA", -906, "A0 D0 D1 A1"),
    registerCall<op::exec::AllocTaskPooled>("AllocTaskPooled", -858, "D0"),
    registerCall<op::exec::FreeTaskPooled>("FreeTaskPooled", -864, "A1 D0"),
    registerCall<op::exec::AllocVecTaskPooled>("AllocVecTaskPooled", -870, "D0"),
    registerCall<op::exec::FreeVecTaskPooled>("FreeVecTaskPooled", -876, "A1"),
    registerCall<op::dos::Open>("DosOpen", -30, "D1 D2"),
    registerCall<op::dos::Close>("DosClose", -36, "D1"),
    registerCall<op::dos::Read>("DosRead", -42, "D1 D2 D3"),  // handle, buffer, length
    registerCall<op::dos::FilePart>("FilePart", -870, "D1"),
    nativeCall<op::dos::Seek64>("Seek64", -1068),
    nativeCall<op::dos::ExamineFH64>("ExamineFH64", -1158),
    registerCall<op::utility::FindTagItem>("FindTagItem", -30, "D0 A0"),
    registerCall<op::utility::NextTagItem>("NextTagItem", -48, "A0"),
    registerCall<op::utility::CallHookPkt>("CallHookPkt", -102, "A0 A2 A1"),
    registerCall<op::utility::Stricmp>("Stricmp", -162, "A0 A1"),
    registerCall<op::keymap::ToLocal>("ToLocal", -66, "A0 A1"),
    registerCall<op::muimaster::NewObjectA>("NewObjectA", -30, "A0 A1"),

    // Called only by the host and the simulated system, as the platform
    // publishes them.
    registerCall<op::exec::InitStruct>("InitStruct", -78, "A1 A2 D0"),
    registerCall<op::exec::Forbid>("Forbid", -132, ""),
    registerCall<op::exec::Permit>("Permit", -138, ""),
    registerCall<op::exec::AllocMem>("AllocMem", -198, "D0 D1"),
    registerCall<op::exec::FindTask>("FindTask", -294, "A1"),
    registerCall<op::exec::RemLibrary>("RemLibrary", -402, "A1"),
    registerCall<op::dos::Write>("DosWrite", -48, "D1 D2 D3"),
    registerCall<op::dos::SetComment>("SetComment", -180, "D1 D2"),
    registerCall<op::muimaster::DisposeObject>("DisposeObject", -36, "A0"),
};

class Declarations : public testing::TestWithParam<Declaration> {};

TEST_P(Declarations, HoldTheirPublishedOffsetAndRegisters) {
    const Declaration& d = GetParam();
    EXPECT_EQ(d.offset, d.literalOffset) << d.name;
    EXPECT_EQ(d.registers, d.literalRegisters) << d.name;
}

INSTANTIATE_TEST_SUITE_P(All, Declarations, testing::ValuesIn(kDeclarations),
                         [](const testing::TestParamInfo<Declaration>& info) { return std::string(info.param.name); });

TEST(SystemCalls, DebugPrintHoldsItsPublishedNumber) { EXPECT_EQ(abi::exec::SystemCallDebugPrint, 0x406u); }

}  // namespace
