// A freshly booted simulated system with the service library a test calls,
// and a scratch directory for real files.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "abi/exec_types.h"
#include "abi/operations.h"
#include "sim/emulation/thread_handle.h"
#include "sim/system.h"
#include "tests/support/temp_dir.h"

namespace sim_test {

// The test's scratch directory (kt::TempDir, removed with what is in it)
// with a helper that writes files into it.
class ScratchDirectory {
public:
    std::string file(const std::string& name) const { return directory_.path(name); }
    // Writes a file with these bytes and answers its path.
    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream(file(name), std::ios::binary) << bytes;
        return file(name);
    }

private:
    kt::TempDir directory_;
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

}  // namespace sim_test
