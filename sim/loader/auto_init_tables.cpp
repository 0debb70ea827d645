/*
 * Checks a resident tag and the tables it leads to, then builds a library base from them.
 * readAutoInit follows each address only after the image regions confirm it, and collects the
 * results in an AutoInitTables; buildBase relies on those checks and must be given tables that
 * passed them. The names can be checked only in buildBase, since the structure initialisation may
 * set them. A failure in either step puts its reason in `refusal`.
 */
#include "sim/loader/auto_init_tables.h"

#include "abi/registers.h"
#include "sim/exec/init_struct.h"
#include "sim/exec/jump_table.h"

namespace sim::loader {

namespace {
// Answers false so that a check can record its reason and fail in one statement.
bool refuse(std::string& refusal, const char* why) {
    refusal = why;
    return false;
}

// Null, or a text inside the image.
bool isTextOrNull(const ImageRegions& regions, uint32_t address) {
    return address == 0 || regions.holdsText(address);
}

constexpr size_t kMaxVectors = 0xFFFF / abi::kSlotSize;  // the most a 16-bit negative size holds

bool readVectors(const ImageRegions& regions, uint32_t array, AutoInitTables& tables, std::string& refusal) {
    if (!regions.holds(array, 4)) return refuse(refusal, "the vector array lies outside the image");
    const auto* words = abi::pointerAt<const abi::Be32>(array);
    // Without the marker the entries would be 68k code, which this system
    // cannot run.
    if (words[0].get() != abi::kVectorsNative) return refuse(refusal, "the vector array is not native");
    // The walk ends with the array's region.
    tables.entries = exec::vectorEntriesBig(words, regions.room(array) / 4);
    // An empty result also covers a walk that ran out of room: 30 bytes left in the region allow 7
    // whole words, and the end marker must be among them.
    if (tables.entries.empty()) return refuse(refusal, "the vector array has no end");
    // Checked before negativeSize() is used, whose 16-bit result could not hold a larger table.
    if (tables.entries.size() > kMaxVectors) return refuse(refusal, "the vector array has too many entries");
    // Each entry becomes a jump table target, so a single one outside executable memory refuses
    // the whole image.
    for (uint32_t entry : tables.entries) {
        if (!regions.holdsCode(entry)) return refuse(refusal, "a vector lies outside the image's code");
    }
    return true;
}
}  // namespace

uint16_t AutoInitTables::negativeSize() const { return exec::negativeSizeFor(entries.size()); }

bool readAutoInit(const abi::Resident& tag, const ImageRegions& regions, AutoInitTables& tables,
                  std::string& refusal) {
    if (tag.rt_Type != abi::NT_LIBRARY) return refuse(refusal, "the resident tag is not a library's");
    if ((tag.rt_Flags & abi::RTF_PPC) == 0) return refuse(refusal, "the resident tag is not PowerPC code");
    if ((tag.rt_Flags & abi::RTF_AUTOINIT) == 0 || tag.rt_Init == 0u) {
        return refuse(refusal, "the resident tag does not initialise automatically");
    }
    if (!isTextOrNull(regions, tag.rt_Name.address())) {
        return refuse(refusal, "the resident tag's name lies outside the image");
    }
    if (!isTextOrNull(regions, tag.rt_IdString.address())) {
        return refuse(refusal, "the resident tag's identification string lies outside the image");
    }
    // The whole table must lie inside the image before its first field is read.
    if (!regions.holds(tag.rt_Init, sizeof(abi::AutoInitTable))) {
        return refuse(refusal, "the automatic-initialisation table lies outside the image");
    }
    const auto& table = *abi::pointerAt<const abi::AutoInitTable>(tag.rt_Init);
    tables.positiveSize = table.positiveSize;
    // The base must at least hold the Library structure that buildBase fills in, and lib_PosSize
    // has 16 bits: 65535 passes, 65536 is refused.
    if (tables.positiveSize < sizeof(abi::Library) || tables.positiveSize > 0xFFFF || table.vectors == 0u) {
        return refuse(refusal, "unusable automatic-initialisation table");
    }
    if (!readVectors(regions, table.vectors, tables, refusal)) return false;
    // The structure initialisation is optional; at zero, structInit stays null and buildBase skips
    // it.
    if (table.structInit != 0u) {
        if (!regions.holds(table.structInit, 1)) {
            return refuse(refusal, "the structure-initialisation data lies outside the image");
        }
        tables.structInit = abi::pointerAt<const void>(table.structInit);
        // Only the first byte was checked above, as the length of the data is not known yet. The
        // room lets initStruct stop at the region's end.
        tables.structInitRoom = regions.room(table.structInit);
    }
    tables.initRoutine = table.initRoutine;
    // A zero routine is allowed: initResident then answers the base as built.
    if (tables.initRoutine != 0u && !regions.holdsCode(tables.initRoutine)) {
        return refuse(refusal, "the initialisation routine lies outside the image's code");
    }
    return true;
}

abi::Library* buildBase(const AutoInitTables& tables, void* memory, const ImageRegions& regions,
                        std::string& refusal) {
    // The jump table grows down from the base, so the base lies a negative size into the block: at
    // byte 48 of 148 when the sizes are 48 and 100.
    auto* base = reinterpret_cast<abi::Library*>(static_cast<unsigned char*>(memory) + tables.negativeSize());
    exec::writeJumpTable(base, tables.entries);
    if (tables.structInit != nullptr &&
        !exec::initStruct(tables.structInit, tables.structInitRoom, base, tables.positiveSize)) {
        return refuse(refusal, "the structure initialisation failed"), nullptr;
    }
    // The sizes are written after the structure initialisation, so its data cannot leave other
    // values in them. The library later computes the block to free from these two fields.
    base->lib_NegSize = tables.negativeSize();
    base->lib_PosSize = static_cast<uint16_t>(tables.positiveSize);
    // The names are read as text once the library is loaded, so they are checked after the last
    // step that can set them. Null passes.
    if (!isTextOrNull(regions, base->lib_Node.ln_Name.address())) {
        return refuse(refusal, "the library's name lies outside the image"), nullptr;
    }
    if (!isTextOrNull(regions, base->lib_IdString.address())) {
        return refuse(refusal, "the library's identification string lies outside the image"), nullptr;
    }
    return base;
}

}  // namespace sim::loader
