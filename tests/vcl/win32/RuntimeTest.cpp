// The runtime's own errors, as our small replacements of its error paths
// raise them: formatted, so that the error box shows numbers, not "%zu".

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/SysUtils.h"

namespace {

TEST(Runtime, AnOutOfRangeErrorIsAnExceptionWithItsNumbersFilledIn) {
  const std::string text = "Dice";
  const std::vector<int> faces(3);
  struct Row {
    const char* name;
    void (*raise)(const std::string&, const std::vector<int>&);
    const char* expected;
  };
  const Row rows[] = {
      {"string::at", [](const std::string& s, const std::vector<int>&) { (void)s.at(7); },
       "basic_string::at: __n (which is 7) >= this->size() (which is 4)"},
      {"vector::at", [](const std::string&, const std::vector<int>& v) { (void)v.at(12); },
       "vector::_M_range_check: __n (which is 12) >= this->size() (which is 3)"},
      {"string::substr", [](const std::string& s, const std::vector<int>&) { (void)s.substr(9); },
       "basic_string::substr: __pos (which is 9) > this->size() (which is 4)"},
  };
  for (const Row& row : rows) {
    try {
      row.raise(text, faces);
      ADD_FAILURE() << row.name << " raised nothing";
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(), row.expected) << row.name;
    }
  }
}

}  // namespace
