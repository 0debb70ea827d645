/*
 * Stores a file's comment in an extended attribute or in a side file next to it. set() tries the
 * attribute and turns to the side file only when the error says attributes are not supported;
 * get() turns to it whenever the attribute cannot be read. With Storage::SideFiles both go
 * straight to the side file. Nothing is cached.
 */
#include "sim/dos/file_comments.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace sim {
namespace {

constexpr const char* kAttribute = "user.comment";

std::string sideFile(const std::string& path) { return path + ".comment"; }

bool noAttributes(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

bool exists(const std::string& path) {
    struct stat64 info;
    return ::stat64(path.c_str(), &info) == 0;
}

bool writeSideFile(const std::string& path, const std::string& comment) {
    // Without this, commenting a missing file would leave a side file with no owner.
    if (!exists(path)) return false;
    if (comment.empty()) {
        std::remove(sideFile(path).c_str());
        return true;
    }
    std::ofstream out(sideFile(path), std::ios::binary | std::ios::trunc);
    out << comment;
    return static_cast<bool>(out);
}

std::string readSideFile(const std::string& path) {
    std::ifstream in(sideFile(path), std::ios::binary);
    // A missing side file leaves the stream failed, which yields the empty text.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The attribute's value; false when the file has none (or cannot have one).
bool readAttribute(const std::string& path, std::string& value) {
    const ssize_t size = ::getxattr(path.c_str(), kAttribute, nullptr, 0);
    if (size < 0) return false;
    std::vector<char> bytes(static_cast<size_t>(size));
    const ssize_t got = ::getxattr(path.c_str(), kAttribute, bytes.data(), bytes.size());
    if (got < 0) return false;
    // Uses the second call's count, since the value may have shrunk after its size was asked.
    value.assign(bytes.data(), static_cast<size_t>(got));
    return true;
}

}  // namespace

bool FileComments::set(const std::string& path, const std::string& comment) const {
    if (storage_ == Storage::SideFiles) return writeSideFile(path, comment);
    int result = comment.empty() ? ::removexattr(path.c_str(), kAttribute)
                                 : ::setxattr(path.c_str(), kAttribute, comment.data(), comment.size(), 0);
    // Removing a comment that was never there is a success; a missing file reports another error
    // and still fails.
    if (result != 0 && comment.empty() && errno == ENODATA) result = 0;
    if (result != 0 && noAttributes(errno)) return writeSideFile(path, comment);
    // A leftover side file must go as well, or get() would bring the old comment back.
    if (result == 0 && comment.empty()) std::remove(sideFile(path).c_str());
    return result == 0;
}

std::string FileComments::get(const std::string& path) const {
    std::string value;
    if (storage_ == Storage::ExtendedAttributes && readAttribute(path, value)) return value;
    return readSideFile(path);
}

}  // namespace sim
