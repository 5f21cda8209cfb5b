// The rules that every backend leaves to the core, on the program's own
// form (two boxes, each with its label, and the default button "&Start"),
// over a backend with no platform: which key clicks Start, which caption
// gives which accelerator, when a box selects its whole text, and what
// assistive technology is told when a timer's work ends.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "vcl/core/ExtCtrls.h"
#include "vcl/core/Forms.h"
#include "vcl/core/StdCtrls.h"
#include "vcl/headless/Backend.h"

namespace {

class TClickCounter : public TObject {
 public:
  void Clicked(TObject*) { ++Clicks; }
  int Clicks = 0;
};

// Form1 as the program lays it out, its windows made.
class DiceForm : public testing::Test {
 protected:
  void SetUp() override {
    headless::Log().clear();
    Die1 = Add<TEdit>("Die1");
    Die2 = Add<TEdit>("Die2");
    Start = Add<TButton>("bStart");
    Start->SetCaption("&Start");
    Start->SetDefault(true);
    Start->SetOnClick(TNotifyEvent::Of<&TClickCounter::Clicked>(&counter));
    Label1 = Add<TLabel>("Label1");
    Label1->SetCaption("Die &1");
    Label1->SetFocusControl(Die1);
    Die1->SetTabOrder(0);
    Die2->SetTabOrder(1);
    Start->SetTabOrder(2);
    form->HandleNeeded();
  }
  void TearDown() override {
    headless::FocusedControl() = nullptr;
    headless::OnScreenKeyboard() = false;
  }

  template <typename T>
  T* Add(const char* name) {
    auto* control = new T(form.get());
    control->SetName(name);
    control->SetParent(form.get());
    return control;
  }

  TWinControl* Control(const std::string& name) const {
    if (name == "Die1") return Die1;
    if (name == "Die2") return Die2;
    return Start;
  }

