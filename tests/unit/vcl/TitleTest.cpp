// The application title from an executable's path, for both programs: the
// first character as it is, whole, and every other letter in lower case,
// whatever its script.

#include <gtest/gtest.h>

#include <ostream>

#include "vcl/core/SysUtils.h"

namespace {

struct TTitleCase {
  const char* Name;
  const char* Path;
  const char* Title;
};

void PrintTo(const TTitleCase& row, std::ostream* out) { *out << row.Name; }

class ApplicationTitleRule : public testing::TestWithParam<TTitleCase> {};

TEST_P(ApplicationTitleRule, FirstCharacterAsItIsTheOthersInLowerCase) {
  EXPECT_EQ(ApplicationTitle(GetParam().Path), GetParam().Title);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ApplicationTitleRule,
    testing::Values(
        TTitleCase{"Ascii", "/usr/bin/DICE", "Dice"},
        TTitleCase{"CutAtTheFirstFullStop", "C:\\Apps\\DICE.COPY.EXE", "Dice"},
        TTitleCase{"UpperCaseUmlauts", "/opt/W\xC3\x9CRFEL SPIEL", "W\xC3\xBCrfel spiel"},
        TTitleCase{"UmlautFirstStaysWhole", "\xC3\x84PFEL\xC3\x96\xC3\x9C.exe",
                   "\xC3\x84pfel\xC3\xB6\xC3\xBC"},
        TTitleCase{"SmallMultiByteFirstStaysSmall", "\xC3\xA9T\xC3\x89", "\xC3\xA9t\xC3\xA9"},
        // Greek: ZARIA, then Cyrillic: KOSTI, each its own capitals.
        TTitleCase{"Greek", "\xCE\x96\xCE\x91\xCE\xA1\xCE\x99\xCE\x91",
                   "\xCE\x96\xCE\xB1\xCF\x81\xCE\xB9\xCE\xB1"},
        TTitleCase{"Cyrillic", "\xD0\x9A\xD0\x9E\xD0\xA1\xD0\xA2\xD0\x98",
                   "\xD0\x9A\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8"},
        // DYORN with IO (U+0401), and every capital of U+0400 to U+040F,
        // whose small letters lie 80 further on and not 32.
        TTitleCase{"CyrillicIo", "\xD0\x94\xD0\x81\xD0\xA0\xD0\x9D",
                   "\xD0\x94\xD1\x91\xD1\x80\xD0\xBD"},
        TTitleCase{"CyrillicCapitalsBeforeA",
                   "X\xD0\x80\xD0\x81\xD0\x82\xD0\x83\xD0\x84\xD0\x85\xD0\x86\xD0\x87"
                   "\xD0\x88\xD0\x89\xD0\x8A\xD0\x8B\xD0\x8C\xD0\x8D\xD0\x8E\xD0\x8F",
                   "X\xD1\x90\xD1\x91\xD1\x92\xD1\x93\xD1\x94\xD1\x95\xD1\x96\xD1\x97"
                   "\xD1\x98\xD1\x99\xD1\x9A\xD1\x9B\xD1\x9C\xD1\x9D\xD1\x9E\xD1\x9F"},
        // Latin Extended-A pairs: L with stroke (even capital), Z with caron
        // (odd capital), Y with diaeresis (whose small letter is Latin-1).
        TTitleCase{"LatinExtended", "X\xC5\x81\xC5\xBD\xC5\xB8", "X\xC5\x82\xC5\xBE\xC3\xBF"},
        TTitleCase{"FourByteFirstCharacter",
                   "\xF0\x9F\x8E\xB2"
                   "DICE",
                   "\xF0\x9F\x8E\xB2"
                   "dice"},
        TTitleCase{"SignsAndOtherScriptsStay", "D\xC3\x97\xE3\x82\xB5\xCE\x86",
                   "D\xC3\x97\xE3\x82\xB5\xCE\xAC"},
        TTitleCase{"BrokenBytesStayAsTheyAre",
                   "DI\xC3"
                   "CE\xFF\x80",
                   "Di\xC3"
                   "ce\xFF\x80"},
        TTitleCase{"OverlongFormIsNoCharacter", "D\xC0\xC1\xE0\x80\x80", "D\xC0\xC1\xE0\x80\x80"}),
    [](const testing::TestParamInfo<TTitleCase>& row) { return std::string(row.param.Name); });

}  // namespace
