// keymap.library: Unicode code points to the system's 8-bit character set.
// The table can be replaced by a test; every lookup is recorded in order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "abi/exec_types.h"
#include "sim/exec/built_in_libraries.h"
#include "sim/system.h"

namespace sim {

class KeymapLibrary final : public Keymap, public exec::BuiltInLibrary {
public:
    using Table = std::function<uint8_t(uint32_t)>;

    KeymapLibrary();
    abi::Library* build(exec::ExecLibrary& exec, const LibrarySpec& spec) override;

    void setTable(Table table) override;
    std::vector<uint32_t> lookups() const override;
    void clearLookups() override;

private:
    uint8_t toLocal(uint32_t codePoint);
    static uint8_t toLocalEntry(KeymapLibrary* self, uint32_t codePoint, const void* keymap);

    mutable std::mutex mutex_;
    std::shared_ptr<const Table> table_;
    std::vector<uint32_t> lookups_;
};

}  // namespace sim
