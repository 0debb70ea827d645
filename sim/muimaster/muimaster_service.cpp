// muimaster.library: MUI_NewObjectA and MUI_DisposeObject over the object
// registry, plus the control interface a test drives.
#include <atomic>

#include "abi/offsets.h"
#include "abi/registers.h"
#include "sim/muimaster/mui_objects.h"
#include "sim/service_vectors.h"
#include "sim/services.h"

namespace sim {
namespace {

class MuimasterLibrary final : public MuimasterService {
public:
    abi::Library* build(System& system, const LibrarySpec& spec) override {
        ServiceVectors vectors;
        vectors.set(abi::muimaster::NewObjectA, entryAddress(newObjectEntry))
            .set(abi::muimaster::DisposeObject, entryAddress(disposeObjectEntry));
        system_.store(&system);
        return buildServiceLibrary(system, abi::muimaster::Name, spec, vectors, this);
    }

    void failCreation(uint64_t nth) override { objects_.failCreation(nth); }
    void clearFailures() override { objects_.clearFailures(); }
    uint32_t liveObjects() const override { return objects_.liveObjects(); }
    uint64_t creations() const override { return objects_.creations(); }
    std::vector<MuiObjectInfo> objects() const override { return objects_.objects(); }
    std::vector<std::string> errors() const override { return objects_.errors(); }

    // Through the jump table while the library is in exec's list; once it
    // has been unloaded, directly.
    void dispose(uint32_t object) override {
        System* system = system_.load();
        abi::Library* base = system != nullptr ? system->findLibrary(abi::muimaster::Name) : nullptr;
        if (base == nullptr) {
            objects_.dispose(object);
            return;
        }
        abi::Registers regs{};
        regs.a[0] = object;
        abi::callSlot(base, abi::muimaster::DisposeObject, regs);
    }

private:
    // A0 class name, A1 tag list.
    static uint32_t newObjectEntry(abi::Registers& regs) {
        return contextOf<MuimasterLibrary>(regs).objects_.create(
            abi::pointerAt<const char>(regs.a[0]), abi::pointerAt<const abi::TagItem>(regs.a[1]));
    }
    // A0 object.
    static uint32_t disposeObjectEntry(abi::Registers& regs) {
        contextOf<MuimasterLibrary>(regs).objects_.dispose(regs.a[0]);
        return 0;
    }

    MuiObjects objects_;
    std::atomic<System*> system_{nullptr};
};

}  // namespace

std::unique_ptr<MuimasterService> makeMuimasterService() {
    return std::make_unique<MuimasterLibrary>();
}

}  // namespace sim
