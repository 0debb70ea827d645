// keymap.library: Unicode code points to the system's 8-bit character set.
// The table can be replaced by a test; every lookup is recorded in order.
#include <memory>
#include <mutex>

#include "abi/operations.h"
#include "sim/service_vectors.h"
#include "sim/services.h"

namespace sim {
namespace {

using Table = std::function<uint8_t(uint32_t)>;

uint8_t latin1(uint32_t codePoint) { return codePoint < 256 ? static_cast<uint8_t>(codePoint) : '?'; }

class KeymapLibrary final : public KeymapService {
public:
    abi::Library* build(System& system, const LibrarySpec& spec) override {
        ServiceVectors vectors;
        vectors.set<abi::op::keymap::ToLocal, toLocalEntry>();
        return buildServiceLibrary(system, abi::keymap::Name, spec, vectors, this);
    }

    void setTable(Table table) override {
        auto replacement = std::make_shared<const Table>(table ? std::move(table) : Table{latin1});
        std::lock_guard lock(mutex_);
        table_ = std::move(replacement);
    }
    std::vector<uint32_t> lookups() const override {
        std::lock_guard lock(mutex_);
        return lookups_;
    }
    void clearLookups() override {
        std::lock_guard lock(mutex_);
        lookups_.clear();
    }

private:
    // The table is called outside the lock, so a table that is slow or
    // itself converts does not hold up other tasks.
    uint8_t toLocal(uint32_t codePoint) {
        std::shared_ptr<const Table> table;
        {
            std::lock_guard lock(mutex_);
            lookups_.push_back(codePoint);
            table = table_;
        }
        return (*table)(codePoint);
    }

    // The keymap is the default one whatever is asked: there is only one.
    static uint8_t toLocalEntry(KeymapLibrary* self, uint32_t codePoint, const void*) {
        return self->toLocal(codePoint);
    }

    mutable std::mutex mutex_;
    std::shared_ptr<const Table> table_ = std::make_shared<const Table>(latin1);
    std::vector<uint32_t> lookups_;
};

}  // namespace

std::unique_ptr<KeymapService> makeKeymapService() { return std::make_unique<KeymapLibrary>(); }

}  // namespace sim
