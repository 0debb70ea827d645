// Names parameterised tests after their case's `name`.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace metadata_test {

template <class Case>
std::string caseName(const testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.name; *p != '\0'; ++p) {
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    }
    return name;
}

}  // namespace metadata_test
