// The inputs kept in a directory, in an order that does not depend on the
// file system.
#pragma once

#include <filesystem>
#include <vector>

namespace kt {

// The regular files directly in `directory`, sorted by path; none when
// there is no such directory.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& directory);

}  // namespace kt
