#pragma once
// Names parameterised cases after their `name` field.
#include <gtest/gtest.h>

#include <string>

namespace mm::test {

struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& param) const {
    return param.param.name;
  }
};

}  // namespace mm::test
