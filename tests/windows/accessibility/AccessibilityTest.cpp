// What a screen reader hears: each control's name and shortcut, asked
// through Active Accessibility from outside the program, as a reader does.
#include <gtest/gtest.h>
#include <oleacc.h>
#include <windows.h>

#include <string>

#include "tests/harness/cpp/Text.h"
#include "tests/windows/e2e/DiceApp.h"

namespace {

using e2e::DiceWindows;

// found tells a window without an accessible object from one whose name and shortcut are merely
// empty.
struct AccessibleText {
  bool found = false;
  std::string name;
  std::string shortcut;
};

// Takes the string over: it is freed here.
std::string Utf8(BSTR text) {
  if (!text) return {};
  // SysStringLen reads the length stored with the string, so the conversion does not depend on a
  // terminator. It has to come before the string is freed.
  std::string narrow = support::Utf8(std::wstring_view(text, SysStringLen(text)));
  SysFreeString(text);
  return narrow;
}

AccessibleText Ask(HWND window) {
  AccessibleText result;
  IAccessible* accessible = nullptr;
  if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                        reinterpret_cast<void**>(&accessible))) ||
      !accessible) {
    return result;
  }
  VARIANT self;
  VariantInit(&self);
  // CHILDID_SELF asks about the object itself and not one of its children. A VT_I4 variant owns
  // nothing, so it needs no clearing.
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  BSTR shortcut = nullptr;
  result.found = true;
  // Compared with S_OK and not by SUCCEEDED, because S_FALSE also counts as success but brings no
  // text; the field then stays empty.
  if (accessible->get_accName(self, &name) == S_OK) result.name = Utf8(name);
  if (accessible->get_accKeyboardShortcut(self, &shortcut) == S_OK) {
    result.shortcut = Utf8(shortcut);
  }
  accessible->Release();
  return result;
}

struct NameCase {
  const char* name;
  // A member pointer, since the handles exist only after Launch has filled w.
  HWND DiceWindows::*control;
  const char* accessibleName;
  const char* shortcut;
};

class AccessibleNames : public e2e::DiceTest, public testing::WithParamInterface<NameCase> {
 protected:
  void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
  // This override replaces the base's, so it must call it for the program to be killed.
  void TearDown() override {
    e2e::DiceTest::TearDown();
    CoUninitialize();
  }
};

TEST_P(AccessibleNames, AreWhatTheLabelsAndCaptionsSay) {
  const NameCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Launch(DICE_EXE));
  const AccessibleText heard = Ask(w.*c.control);
  ASSERT_TRUE(heard.found) << "no accessible object";
  EXPECT_EQ(heard.name, c.accessibleName);
  EXPECT_EQ(heard.shortcut, c.shortcut);
}

// The boxes' own texts are Die1 and Die2, so hearing "Dice#1" proves that the label names the box.
// The button's "&Start" is heard as "Start", its ampersand turned into Alt+S.
INSTANTIATE_TEST_SUITE_P(
    Controls, AccessibleNames,
    testing::Values(NameCase{"FirstBoxIsNamedByItsLabel", &DiceWindows::die1, "Dice#1", ""},
                    NameCase{"SecondBoxIsNamedByItsLabel", &DiceWindows::die2, "Dice#2", ""},
                    NameCase{"ButtonIsStartWithAltS", &DiceWindows::start, "Start", "Alt+S"}),
    e2e::RowName());

}  // namespace
