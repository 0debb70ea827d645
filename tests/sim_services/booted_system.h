// A freshly booted simulated system with the service library a test calls,
// and a scratch directory for real files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "abi/exec_types.h"
#include "abi/operations.h"
#include "sim/emulation/emul_handle.h"
#include "sim/system.h"

namespace services_test {

class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrel-services-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes a file with these bytes and answers its path.
    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream(file(name), std::ios::binary) << bytes;
        return file(name);
    }

private:
    std::string path_;
};

class BootedSystem : public ::testing::Test {
protected:
    abi::Library* library(const char* name) {
        abi::Library* base = system.openLibrary(name, 0);
        EXPECT_NE(base, nullptr) << name;
        return base;
    }

    sim::System system;
};

}  // namespace services_test
