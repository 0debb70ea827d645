/*
 * Locates the loaded plug-in image in the running process from one address inside it, searches it
 * for its resident tag, and separately runs programs and captures what they print. On PowerPC the
 * image's range comes from /proc/self/maps; elsewhere dl_iterate_phdr supplies the loadable
 * segments of the object holding the address. Both routes end in the same scan, which reads the
 * memory directly, so the image must stay loaded during the search and for as long as the returned
 * tag is used.
 */
#include "tests/library/image_inspection.h"

#include <link.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

namespace library_test {

namespace {

// The match word alone could occur by chance in code or data, so a candidate counts only if its
// rt_MatchTag also points back at the candidate. The loop bound keeps a whole Resident inside the
// range; a range shorter than that gives null.
const abi::Resident* scanSegment(const unsigned char* start, size_t size) {
    for (size_t offset = 0; offset + sizeof(abi::Resident) <= size; offset += 2) {
        const auto* tag = reinterpret_cast<const abi::Resident*>(start + offset);
        if (tag->rt_MatchWord.get() == abi::RTC_MATCHWORD && tag->rt_MatchTag.get() == tag) return tag;
    }
    return nullptr;
}

#if !defined(__powerpc__)
struct TagSearch {
    uintptr_t inImage;
    const abi::Resident* found = nullptr;
};

// p_vaddr is relative to the object's load address, hence the addition of dlpi_addr. The end is
// exclusive.
bool objectContains(const dl_phdr_info* info, uintptr_t address) {
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto& segment = info->dlpi_phdr[i];
        const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        if (segment.p_type == PT_LOAD && address >= start && address < start + segment.p_memsz) return true;
    }
    return false;
}

// A nonzero return stops dl_iterate_phdr. Objects without the address return 0 to go on; the one
// holding it returns 1 even when it has no tag, leaving `found` null.
int searchObject(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<TagSearch*>(data);
    if (!objectContains(info, search->inImage)) return 0;
    for (int i = 0; i < info->dlpi_phnum && search->found == nullptr; ++i) {
        const auto& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) continue;
        const auto* start = reinterpret_cast<const unsigned char*>(info->dlpi_addr + segment.p_vaddr);
        search->found = scanSegment(start, segment.p_memsz);
    }
    return 1;
}

#endif

#if defined(__powerpc__)
// One line of /proc/self/maps: its range, its permissions, and whether a
// file backs it.
struct MapsEntry {
    unsigned long start = 0, end = 0;
    std::string permissions;
    bool anonymous = false;
};

std::vector<MapsEntry> mapsEntries() {
    std::vector<MapsEntry> entries;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        MapsEntry entry;
        char permissions[8] = {};
        unsigned long offset = 0, inode = 0;
        int pathAt = 0;
        // sscanf counts neither %*s nor %n, so a complete line yields 5: start, end, permissions,
        // offset and inode.
        if (std::sscanf(line.c_str(), "%lx-%lx %7s %lx %*s %lu %n", &entry.start, &entry.end, permissions, &offset,
                        &inode, &pathAt) < 5) {
            continue;
        }
        entry.permissions = permissions;
        // Inode 0 is not enough: entries such as [heap] and [stack] have it too, but carry a name
        // after it.
        entry.anonymous = inode == 0 && line.find_first_not_of(' ', size_t(pathAt)) == std::string::npos;
        entries.push_back(entry);
    }
    return entries;
}

bool continues(const MapsEntry& before, const MapsEntry& after) {
    return before.end == after.start && before.anonymous && after.anonymous &&
           before.permissions == after.permissions;
}
#endif

}  // namespace

#if defined(__powerpc__)
// qemu lists the loader's one block as several lines where it protects the
// pages it has translated code from: contiguous anonymous lines with the
// same permissions are joined again.
Mapping mappingOf(const void* inImage) {
    const auto address = reinterpret_cast<uintptr_t>(inImage);
    const std::vector<MapsEntry> entries = mapsEntries();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (address < entries[i].start || address >= entries[i].end) continue;
        // Grows the range both ways from the entry holding the address. With like anonymous
        // entries 1000-2000, 2000-3000 and 3000-5000 (hex), address 2400 gives start 1000 and size
        // 4000. A file-backed entry is returned alone.
        size_t first = i, last = i;
        while (first > 0 && continues(entries[first - 1], entries[first])) --first;
        while (last + 1 < entries.size() && continues(entries[last], entries[last + 1])) ++last;
        return {reinterpret_cast<const unsigned char*>(entries[first].start), entries[last].end - entries[first].start};
    }
    return {};
}

const abi::Resident* findResidentTag(const void* inImage) {
    const Mapping image = mappingOf(inImage);
    return image.start != nullptr ? scanSegment(image.start, image.size) : nullptr;
}
#else
const abi::Resident* findResidentTag(const void* inImage) {
    TagSearch search{reinterpret_cast<uintptr_t>(inImage)};
    dl_iterate_phdr(searchObject, &search);
    return search.found;
}
#endif

// `status` receives waitpid's encoded value, not the bare exit code: 0 for a clean exit, 256 for
// exit code 1 on Linux, -1 if the spawn failed. If the pipe cannot be made, it is left untouched.
std::string runProgram(const std::vector<std::string>& argv, int* status) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);

    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    char localeC[] = "LC_ALL=C";
    char* environment[] = {localeC, nullptr};

    pid_t child = -1;
    const int spawned = posix_spawn(&child, args[0], &actions, nullptr, args.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go before reading, or read would never report end of
    // file. Reading to the end comes before waitpid, since a child blocked on a full pipe would
    // never exit.
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; spawned == 0 && (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, size_t(n));
    close(pipeEnds[0]);
    int childStatus = -1;
    if (spawned == 0) waitpid(child, &childStatus, 0);
    if (status != nullptr) *status = childStatus;
    return output;
}

}  // namespace library_test
