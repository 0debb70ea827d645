/*
 * Lists a directory's own regular files, sorting them because directory iteration has no specified
 * order.
 */
#include "tests/support/directory_files.h"

#include <algorithm>

namespace kt {

std::vector<std::filesystem::path> filesIn(const std::filesystem::path& directory) {
    std::vector<std::filesystem::path> files;
    // Without this check directory_iterator would throw on a missing path.
    if (!std::filesystem::is_directory(directory)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace kt
