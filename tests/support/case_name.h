// Names each TEST_P row after its `name` field.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace kivora::test_support {

struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& row) const {
    return row.param.name;
  }
};

}  // namespace kivora::test_support
