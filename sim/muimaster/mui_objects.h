// The objects muimaster.library has made: "Group.mui", "Text.mui" and
// "Rectangle.mui". Each object has its own memory, so its address is unique
// for the life of the system, and stays known after disposal so that a
// second disposal is caught and recorded instead of crashing.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "abi/utility_types.h"
#include "sim/system.h"

namespace sim {

class MuiObjects {
public:
    MuiObjects();
    ~MuiObjects();
    MuiObjects(const MuiObjects&) = delete;
    MuiObjects& operator=(const MuiObjects&) = delete;

    // MUI_NewObjectA: the object's address, or 0 when the class is unknown,
    // a group is given a null child, or the creation was made to fail. A
    // group that fails disposes the children it was given.
    uint32_t create(const char* className, const abi::TagItem* tags);
    // MUI_DisposeObject: the object and, for a group, its children.
    void dispose(uint32_t object);

    void failCreation(uint64_t nth);
    void clearFailures();
    uint32_t liveObjects() const;
    uint64_t creations() const;
    std::vector<MuiObjectInfo> objects() const;
    std::vector<std::string> errors() const;

private:
    struct Object;
    void disposeLocked(uint32_t object);
    void disposeChildrenLocked(const std::vector<uint32_t>& children);
    bool creationFailsLocked();

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Object>> objects_;  // creation order
    std::unordered_map<uint32_t, Object*> byAddress_;
    std::set<uint64_t> failingCreations_;  // creation numbers, 1-based since boot
    uint64_t creations_ = 0;
    uint32_t live_ = 0;
    std::vector<std::string> errors_;
};

}  // namespace sim
