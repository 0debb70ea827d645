// File comments kept on the host file system: the file's user.comment
// extended attribute, or the side file <path>.comment where the file system
// has no extended attributes. A side file is also read when a file carries
// no attribute, so comments written on such a file system are found.
#pragma once

#include <string>

namespace sim {

class FileComments {
public:
    enum class Storage { ExtendedAttributes, SideFiles };
    explicit FileComments(Storage storage = Storage::ExtendedAttributes) : storage_(storage) {}

    // An empty comment removes it. False when the file cannot take it.
    bool set(const std::string& path, const std::string& comment) const;
    // The comment, or the empty text when the file has none.
    std::string get(const std::string& path) const;

private:
    Storage storage_;
};

}  // namespace sim
