/*
 * Creates and disposes the objects of three MUI classes and records misuse as error texts.
 * create() turns a tag list into a record whose memory address serves as the object's value, and
 * disposal only marks that record, so the address is not handed out again. The public methods take
 * the mutex and the Locked ones expect it held, as it is not recursive. Scheduled failures are
 * matched against a running count of create() calls.
 */
#include "sim/muimaster/mui_objects.h"

#include <cstdio>
#include <cstring>

#include "abi/offsets.h"
#include "sim/utility/tag_walk.h"

namespace sim {

// The object's memory is the record itself; its address is the object.
struct MuiObjects::Object {
    MuiObjectInfo info;
};

namespace {

bool knownClass(const std::string& name) {
    return name == "Group.mui" || name == "Text.mui" || name == "Rectangle.mui";
}

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

}  // namespace

MuiObjects::MuiObjects() = default;
MuiObjects::~MuiObjects() = default;

uint32_t MuiObjects::create(const char* className, const abi::TagItem* tags) {
    std::lock_guard lock(mutex_);
    // Comes before the class check, so a call with an unknown class also uses up its number and
    // any failure set for it.
    const bool injectedFailure = creationFailsLocked();
    if (className == nullptr || !knownClass(className)) return 0;

    auto object = std::make_unique<Object>();
    MuiObjectInfo& info = object->info;
    info.className = className;
    const bool group = info.className == "Group.mui";
    bool nullChild = false;
    const abi::TagItem* cursor = tags;
    while (const abi::TagItem* item = nextTagItem(cursor)) {
        const uint32_t tag = item->ti_Tag.get();
        const uint32_t data = item->ti_Data.get();
        info.attributes.emplace_back(tag, data);
        if (tag == abi::muimaster::MUIA_Text_Contents && data != 0) {
            info.text = abi::pointerAt<const char>(data);
        }
        if (group && tag == abi::muimaster::MUIA_Group_Child) {
            // Only noted here, so that the loop still collects the children that follow; they must
            // be disposed as well.
            if (data == 0) nullChild = true;
            else info.children.push_back(data);
        }
    }

    // The record is not yet registered, so returning simply frees it, and only the children need
    // disposing.
    if (group && (nullChild || injectedFailure)) {
        disposeChildrenLocked(info.children);
        return 0;
    }
    if (injectedFailure) return 0;

    // A bad child is recorded but does not stop the creation. It stays in the list, so
    // disposeLocked() meets it again when the group is disposed.
    for (uint32_t child : info.children) {
        const auto found = byAddress_.find(child);
        if (found == byAddress_.end() || found->second->info.disposed) {
            errors_.push_back("a group was given a child that is not a live object: " + hex(child));
        }
    }
    info.address = abi::addressOf(object.get());
    // The plain pointer stays good because moving the unique_ptr into objects_ does not move the
    // record, and records are not removed from there.
    byAddress_[info.address] = object.get();
    objects_.push_back(std::move(object));
    ++live_;
    return info.address;
}

void MuiObjects::dispose(uint32_t object) {
    std::lock_guard lock(mutex_);
    disposeLocked(object);
}

void MuiObjects::disposeLocked(uint32_t object) {
    if (object == 0) return;
    const auto found = byAddress_.find(object);
    if (found == byAddress_.end()) {
        errors_.push_back("MUI_DisposeObject of an unknown object " + hex(object));
        return;
    }
    MuiObjectInfo& info = found->second->info;
    if (info.disposed) {
        errors_.push_back("MUI_DisposeObject of an object already disposed " + hex(object));
        return;
    }
    // Marked before the children are visited, so a group that contains itself ends in an error
    // text instead of endless recursion.
    info.disposed = true;
    --live_;
    disposeChildrenLocked(info.children);
}

void MuiObjects::disposeChildrenLocked(const std::vector<uint32_t>& children) {
    for (uint32_t child : children) disposeLocked(child);
}

bool MuiObjects::creationFailsLocked() {
    ++creations_;
    // Erasing the number makes each scheduled failure happen once.
    return failingCreations_.erase(creations_) != 0;
}

void MuiObjects::failCreation(uint64_t nth) {
    std::lock_guard lock(mutex_);
    // Counts from the calls made so far: after 5 creations, nth = 1 schedules number 6, the next
    // call. Zero schedules nothing.
    if (nth != 0) failingCreations_.insert(creations_ + nth);
}

void MuiObjects::clearFailures() {
    std::lock_guard lock(mutex_);
    failingCreations_.clear();
}

uint32_t MuiObjects::liveObjects() const {
    std::lock_guard lock(mutex_);
    return live_;
}

uint64_t MuiObjects::creations() const {
    std::lock_guard lock(mutex_);
    return creations_;
}

std::vector<MuiObjectInfo> MuiObjects::objects() const {
    std::lock_guard lock(mutex_);
    std::vector<MuiObjectInfo> infos;
    infos.reserve(objects_.size());
    for (const auto& object : objects_) infos.push_back(object->info);
    return infos;
}

std::vector<std::string> MuiObjects::errors() const {
    std::lock_guard lock(mutex_);
    return errors_;
}

}  // namespace sim
