#include "sim/keymap/keymap_library.h"

#include "abi/operations.h"
#include "sim/exec/library_vectors.h"

namespace sim {

namespace {
// The default table: ISO-8859-1, code points from 256 on become '?'.
uint8_t latin1(uint32_t codePoint) { return codePoint < 256 ? static_cast<uint8_t>(codePoint) : '?'; }
}  // namespace

KeymapLibrary::KeymapLibrary() : table_(std::make_shared<const Table>(latin1)) {}

abi::Library* KeymapLibrary::build(exec::ExecLibrary& exec, const LibrarySpec& spec) {
    LibraryVectors vectors;
    vectors.set<abi::op::keymap::ToLocal, toLocalEntry>();
    return buildLibrary(exec, abi::keymap::Name, spec, vectors, this);
}

void KeymapLibrary::setTable(Table table) {
    auto replacement = std::make_shared<const Table>(table ? std::move(table) : Table{latin1});
    std::lock_guard lock(mutex_);
    table_ = std::move(replacement);
}

std::vector<uint32_t> KeymapLibrary::lookups() const {
    std::lock_guard lock(mutex_);
    return lookups_;
}

void KeymapLibrary::clearLookups() {
    std::lock_guard lock(mutex_);
    lookups_.clear();
}

// The table is called outside the lock, so a table that is slow or itself
// converts does not hold up other tasks.
uint8_t KeymapLibrary::toLocal(uint32_t codePoint) {
    std::shared_ptr<const Table> table;
    {
        std::lock_guard lock(mutex_);
        lookups_.push_back(codePoint);
        table = table_;
    }
    return (*table)(codePoint);
}

// The keymap is the default one whatever is asked: there is only one.
uint8_t KeymapLibrary::toLocalEntry(KeymapLibrary* self, uint32_t codePoint, const void*) {
    return self->toLocal(codePoint);
}

}  // namespace sim
