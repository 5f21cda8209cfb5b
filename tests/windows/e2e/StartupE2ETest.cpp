// A test build whose form description misspells a property: start-up must
// say where in the error box, then stop with a failure code, not run on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness/cpp/Input.h"
#include "tests/harness/cpp/Program.h"

namespace e2e {
namespace {

using namespace support;

TEST(StartupTest, AFaultyDescriptionIsShownWithItsPlaceAndStopsTheProgram) {
  Process program;
  ASSERT_TRUE(program.Start(DICE_BAD_FORM_EXE));
  const HWND box = AwaitVisibleWindow(program.Id(), "#32770", milliseconds(5000));
  ASSERT_TRUE(box) << "no error box";
  EXPECT_EQ(TextOf(box), "Dicebadform");
  std::vector<std::string> texts;
  for (HWND child : Children(box)) {
    if (ClassOf(child) == "Static" && !TextOf(child).empty()) texts.push_back(TextOf(child));
  }
  // It ends in a quote, whose code is below the full stop's: none is added.
  EXPECT_EQ(texts, std::vector<std::string>{"TFORM1:" DICE_BAD_FORM_LINE
                                            ":5: unknown property 'Captoin'"});
  EXPECT_TRUE(TopLevelWindows(program.Id(), "TForm1").empty() ||
              !IsWindowVisible(TopLevelWindows(program.Id(), "TForm1").front()))
      << "the form must not be shown";

  ASSERT_TRUE(BringToFront(box));
  Press(VK_RETURN);
  ASSERT_TRUE(program.WaitForExit(milliseconds(10000))) << "the program went on after the error";
  EXPECT_EQ(program.ExitCode(), 1u);
}

}  // namespace
}  // namespace e2e