  std::unique_ptr<TForm> form = std::make_unique<TForm>(nullptr);
  TClickCounter counter;
  TEdit* Die1 = nullptr;
  TEdit* Die2 = nullptr;
  TButton* Start = nullptr;
  TLabel* Label1 = nullptr;
};

// ---------------------------------------------------------------------------
// Keys that click Start, and keys that do not

struct KeyCase {
  const char* name;
  const char* focus;  // Die1, Die2 or bStart
  TKeyPress key;
  bool clicks;
};
void PrintTo(const KeyCase& row, std::ostream* out) { *out << row.name; }

constexpr TKeyPress Enter(bool shift = false, bool ctrl = false, bool alt = false) {
  return {TKeyPress::Enter, 0, shift, ctrl, alt};
}
constexpr TKeyPress Letter(char32_t c, bool ctrl = false, bool alt = false) {
  return {TKeyPress::Character, c, false, ctrl, alt};
}
// A key of another layout: its character, and the US letter on it.
constexpr TKeyPress OnKey(char32_t c, char32_t keyLetter, bool alt = false) {
  return {TKeyPress::Character, c, false, false, alt, keyLetter};
}

const KeyCase KeyCases[] = {
    {"EnterInABoxClicksStart", "Die1", Enter(), true},
    {"EnterOnStartClicksIt", "bStart", Enter(), true},
    {"ShiftEnterInABoxClicksNothing", "Die1", Enter(true, false, false), false},
    {"CtrlEnterInABoxClicksNothing", "Die2", Enter(false, true, false), false},
    {"AltEnterInABoxClicksNothing", "Die1", Enter(false, false, true), false},
    {"ShiftEnterOnStartClicksNothing", "bStart", Enter(true, false, false), false},
    {"CtrlEnterOnStartClicksNothing", "bStart", Enter(false, true, false), false},
    {"AltEnterOnStartClicksNothing", "bStart", Enter(false, false, true), false},
    {"BareSOnStartClicksIt", "bStart", Letter(U's'), true},
    {"BareCapitalSOnStartClicksIt", "bStart", Letter(U'S'), true},
    {"CtrlSOnStartClicksNothing", "bStart", Letter(U's', true), false},
    {"CtrlAltSOnStartClicksNothing", "bStart", Letter(U'S', true, true), false},
    {"BareSInABoxIsTypedNotAClick", "Die1", Letter(U'S'), false},
    {"AltSInABoxClicksStart", "Die2", Letter(U's', false, true), true},
    {"CtrlSInABoxClicksNothing", "Die1", Letter(U's', true), false},
    {"AnotherLetterOnStartClicksNothing", "bStart", Letter(U'D'), false},
    // Russian and Greek layouts: the key is the US letter on it.
    {"AltCyrillicYeruOnTheSKeyInABoxClicksStart", "Die1", OnKey(U'ы', U'S', true), true},
    {"BareCyrillicYeruOnTheSKeyOnStartClicksIt", "bStart", OnKey(U'ы', U'S'), true},
    {"BareCapitalCyrillicYeruOnTheSKeyOnStartClicksIt", "bStart", OnKey(U'Ы', U'S'), true},
    {"AltGreekSigmaOnTheSKeyInABoxClicksStart", "Die2", OnKey(U'σ', U'S', true), true},
    // A Latin letter is that letter, whatever key types it.
    {"AltSAcuteOnTheSKeyInABoxClicksNothing", "Die1", OnKey(U'ś', U'S', true), false},
    {"BareSOnTheDKeyOnStartClicksIt", "bStart", OnKey(U's', U'D'), true},
    // So is an ASCII sign (a Dvorak layout types ; and ' on letter keys).
    {"AltSemicolonOnTheSKeyInABoxClicksNothing", "Die1", OnKey(U';', U'S', true), false},
    {"BareSemicolonOnTheSKeyOnStartClicksNothing", "bStart", OnKey(U';', U'S'), false},
    // A key whose character the backend could not name is its letter.
    {"AltOnTheSKeyTypingNothingKnownInABoxClicksStart", "Die2", OnKey(0, U'S', true), true},
};

class KeyRule : public DiceForm, public testing::WithParamInterface<KeyCase> {};

TEST_P(KeyRule, ClicksStartOnlyForItsKeys) {
  const KeyCase& c = GetParam();
  TWinControl* focused = Control(c.focus);
  const bool takesText = focused != Start;
  const bool acted = form->KeyPress(c.key, focused, takesText);
  EXPECT_EQ(counter.Clicks, c.clicks ? 1 : 0);
  // A key that clicks is the form's; one that does not goes on to the control.
  EXPECT_EQ(acted, c.clicks);
}

INSTANTIATE_TEST_SUITE_P(Rows, KeyRule, testing::ValuesIn(KeyCases),
                         [](const testing::TestParamInfo<KeyCase>& row) {
                           return std::string(row.param.name);
                         });

// ---------------------------------------------------------------------------
// Accelerators: "&&" is an ampersand shown, never an accelerator

struct CaptionCase {
  const char* name;
  const char* caption;
  char accelerator;  // 0: none
};
void PrintTo(const CaptionCase& row, std::ostream* out) { *out << row.name; }

const CaptionCase CaptionCases[] = {
    {"SingleAmpersandMarksTheNextLetter", "&Start", 'S'},
    {"InTheMiddle", "Sta&rt", 'r'},
    {"DoubledAmpersandIsNone", "A&&B", 0},
    {"DoubledAmpersandFirstIsNone", "&&Start", 0},
    {"DoubledThenSingle", "S&&&T", 'T'},
    {"SingleThenDoubled", "&A&&B", 'A'},
    {"TwoDoubled", "A&&&&B", 0},
    {"OnlyTheFirstCounts", "&A&B", 'A'},
    {"TrailingAmpersandIsNone", "Start&", 0},
    {"LoneAmpersandIsNone", "&", 0},
    {"NoAmpersand", "Start", 0},
};

class AcceleratorRule : public DiceForm, public testing::WithParamInterface<CaptionCase> {};

TEST_P(AcceleratorRule, AltAnswersOnlyTheMarkedLetter) {
  const CaptionCase& c = GetParam();
  Start->SetCaption(c.caption);
  EXPECT_EQ(Start->Accelerator(), c.accelerator);
  // Every letter of the caption with Alt, from a box: only the marked one
  // clicks, once.
  for (const char* p = c.caption; *p; ++p) {
    if (*p == '&') continue;
    const int before = counter.Clicks;
    const bool acted =
        form->KeyPress(Letter(static_cast<unsigned char>(*p), false, true), Die1, true);
    const bool marked = c.accelerator && (*p | 0x20) == (c.accelerator | 0x20);
    EXPECT_EQ(counter.Clicks - before, marked ? 1 : 0) << "Alt+" << *p;
    EXPECT_EQ(acted, marked) << "Alt+" << *p;
  }
  // Nor does Alt with the ampersand itself.
  EXPECT_FALSE(form->KeyPress(Letter(U'&', false, true), Die1, true));
}

INSTANTIATE_TEST_SUITE_P(Rows, AcceleratorRule, testing::ValuesIn(CaptionCases),
                         [](const testing::TestParamInfo<CaptionCase>& row) {
                           return std::string(row.param.name);
                         });

// ---------------------------------------------------------------------------
// Select-all on focus: only for the keyboard

struct FocusCase {
  const char* name;
  TFocusCause cause;
  bool selectsAll;
};
void PrintTo(const FocusCase& row, std::ostream* out) { *out << row.name; }

class FocusRule : public DiceForm, public testing::WithParamInterface<FocusCase> {};

TEST_P(FocusRule, ABoxSelectsItsWholeTextOnlyWhenTheKeyboardBringsTheFocus) {
  const FocusCase& c = GetParam();
  headless::Focus(*Die2, c.cause);
  const std::vector<std::string> selectAll = {"select all of Die2"};
  EXPECT_EQ(headless::Log(), c.selectsAll ? selectAll : std::vector<std::string>{});
  // The form gives the focus back there when it is activated again.
  EXPECT_EQ(form->ActiveControl(), Die2);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FocusRule,
    testing::Values(FocusCase{"KeyboardSelectsAll", TFocusCause::Keyboard, true},
                    // A click places the caret where it lands.
                    FocusCase{"MouseKeepsTheSelection", TFocusCause::Mouse, false},
                    // A context menu that closes gives the box back as it was.
                    FocusCase{"PopupKeepsTheSelection", TFocusCause::Popup, false}),
    [](const testing::TestParamInfo<FocusCase>& row) { return std::string(row.param.name); });

TEST_F(DiceForm, TabAndTheLabelsAcceleratorSelectTheWholeTextOfTheBoxTheyReach) {
  EXPECT_TRUE(form->KeyPress({TKeyPress::Tab}, Die1, true));
  EXPECT_TRUE(form->KeyPress(Letter(U'1', false, true), Start, false));
  EXPECT_EQ(headless::Log(),
            (std::vector<std::string>{"select all of Die2", "select all of Die1"}));
  EXPECT_EQ(headless::FocusedControl(), Die1);
  EXPECT_EQ(counter.Clicks, 0);
}

// ---------------------------------------------------------------------------
// Where the focus goes when the form is activated

TEST_F(DiceForm, ActivationFocusesTheFirstBoxInTabOrderThenTheLastFocusedControl) {
  EXPECT_EQ(form->FocusTarget(), Die1);
  headless::Focus(*Die2, TFocusCause::Mouse);
  EXPECT_EQ(form->FocusTarget(), Die2);
}

// A focused box there would call up the keyboard over the form unasked.
TEST_F(DiceForm, OnATouchScreenActivationFocusesNothingUntilAControlHasHadTheFocus) {
  headless::OnScreenKeyboard() = true;
  EXPECT_EQ(form->FocusTarget(), nullptr);
  headless::Focus(*Start, TFocusCause::Mouse);
  EXPECT_EQ(form->FocusTarget(), Start);
}

// ---------------------------------------------------------------------------
// What assistive technology is told when a timer's work ends

// A roll in small: each tick writes both boxes, the last one stops the timer.
class TRoller : public TObject {
 public:
  void Tick(TObject*) {
    if (++Ticks == Last) {
      Timer->SetEnabled(false);
      return;
    }
    Die1->SetText(std::to_string(Ticks));
    Die2->SetText(std::to_string(Ticks * 2));
  }
  TTimer* Timer = nullptr;
  TEdit* Die1 = nullptr;
  TEdit* Die2 = nullptr;
  int Ticks = 0;
  int Last = 3;
};

class TimerForm : public DiceForm {
 protected:
  void SetUp() override {
    DiceForm::SetUp();
    Timer = new TTimer(form.get());
    roller.Timer = Timer;
    roller.Die1 = Die1;
    roller.Die2 = Die2;
    Timer->SetOnTimer(TNotifyEvent::Of<&TRoller::Tick>(&roller));
  }
  TTimer* Timer = nullptr;
  TRoller roller;
};

TEST_F(TimerForm, ATimerThatStopsItselfHasItsFormTellTheBoxesOnceAndNoTickBefore) {
  Timer->SetEnabled(false);  // stopped by anything but its own tick: nothing told
  Timer->SetEnabled(true);
  Timer->Timer();
  Timer->Timer();
  EXPECT_EQ(headless::Log(), std::vector<std::string>{});
  Timer->Timer();
  // Die1 after its label's caption as it reads; Die2 has no label.
  EXPECT_EQ(headless::Log(), std::vector<std::string>{"announce Die 1 2, 4"});
  Timer->Timer();  // a tick that comes late, once stopped
  EXPECT_EQ(headless::Log().size(), 1u);
}

}  // namespace
