// muimaster.library: MUI_NewObjectA and MUI_DisposeObject over the object
// registry, plus the control interface a test drives.
#include <atomic>

#include "abi/operations.h"
#include "sim/muimaster/mui_objects.h"
#include "sim/service_vectors.h"
#include "sim/services.h"

namespace sim {
namespace {

// Owns the object registry and is itself the context of the library it builds, so table entries
// and host-side control calls work on the same objects_. The built library keeps a plain pointer
// to it, so it must outlive every call through that table.
class MuimasterLibrary final : public MuimasterService {
public:
    abi::Library* build(System& system, const LibrarySpec& spec) override {
        ServiceVectors vectors;
        vectors.set<abi::op::muimaster::NewObjectA, newObjectEntry>()
            .set<abi::op::muimaster::DisposeObject, disposeObjectEntry>();
        // Before the first build system_ is null, and dispose() then skips the lookup.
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
        // The base is looked up by name on each call; one remembered from build() would dangle
        // once the library is unloaded.
        abi::Library* base = system != nullptr ? system->findLibrary(abi::muimaster::Name) : nullptr;
        if (base == nullptr) {
            objects_.dispose(object);
            return;
        }
        // Ends in disposeObjectEntry and so in the same registry as the direct path.
        call<abi::op::muimaster::DisposeObject>(base, object);
    }

private:
    // Static, because a slot holds a plain function address; `self` comes from the context word
    // after the library header.
    static uint32_t newObjectEntry(MuimasterLibrary* self, const char* className, const abi::TagItem* tags) {
        return self->objects_.create(className, tags);
    }
    static void disposeObjectEntry(MuimasterLibrary* self, uint32_t object) { self->objects_.dispose(object); }

    MuiObjects objects_;
    std::atomic<System*> system_{nullptr};
};

}  // namespace

std::unique_ptr<MuimasterService> makeMuimasterService() {
    return std::make_unique<MuimasterLibrary>();
}

}  // namespace sim
