// A label that sizes itself, over a backend whose font draws 6 pixels a
// character: never narrower than its caption, whenever its window is made or
// its caption changes; a wider one keeps its width, and one that does not
// size itself keeps whatever it was given.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "vcl/core/Forms.h"
#include "vcl/core/StdCtrls.h"
#include "vcl/headless/Backend.h"

namespace {

struct LabelCase {
  const char* name;
  bool autoSize;
  int laidOutWidth;
  const char* caption;  // when the window is made
  const char* later;    // set afterwards, or null
  int width;            // then
};
void PrintTo(const LabelCase& row, std::ostream* out) { *out << row.name; }

const LabelCase LabelCases[] = {
    {"ANarrowLabelGrowsToItsCaption", true, 35, "Dice#1 wide", nullptr, 66},
    {"AWiderLabelKeepsItsWidth", true, 80, "Dice#1", nullptr, 80},
    {"ALongerCaptionLaterWidensTheLabel", true, 35, "Dice", "Dice number one", 90},
    {"AShorterCaptionLaterLeavesTheWidth", true, 35, "Dice#1 wide", "D", 66},
    {"ALabelThatDoesNotSizeItselfKeepsItsWidth", false, 35, "Dice#1 wide", nullptr, 35},
    {"ALongerCaptionLaterLeavesALabelThatDoesNotSizeItself", false, 35, "Dice", "Dice number one",
     35},
};

class LabelSize : public testing::TestWithParam<LabelCase> {};

TEST_P(LabelSize, Case) {
  const LabelCase& c = GetParam();
  auto form = std::make_unique<TForm>(nullptr);
  auto* label = new TLabel(form.get());
  label->SetParent(form.get());
  label->SetBounds(16, 24, c.laidOutWidth, 13);
  label->SetAutoSize(c.autoSize);
  label->SetCaption(c.caption);
  EXPECT_EQ(label->Width(), c.laidOutWidth) << "sized before its window was made";
  form->HandleNeeded();
  if (c.later) label->SetCaption(c.later);
  EXPECT_EQ(label->Width(), c.width);
  EXPECT_EQ(label->Left(), 16);
  EXPECT_EQ(label->Height(), 13);
}

INSTANTIATE_TEST_SUITE_P(, LabelSize, testing::ValuesIn(LabelCases),
                         [](const testing::TestParamInfo<LabelCase>& row) {
                           return std::string(row.param.name);
                         });

// AutoSize turned on again sizes the label at once.
TEST(LabelSizeSwitch, TurningAutoSizeOnWidensTheLabel) {
  auto form = std::make_unique<TForm>(nullptr);
  auto* label = new TLabel(form.get());
  label->SetParent(form.get());
  label->SetAutoSize(false);
  label->SetBounds(16, 24, 10, 13);
  label->SetCaption("Dice#1");
  form->HandleNeeded();
  ASSERT_EQ(label->Width(), 10);
  label->SetAutoSize(true);
  EXPECT_EQ(label->Width(), 36);
}

}  // namespace
