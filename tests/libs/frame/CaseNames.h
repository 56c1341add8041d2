#pragma once
// Stable test names for parameterised cases: CTest lists every case by
// name, and gtest's default would print the parameter's bytes (pointers).
#include <gtest/gtest.h>

#include <string>

namespace frametest {

struct CaseIndex
{
    template <class T>
    std::string operator()(const ::testing::TestParamInfo<T> &info) const
    {
        return "case" + std::to_string(info.index);
    }
};

} // namespace frametest
