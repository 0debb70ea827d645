// muimaster.library: MUI_NewObjectA and MUI_DisposeObject over the object
// registry, plus the control interface a test drives.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "abi/exec_types.h"
#include "abi/utility_types.h"
#include "sim/exec/built_in_libraries.h"
#include "sim/muimaster/mui_objects.h"
#include "sim/system.h"

namespace sim {

class MuimasterLibrary final : public Muimaster, public exec::BuiltInLibrary {
public:
    abi::Library* build(exec::ExecLibrary& exec, const LibrarySpec& spec) override;

    void failCreation(uint64_t nth) override { objects_.failCreation(nth); }
    void clearFailures() override { objects_.clearFailures(); }
    uint32_t liveObjects() const override { return objects_.liveObjects(); }
    uint64_t creations() const override { return objects_.creations(); }
    std::vector<MuiObjectInfo> objects() const override { return objects_.objects(); }
    // Through the jump table while the library is in exec's list; once it
    // has been unloaded, directly.
    void dispose(uint32_t object) override;

    std::vector<std::string> errors() const override { return objects_.errors(); }

private:
    static uint32_t newObjectEntry(MuimasterLibrary* self, const char* className, const abi::TagItem* tags);
    static void disposeObjectEntry(MuimasterLibrary* self, uint32_t object);

    MuiObjects objects_;
    std::atomic<exec::ExecLibrary*> exec_{nullptr};  // once built
};

}  // namespace sim
