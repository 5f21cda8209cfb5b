// The robustness tests' own entry point: GoogleTest's flags first, then the
// run's settings (see Robust.h), which `make soak` passes.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "tests/windows/robust/Robust.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::string error;
  if (!robust::Configure(std::vector<std::string>(argv + 1, argv + argc), error)) {
    std::cerr << error << std::endl;
    return 2;
  }
  return RUN_ALL_TESTS();
}
