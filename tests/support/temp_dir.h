// A scratch directory for one test: unique, named after the running test,
// removed with everything in it when the object goes.
#pragma once

#include <string>

namespace kt {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& root() const { return root_; }
    // A path inside the directory (the file is not created).
    std::string path(const std::string& name) const { return root_ + "/" + name; }

private:
    std::string root_;
};

}  // namespace kt
