// The simulated system: the smallest faithful stand-in for the system
// services the plug-in image uses. A test boots a fresh System, configures
// it, drives it, and reads its accounts afterwards; nothing survives from
// one System to the next. Threads are tasks.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "abi/dos_types.h"
#include "abi/exec_types.h"
#include "abi/registers.h"
#include "abi/utility_types.h"

namespace sim {

// Whether a system library can be opened, and with which version.
struct LibrarySpec {
    bool present = true;
    uint16_t version = 0;
    uint16_t revision = 0;
};

struct BootConfig {
    // Where exec's OpenLibrary loads library images from when a name is not
    // in its list: the file <libraryDir>/<name>. Empty: defaultLibraryDir().
    std::string libraryDir;

    LibrarySpec dos{true, 51, 0};
    LibrarySpec intuition{true, 51, 0};
    LibrarySpec utility{true, 51, 0};
    LibrarySpec keymap{true, 51, 4};
    LibrarySpec muimaster{true, 19, 0};

    // The system-attribute query for attribute 81 (AltiVec unit present):
    // the number of bytes it answers, and the word it stores when it
    // answers 4.
    uint32_t altivecAnswer = 4;
    uint32_t altivecWord = 1;

    // muimaster.library is disk-based: its first opening waits this long
    // (breaking Forbid) before it is built and added to the list.
    std::chrono::milliseconds muimasterLoadDelay{0};

    // Debug output is always captured; this also echoes it to stderr.
    bool echoDebug = false;
};

// The library directory next to the running program: <exe dir>/../libs.
std::string defaultLibraryDir();

struct TaskAccount {
    uint32_t liveAllocations = 0;  // task-pooled blocks not yet freed
    uint64_t liveBytes = 0;
    uint64_t totalAllocations = 0;
};

// exec's memory: AllocMem/FreeMem and both task-pooled pairs.
class Memory {
public:
    virtual ~Memory() = default;
    // Fail the nth allocation (1-based, counted from this call, every kind
    // of allocation counts); with `andEveryLater` also every one after it.
    virtual void failAllocation(uint64_t nth, bool andEveryLater = false) = 0;
    virtual void clearFailures() = 0;
    // Allocations attempted since boot, failed ones included.
    virtual uint64_t allocationCount() const = 0;
    // The calling task's account, and the sum over all tasks.
    virtual TaskAccount currentTask() const = 0;
    virtual TaskAccount allTasks() const = 0;
    // Blocks from AllocMem not yet given back.
    virtual uint32_t liveAllocMem() const = 0;
    // Misuse seen: unknown or double frees, a size that does not match,
    // task-pooled memory freed by another task. Empty when all was well.
    virtual std::vector<std::string> errors() const = 0;
    // Byte that fills memory not asked to be cleared.
    virtual void setGarbage(uint8_t pattern) = 0;
};

enum class DosOp { Open, Close, Read, Seek64, ExamineFH64 };

class Dos {
public:
    virtual ~Dos() = default;
    // The nth call (1-based, counted from this call) of `op` fails.
    virtual void failCall(DosOp op, uint64_t nth) = 0;
    // The nth dos call of any of the kinds above (Close included) fails.
    virtual void failAnyCall(uint64_t nth) = 0;
    // A Read whose range would cover this byte offset fails.
    virtual void failReadAtOffset(uint64_t offset) = 0;
    // Every Read delivers at most this many bytes (0: no limit).
    virtual void setShortReads(uint32_t maxBytes) = 0;
    virtual void clearFailures() = 0;
    virtual uint64_t callCount(DosOp op) const = 0;
    virtual uint64_t bytesRead() const = 0;
    virtual uint32_t openFiles() const = 0;
    // Misuse seen: a handle that is not open (never opened, or closed
    // already) given to Close, Read, Write, the seek or the examination.
    // The call still fails as it always did. Empty when all was well.
    virtual std::vector<std::string> errors() const = 0;
    // A file's comment: its user.comment extended attribute, or the side
    // file <path>.comment where the file system has no extended attributes.
    virtual bool setComment(const std::string& path, const std::string& comment) = 0;
    virtual std::string comment(const std::string& path) const = 0;
};

class Keymap {
public:
    virtual ~Keymap() = default;
    // Replace the Unicode-to-local table (default: ISO-8859-1, code points
    // from 256 on become '?').
    virtual void setTable(std::function<uint8_t(uint32_t)> table) = 0;
    // Every code point handed to the conversion, in order.
    virtual std::vector<uint32_t> lookups() const = 0;
    virtual void clearLookups() = 0;
};

struct MuiObjectInfo {
    uint32_t address = 0;
    std::string className;
    std::vector<std::pair<uint32_t, uint32_t>> attributes;  // as given, TAG_DONE excluded
    std::string text;                  // MUIA_Text_Contents, copied at creation
    std::vector<uint32_t> children;    // MUIA_Group_Child values in order
    bool disposed = false;
};

class Muimaster {
public:
    virtual ~Muimaster() = default;
    virtual void failCreation(uint64_t nth) = 0;  // 1-based, from this call
    virtual void clearFailures() = 0;
    virtual uint32_t liveObjects() const = 0;
    virtual uint64_t creations() const = 0;     // attempts, failed included
    virtual std::vector<MuiObjectInfo> objects() const = 0;  // every created object, in creation order
    // Host side: MUI_DisposeObject through the jump table.
    virtual void dispose(uint32_t object) = 0;
    // Misuse seen: an object disposed twice or unknown, a group given a
    // child that is not a live object. Empty when all was well.
    virtual std::vector<std::string> errors() const = 0;
};

class DebugLog {
public:
    virtual ~DebugLog() = default;
    virtual std::string text() const = 0;
    virtual uint32_t writes() const = 0;
};

struct LibraryStats {
    uint32_t opens = 0;    // successful OpenLibrary calls
    uint32_t closes = 0;   // CloseLibrary calls with a non-null base
    uint32_t loads = 0;    // times built and added to the list
    uint32_t unloads = 0;  // times removed and its code unloaded
};

class System {
public:
    explicit System(BootConfig config = {});
    ~System();
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    abi::Library* execBase() const;

