// The tables the loader reads: the resident tag, the automatic-
// initialisation table, the vector array and the structure-initialisation
// data. Nothing in the image refers to the resident tag; the loader finds it
// by scanning for its match word, so every table is kept explicitly. Each
// starts on a word boundary, where the loader and the system expect them.
#include <cstddef>

#include "abi/exec_types.h"
#include "abi/registers.h"
#include "core/constant_texts.h"
#include "core/plugin_base.h"
#include "core/version.h"
#include "examination/examine_file.h"
#include "library/image_address.h"
#include "library/lifecycle.h"
#include "library/standard_vectors.h"
#include "panel/about_panel.h"
#include "platform/register_calls.h"
#include "protocol/vector_calls.h"
#include "stream/stream_vectors.h"

namespace image {
namespace {

struct VectorArray {
    BigBytes<4> nativeMarker;
    Address entries[15];
    BigBytes<4> endMarker;
};
static_assert(sizeof(VectorArray) == 4 * 17);

// exec's InitStruct commands that fill in the library header.
struct StructInitData {
    uint8_t setType[4];
    uint8_t setPri[4];
    uint8_t setNameCommand[2];
    Address name;
    uint8_t setFlags[4];
    uint8_t setVersion[4];
    uint8_t setRevision[4];
    uint8_t setIdStringCommand[2];
    Address idString;
    uint8_t end;
};
static_assert(sizeof(StructInitData) == 33);
static_assert(offsetof(StructInitData, name) % 2 == 0 && offsetof(StructInitData, idString) % 2 == 0);

struct AutoInitTable {
    BigBytes<4> positiveSize;
    Address vectors;
    Address structInit;
    Address initRoutine;
};
static_assert(sizeof(AutoInitTable) == sizeof(abi::AutoInitTable));

// abi::Resident with fields the compiler can fill in statically.
struct Resident {
    BigBytes<2> matchWord;
    Address matchTag;
    Address endSkip;
    uint8_t flags;
    uint8_t version;
    uint8_t type;
    int8_t pri;
    Address name;
    Address idString;
    Address init;
    BigBytes<2> revision;
    BigBytes<4> tags;
};
static_assert(sizeof(Resident) == sizeof(abi::Resident));
static_assert(offsetof(Resident, matchTag) == offsetof(abi::Resident, rt_MatchTag));
static_assert(offsetof(Resident, endSkip) == offsetof(abi::Resident, rt_EndSkip));
static_assert(offsetof(Resident, flags) == offsetof(abi::Resident, rt_Flags));
static_assert(offsetof(Resident, pri) == offsetof(abi::Resident, rt_Pri));
static_assert(offsetof(Resident, name) == offsetof(abi::Resident, rt_Name));
static_assert(offsetof(Resident, idString) == offsetof(abi::Resident, rt_IdString));
static_assert(offsetof(Resident, init) == offsetof(abi::Resident, rt_Init));
static_assert(offsetof(Resident, revision) == offsetof(abi::Resident, rt_Revision));
static_assert(offsetof(Resident, tags) == offsetof(abi::Resident, rt_Tags));

// The entry of slot `Slot`: operation `Op`, whose declaration must name
// that slot, implemented by `F`.
template <int Slot, class Op, auto F>
constexpr abi::RegisterEntry vector() {
    static_assert(Op::offset == abi::slotOffset(Slot), "the vector is declared for another slot");
    return &platform::entry<Op, F>;
}

// Vectors in slot order; slots without a vector of their own answer 0.
alignas(4) [[gnu::used]] IMAGE_TABLE const VectorArray vectorArray = {
    big32(abi::kVectorsNative),
    {
        vector<1, host::call::LibOpen, LibOpen>(),
        vector<2, host::call::LibClose, LibClose>(),
        vector<3, host::call::LibExpunge, LibExpunge>(),
        vector<4, host::call::LibReserved, LibReserved>(),
        vector<5, host::call::OpenStream, OpenStream>(),
        vector<6, host::call::CloseStream, CloseStream>(),
        vector<7, host::call::SeekStream, SeekStream>(),
        vector<8, host::call::Unassigned<8>, LibReserved>(),
        vector<9, host::call::DecodeStream, DecodeStream>(),
        vector<10, host::call::GetAttribute, GetAttribute>(),
        vector<11, host::call::Unassigned<11>, LibReserved>(),
        vector<12, host::call::Unassigned<12>, LibReserved>(),
        vector<13, host::call::AboutPanel, AboutPanel>(),
        vector<14, host::call::ExamineFile, ExamineFile>(),
        vector<15, host::call::Unassigned<15>, LibReserved>(),
    },
    big32(abi::kVectorsEnd),
};

alignas(4) [[gnu::used]] IMAGE_TABLE const StructInitData structInitData = {
    {abi::INITSTRUCT_BYTE, offsetof(abi::Node, ln_Type), abi::NT_LIBRARY, 0},
    {abi::INITSTRUCT_BYTE, offsetof(abi::Node, ln_Pri), uint8_t(-5), 0},
    {abi::INITSTRUCT_LONG, offsetof(abi::Node, ln_Name)},
    kLibraryName,
    {abi::INITSTRUCT_BYTE, offsetof(abi::Library, lib_Flags), abi::LIBF_SUMUSED | abi::LIBF_CHANGED, 0},
    {abi::INITSTRUCT_WORD, offsetof(abi::Library, lib_Version), 0, kLibraryVersion},
    {abi::INITSTRUCT_WORD, offsetof(abi::Library, lib_Revision), 0, kLibraryRevision},
    {abi::INITSTRUCT_LONG, offsetof(abi::Library, lib_IdString)},
    kVersionString + kIdStringOffset,
    0,
};

alignas(4) [[gnu::used]] IMAGE_TABLE const AutoInitTable autoInitTable = {
    big32(sizeof(PluginBase)),
    &vectorArray,
    &structInitData,
    libraryStartup,
};

alignas(4) [[gnu::used]] IMAGE_TABLE const Resident residentTag = {
    big16(abi::RTC_MATCHWORD),
    &residentTag,
    &residentTag + 1,
    abi::RTF_AUTOINIT | abi::RTF_EXTENDED | abi::RTF_PPC,
    kLibraryVersion,
    abi::NT_LIBRARY,
    0,
    kLibraryName,
    kVersionString + kIdStringOffset,
    &autoInitTable,
    big16(kLibraryRevision),
    big32(0),
};

}  // namespace
}  // namespace image
