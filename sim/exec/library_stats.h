// OpenLibrary/CloseLibrary/load/unload counts per library name, and the
// order of the CloseLibrary calls.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sim/system.h"

namespace sim::exec {

// Counts events per library name behind one mutex. opened, closed, loaded and unloaded go through
// change; readers get copies, so a result does not move with later calls.
class LibraryStatsTable {
public:
    void opened(const std::string& name) { change(name, &LibraryStats::opens); }
    void closed(const std::string& name) {
        change(name, &LibraryStats::closes);
        // Taken only after change has returned: change locks mutex_ itself, and one thread must
        // not lock a std::mutex twice.
        std::lock_guard lock(mutex_);
        closeOrder_.push_back(name);
    }
    void loaded(const std::string& name) { change(name, &LibraryStats::loads); }
    void unloaded(const std::string& name) { change(name, &LibraryStats::unloads); }
    LibraryStats of(const std::string& name) const {
        std::lock_guard lock(mutex_);
        auto found = table_.find(name);
        // A name never counted is answered without adding it to the table.
        return found == table_.end() ? LibraryStats{} : found->second;
    }

    std::vector<std::string> closeOrder() const {
        std::lock_guard lock(mutex_);
        return closeOrder_;
    }
    void forgetCloseOrder() {
        std::lock_guard lock(mutex_);
        // The close counts in table_ stay.
        closeOrder_.clear();
    }

private:
    void change(const std::string& name, uint32_t LibraryStats::*count) {
        std::lock_guard lock(mutex_);
        // The first event of a name creates its entry.
        ++(table_[name].*count);
    }
    mutable std::mutex mutex_;
    std::map<std::string, LibraryStats> table_;
    std::vector<std::string> closeOrder_;
};

}  // namespace sim::exec