    // Host-side calls through exec's jump table.
    abi::Library* openLibrary(const char* name, uint32_t version);
    void closeLibrary(abi::Library* base);
    // RemLibrary: asks the library to expunge; answers what Expunge answered.
    uint32_t removeLibrary(abi::Library* base);
    // The library of that name in exec's list, or null.
    abi::Library* findLibrary(const char* name) const;

    // Change a system library's availability or version from now on.
    void setLibrary(const char* name, LibrarySpec spec);

    Memory& memory();
    Dos& dos();
    Keymap& keymap();
    Muimaster& muimaster();
    DebugLog& debug();
    LibraryStats stats(const char* name) const;
    // Images the loader holds in memory now.
    size_t loadedImages() const;
    // The names of the libraries given to CloseLibrary (non-null bases), in
    // the order of the calls since boot.
    std::vector<std::string> closedLibraries() const;
    // Forgets the records of work done so far that only grow: the addresses
    // memory was given back at, the CloseLibrary order and the keymap's
    // lookups. A System that serves many runs (one per fuzzing process)
    // calls it between them. Counts, live blocks, open files and misuse
    // found are kept.
    void forgetHistory();
    // Semaphore misuse seen: a semaphore obtained or released that
    // InitSemaphore never prepared, or released by a task that does not
    // hold it. Empty when all was well.
    std::vector<std::string> semaphoreErrors() const;
    // Call misuse seen: EmulCallDirectOS on a slot that is not a trap or on
    // an operation the simulated system does not implement (each answered
    // 0). Empty when all was well.
    std::vector<std::string> callErrors() const;

    // Forbid state of the calling task (for tests of exec itself).
    void forbid();
    void permit();
    bool forbidden() const;  // is Forbid held by any task

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace sim
