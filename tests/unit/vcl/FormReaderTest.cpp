/*
 * Runs the form reader over descriptions held as strings and checks the component tree, property
 * values, events and references it builds, or the exact error it raises. Two tables carry most of
 * the cases: one pairs a text with a check of the finished form, the other with the position,
 * quoted text and problem of the error. Single tests at the end cover ownership after a failure,
 * components made in code, depth limits and every possible cut of a full description. A shared log
 * and a count of live components show when Loaded and the destructors ran and whether anything
 * leaked. The component classes must be registered before a read, which the fixture does once for
 * each suite.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/unit/vcl/TestComponents.h"
#include "vcl/core/FormReader.h"

namespace {

using test_vcl::LiveComponents;
using test_vcl::Log;
using test_vcl::TTestButton;
using test_vcl::TTestForm;
using test_vcl::TTestPanel;
using test_vcl::TTestTimer;

// Stands for the name of the description's source; the reader puts it in front of the line and
// column in its messages.
constexpr std::string_view Source = "TTESTFORM";

class FormReader : public testing::Test {
 protected:
  // The two table suites derive from this fixture and run this again, so registering the same
  // classes repeatedly in one process has to work.
  static void SetUpTestSuite() { test_vcl::RegisterTestClasses(); }
  void SetUp() override {
    Log().clear();
    ASSERT_EQ(LiveComponents(), 0);
  }
  // The form is a local of the test body and is gone by now, so a component still counted was not
  // owned by it.
  void TearDown() override { EXPECT_EQ(LiveComponents(), 0) << "a component outlived its form"; }

  static void Read(std::string_view description, TTestForm& form) {
    ReadForm(description, Source, form, TTestForm::Members());
  }
};

// Object nested depth objects deep: the root, then Panel1 inside it, Panel2
// inside Panel1, ..., each on its own line starting at column 1.
std::string Nested(int depth) {
  std::string text = "object Form1: TTestForm\n";
  // Starts at 1 because the root is the first level: a depth of 64 gives the root and 63 panels.
  for (int i = 1; i < depth; ++i) text += "object Panel" + std::to_string(i) + ": TTestPanel\n";
  for (int i = 0; i < depth; ++i) text += "end\n";
  return text;
}

const char* const FullForm = R"(object Form1: TTestForm
  Left = 200
  Caption = 'Form1'
  Color = clWindow
  Font.Name = 'MS Sans Serif'
  Font.Height = -11
  Font.Style = []
  Font.Charset = ANSI_CHARSET
  object Button1: TTestButton
    Left = 8
    Caption = '&Start'
    Default = True
    OnClick = ButtonClick
  end
  object Timer1: TTestTimer
    Enabled = False
    Interval = 100
    OnTimer = TimerTick
  end
end
)";

// Expects plain line feeds only: a text that already has CR LF would come out with two carriage
// returns.
std::string WithCrlf(std::string text) {
  std::string result;
  for (char c : text) {
    if (c == '\n') result += '\r';
    result += c;
  }
  return result;
}

// Shared by the rows that vary only the encoding of FullForm, so line ends and a byte order mark
// must make no difference to the result.
void CheckFullForm(TTestForm& form) {
  EXPECT_EQ(form.Name(), "Form1");
  EXPECT_EQ(form.Left, 200);
  EXPECT_EQ(form.Caption, "Form1");
  EXPECT_EQ(form.Color, "clWindow");
  EXPECT_EQ(form.Font().Name, "MS Sans Serif");
  EXPECT_EQ(form.Font().Height, -11);
  EXPECT_TRUE(form.Font().Style.empty());
  EXPECT_EQ(form.Font().Charset, "ANSI_CHARSET");

  ASSERT_NE(form.Button1, nullptr);
  ASSERT_NE(form.Timer1, nullptr);
  // The description has no Button2, and a field without its object stays null.
  EXPECT_EQ(form.Button2, nullptr);
  EXPECT_EQ(form.Components().size(), 2u);
  EXPECT_EQ(form.Components()[0], form.Button1);
  EXPECT_EQ(form.Components()[1], form.Timer1);

  TTestButton& button = *form.Button1;
  EXPECT_EQ(button.Name(), "Button1");
  EXPECT_EQ(button.Owner(), &form);
  EXPECT_EQ(button.Parent, &form);
  EXPECT_EQ(button.Left, 8);
  EXPECT_EQ(button.Caption, "&Start");
  EXPECT_TRUE(button.Default);
  // The handler is looked up on the form, not on the button whose property names it.
  EXPECT_EQ(button.OnClick.Object(), &form);
  button.Click();
  EXPECT_EQ(form.Clicks, 1);
  EXPECT_EQ(form.LastSender, &button);

  TTestTimer& timer = *form.Timer1;
  EXPECT_EQ(timer.Name(), "Timer1");
  EXPECT_EQ(timer.Parent, &form);
  EXPECT_FALSE(timer.Enabled);
  EXPECT_EQ(timer.Interval, 100);
  // Calls the event directly, so it does not matter that the timer was read as disabled.
  timer.OnTimer(&timer);
  EXPECT_EQ(form.Ticks, 1);
  // Still 1 from the click above: the tick reached the other handler.
  EXPECT_EQ(form.Clicks, 1);
  EXPECT_EQ(form.LastSender, &timer);

  // Loaded comes in the order of creation with the root last, once the whole description is read.
  EXPECT_EQ(Log(), (std::vector<std::string>{"Loaded Button1", "Loaded Timer1", "Loaded Form1"}));
}

// ---------------------------------------------------------------------------
// Descriptions that read, each with what it must give.

struct GoodCase {
  const char* Name;
  std::string Description;
  // Called with the form still alive after a read without error; the log then holds just what the
  // read and the check itself caused.
  std::function<void(TTestForm&)> Check;
};

// GoogleTest finds this by the type's namespace and uses it to print the parameter; without it a
// failing row would show up as raw bytes.
void PrintTo(const GoodCase& row, std::ostream* out) { *out << row.Name; }

const GoodCase GoodCases[] = {
    {"FullForm", FullForm, CheckFullForm},
    {"CrlfLineEnds", WithCrlf(FullForm), CheckFullForm},
    {"ByteOrderMark", "\xEF\xBB\xBF" + std::string(FullForm), CheckFullForm},
    {"EmptyRoot", "object Form1: TTestForm\nend",
     [](TTestForm& form) {
       EXPECT_EQ(form.Name(), "Form1");
       EXPECT_TRUE(form.Components().empty());
       EXPECT_EQ(form.LoadedCount, 1);
       // Even a form with no components of its own gets Loaded.
       EXPECT_EQ(Log(), std::vector<std::string>{"Loaded Form1"});
     }},
    {"QuotesDoubled",
     "object Form1: TTestForm\n"
     "  Caption = 'It''s'\n"
     "  object Button1: TTestButton Caption = '''' end\n"
     "  object Button2: TTestButton Caption = 'a''''b''' end\n"
     "  object Control1: TTestControl Caption = '' end\n"
     "end\n",
     [](TTestForm& form) {
       // Inside the outer quotes two quotes stand for one: 'It''s' gives It's, '''' gives a single
       // quote, and 'a''''b''' gives a''b'.
       EXPECT_EQ(form.Caption, "It's");
       EXPECT_EQ(form.Button1->Caption, "'");
       EXPECT_EQ(form.Button2->Caption, "a''b'");
       EXPECT_EQ(form.Control1->Caption, "");
     }},
    {"StringsKeepSpacesTabsAndUtf8",
     "object Form1: TTestForm\n  Caption = '  W\xC3\xBCrfel\t= [x], end '\nend",
     [](TTestForm& form) { EXPECT_EQ(form.Caption, "  W\xC3\xBCrfel\t= [x], end "); }},
    {"IntegersNegativeAndAtTheLimits",
     "object Form1: TTestForm\n"
     "  Left = -2147483648\n"
     "  Font.Height = -0\n"
     "  object Button1: TTestButton Left = 2147483647 end\n"
     "  object Timer1: TTestTimer Interval = 007 end\n"
     "end\n",
     [](TTestForm& form) {
       // Written as a subtraction because 2147483648 does not fit an int, so the smallest value
       // cannot be spelled as a plain negative literal.
       EXPECT_EQ(form.Left, -2147483647 - 1);
       EXPECT_EQ(form.Font().Height, 0);
       EXPECT_EQ(form.Button1->Left, 2147483647);
       // Leading zeros do not change the base: 007 is decimal 7.
       EXPECT_EQ(form.Timer1->Interval, 7);
     }},
    {"KeywordsAndBooleansInAnyCase",
     "OBJECT Form1: TTestForm\n"
     "  Object Button1: TTestButton\n"
     "    Default = TRUE\n"
     "  End\n"
     "  oBjEcT Timer1: TTestTimer\n"
     "    Enabled = false\n"
     "  eNd\n"
     "END\n",
     [](TTestForm& form) {
       // Case is ignored for object, end, True and False only; names of classes, properties,
       // fields and methods must match exactly, as the table of errors shows.
       ASSERT_NE(form.Button1, nullptr);
       EXPECT_TRUE(form.Button1->Default);
       ASSERT_NE(form.Timer1, nullptr);
       EXPECT_FALSE(form.Timer1->Enabled);
     }},
    {"BooleansBothWays",
     "object Form1: TTestForm\n"
     "  object Button1: TTestButton Default = True Default = False end\n"
     "  object Button2: TTestButton Default = False Default = True end\n"
     "end\n",
     [](TTestForm& form) {
       // Each button is given both values in opposite order, so a reader that ignored one of them
       // could not pass on the strength of the default.
       EXPECT_FALSE(form.Button1->Default);
       EXPECT_TRUE(form.Button2->Default);
     }},
    {"NestedParents",
     "object Form1: TTestForm\n"
     "  object Panel1: TTestPanel\n"
     "    Color = clRed\n"
     "    object Panel2: TTestPanel\n"
     "      object Button1: TTestButton\n"
     "        Caption = 'deep'\n"
     "      end\n"
     "    end\n"
     "    Left = 5\n"
     "  end\n"
     "  object Control1: TTestControl\n"
     "  end\n"
     "end\n",
     [](TTestForm& form) {
       ASSERT_EQ(form.Components().size(), 4u);
       ASSERT_EQ(form.Panels.size(), 2u);
       // Panel2 closes before Panel1 and so lands first here, whereas Components() below follows
       // creation and has Panel1 first.
       TTestPanel* panel2 = form.Panels[0];  // fields are stored at each end
       TTestPanel* panel1 = form.Panels[1];
       EXPECT_EQ(panel1->Name(), "Panel1");
       EXPECT_EQ(panel2->Name(), "Panel2");
       EXPECT_EQ(form.Components()[0], panel1);
       EXPECT_EQ(form.Components()[1], panel2);
       EXPECT_EQ(form.Components()[2], form.Button1);
       EXPECT_EQ(form.Components()[3], form.Control1);
       // Owner and Parent differ on purpose: the form owns each component at any depth, while
       // Parent follows the nesting.
       for (TComponent* component : form.Components()) EXPECT_EQ(component->Owner(), &form);
       EXPECT_EQ(panel1->Parent, &form);
       EXPECT_EQ(panel2->Parent, panel1);
       EXPECT_EQ(form.Button1->Parent, panel2);
       EXPECT_EQ(form.Control1->Parent, &form);
       EXPECT_EQ(panel1->Color, "clRed");
       // Left = 5 stands after the nested Panel2 has ended, so it must go to Panel1 again.
       EXPECT_EQ(panel1->Left, 5);
       EXPECT_EQ(form.Button1->Caption, "deep");
       EXPECT_EQ(Log(),
                 (std::vector<std::string>{"Loaded Panel1", "Loaded Panel2", "Loaded Button1",
                                           "Loaded Control1", "Loaded Form1"}));
     }},
    {"DeepestNestingAllowed", Nested(64),
     [](TTestForm& form) {
       // The root counts as the first of the 64 levels, which leaves 63 components.
       ASSERT_EQ(form.Components().size(), 63u);
       ASSERT_EQ(form.Panels.size(), 63u);
       // The innermost panel reaches its end first, so the list runs from Panel63 down to Panel1.
       EXPECT_EQ(form.Panels.front()->Name(), "Panel63");
       EXPECT_EQ(form.Panels.back()->Name(), "Panel1");
       EXPECT_EQ(form.Panels.front()->Parent, form.Panels[1]);
     }},
    {"SetsWithElementsAndFreeSpacing",
     "object Form1: TTestForm\n  Font.Style = [ fsBold ,\n   fsItalic,fsUnderline\n]\nend",
     [](TTestForm& form) {
       // The elements arrive in the order written, without the spaces and line breaks around them.
       EXPECT_EQ(form.Font().Style,
                 (std::vector<std::string>{"fsBold", "fsItalic", "fsUnderline"}));
     }},
    {"WhitespaceFreeBetweenTokens",
     "object Form1:TTestForm Left=1 Caption='x' Font . Height=-3 object Button1:TTestButton "
     "OnClick=ButtonClick end end",
     [](TTestForm& form) {
       // Symbols such as ':' and '=' separate tokens by themselves, and spaces around the dot of
       // Font . Height do no harm.
       EXPECT_EQ(form.Left, 1);
       EXPECT_EQ(form.Caption, "x");
       EXPECT_EQ(form.Font().Height, -3);
       ASSERT_NE(form.Button1, nullptr);
       form.Button1->Click();
       EXPECT_EQ(form.Clicks, 1);
     }},
    {"TokensSplitAcrossLinesAndTabs",
     "\n\n\tobject\n\tForm1\n:\n\tTTestForm\n\tLeft\n=\n\t\t42\r\n\tend\n\n",
     [](TTestForm& form) {
       EXPECT_EQ(form.Name(), "Form1");
       EXPECT_EQ(form.Left, 42);
     }},
    {"LaterValueWins",
     "object Form1: TTestForm\n  Left = 1\n  Caption = 'a'\n  Left = 2\n  Caption = 'b'\nend",
     [](TTestForm& form) {
       EXPECT_EQ(form.Left, 2);
       EXPECT_EQ(form.Caption, "b");
     }},
    {"EventsOnRootAndNestedBindToTheForm",
     "object Form1: TTestForm\n"
     "  OnCreate = TimerTick\n"
     "  object Button1: TTestButton OnClick = TimerTick end\n"
     "  object Button2: TTestButton OnClick = ButtonClick end\n"
     "end\n",
     [](TTestForm& form) {
       form.OnCreate(&form);
       // The root's own OnCreate is bound like an event of a nested component, and one method may
       // serve several events: TimerTick is used here for a click as well.
       EXPECT_EQ(form.Ticks, 1);
       EXPECT_EQ(form.LastSender, &form);
       form.Button1->Click();
       EXPECT_EQ(form.Ticks, 2);
       EXPECT_EQ(form.LastSender, form.Button1);
       // Button1's click went to TimerTick, so the click counter has not moved yet.
       EXPECT_EQ(form.Clicks, 0);
       form.Button2->Click();
       EXPECT_EQ(form.Clicks, 1);
       EXPECT_EQ(form.LastSender, form.Button2);
     }},
    {"UnboundEventStaysEmpty", "object Form1: TTestForm object Button1: TTestButton end end",
     [](TTestForm& form) {
       EXPECT_FALSE(form.Button1->OnClick);
       form.Button1->Click();  // does nothing
       EXPECT_EQ(form.Clicks, 0);
     }},
    {"FieldOfABaseClassTakesADerivedOne",
     "object Form1: TTestForm\n  object Control1: TTestButton\n    Default = True\n  end\nend",
     [](TTestForm& form) {
       ASSERT_NE(form.Control1, nullptr);
       // The field is declared with the base class, so only the cast shows that the object was
       // made of the class named in the description and not of the field's.
       auto* button = dynamic_cast<TTestButton*>(form.Control1);
       ASSERT_NE(button, nullptr);
       EXPECT_TRUE(button->Default);
     }},
    {"IdentifierValuesPassedAsWritten",
     "object Form1: TTestForm\n  Color = clWindowText\n  Font.Charset = SYMBOL_CHARSET\nend",
     [](TTestForm& form) {
       // The reader does not translate the identifier; the component gets its text and decides
       // whether to accept it.
       EXPECT_EQ(form.Color, "clWindowText");
       EXPECT_EQ(form.Font().Charset, "SYMBOL_CHARSET");
     }},
    {"ReferencesResolvedOnceAllExist",
     "object Form1: TTestForm\n"
     "  object Button1: TTestButton Buddy = Control1 end\n"
     "  object Control1: TTestControl Buddy = Button1 end\n"
     "end\n",
     [](TTestForm& form) {
       // Button1 names Control1 before that exists, and the two refer to each other, so no order
       // of creation would do; the reader has to hold references back until all components are
       // made.
       EXPECT_EQ(form.Button1->Buddy, form.Control1);
       EXPECT_EQ(form.Control1->Buddy, form.Button1);
     }},
    {"NamesOfAnyRootName", "object MyForm_2: TTestForm end",
     [](TTestForm& form) { EXPECT_EQ(form.Name(), "MyForm_2"); }},
};

// FormReader is already a testing::Test, so only the parameter interface is added.
class GoodDescription : public FormReader, public testing::WithParamInterface<GoodCase> {};

TEST_P(GoodDescription, Reads) {
  const GoodCase& row = GetParam();
  TTestForm form;
  try {
    Read(row.Description, form);
  } catch (const Exception& error) {
    // Reports the reader's own message and leaves the test, so that the check does not run on a
    // half-read form.
    FAIL() << error.Message();
  }
  row.Check(form);
}

INSTANTIATE_TEST_SUITE_P(FormReader, GoodDescription, testing::ValuesIn(GoodCases),
                         [](const testing::TestParamInfo<GoodCase>& row) {
                           // The name becomes part of the test's name, so it must be unique in the
                           // table and made of letters, digits and underscores.
                           return std::string(row.param.Name);
                         });

// ---------------------------------------------------------------------------
// Descriptions that do not read: where, what text, which problem.

struct BadCase {
  // Also used as the test's name, with the same limits as in GoodCase.
  const char* Name;
  std::string Description;
  // Counted from 1, and taken where the offending text begins, even if that text runs over several
  // lines as a set may.
  int Line;
  // Counted from 1 in characters, not bytes: after 'Würfel' the value 'x' is at column 29, though
  // the two bytes of the umlaut put it at the thirtieth byte of its line.
  int Column;
  // The source text as the error quotes it: empty at the end of the input, and in the form \x01
  // for a control character or an invalid byte.
  std::string Text;
  // The part of the message between the position and the quoted text.
  std::string Problem;
};

void PrintTo(const BadCase& row, std::ostream* out) { *out << row.Name; }

const std::string Head = "object Form1: TTestForm\n";
const std::string ButtonHead = Head + "  object Button1: TTestButton\n";
const std::string TimerHead = Head + "  object Timer1: TTestTimer\n";

const BadCase BadCases[] = {
    // The text itself.
    {"Empty", "", 1, 1, "", "empty form description"},
    {"OnlyWhitespace", "  \n\t\r\n ", 3, 2, "", "empty form description"},
    {"BadCharacter", Head + "  Left = 1;\nend\n", 2, 11, ";", "invalid character"},
    {"NonAsciiCharacter", Head + "  Caption = \xC3\xA9\nend", 2, 13, "\xC3\xA9",
     "invalid character"},
    {"ControlCharacter", "object Form1: TTestForm\x01\nend", 1, 24, "\\x01", "invalid character"},
    {"NulCharacter", std::string("object\0", 7), 1, 7, "\\x00", "invalid character"},
    {"InvalidUtf8", "object\xFF", 1, 7, "\\xFF", "invalid character"},
    {"LoneMinus", Head + "  Left = -\nend", 2, 10, "-", "invalid character"},
    {"MinusBeforeSpace", Head + "  Left = - 5\nend", 2, 10, "-", "invalid character"},
    {"PlusSign", Head + "  Left = +5\nend", 2, 10, "+", "invalid character"},
    {"NumberRunningIntoLetters", Head + "  Left = 12px\nend", 2, 10, "12px", "invalid number"},
    {"UnterminatedString", Head + "  Caption = 'Form1\nend", 2, 13, "'Form1",
     "unterminated string"},
    {"UnterminatedStringAtCrlf", Head + "  Caption = 'ab\r\nend", 2, 13, "'ab",
     "unterminated string"},
    {"UnterminatedStringAtEndOfInput", Head + "  Caption = 'It''s", 2, 13, "'It''s",
     "unterminated string"},
    {"ControlCharacterInString", Head + "  Caption = 'a\x02z'\nend", 2, 15, "\\x02",
     "invalid character in string"},
    {"ColumnsCountCharactersNotBytes", Head + "  Caption = 'W\xC3\xBCrfel' Left = 'x'\nend", 2, 29,
     "'x'", "expected an integer for Left but found"},
    // Structure.
    {"NotStartingWithObject", "Left = 1", 1, 1, "Left", "expected 'object' but found"},
    {"StartingWithEnd", "end", 1, 1, "end", "expected 'object' but found"},
    {"MissingName", "object : TTestForm\nend", 1, 8, ":", "expected a component name but found"},
    {"MissingColon", "object Form1 TTestForm\nend", 1, 14, "TTestForm", "expected ':' but found"},
    {"MissingClassName", "object Form1: 5\nend", 1, 15, "5", "expected a class name but found"},
    {"MissingEnd", Head + "  Left = 1\n", 3, 1, "", "missing 'end' at end of input"},
    {"MissingEndOfNested", ButtonHead + "    Left = 1", 3, 13, "", "missing 'end' at end of input"},
    {"MissingEndAfterHeader", "object Form1: TTestForm", 1, 24, "",
     "missing 'end' at end of input"},
    {"TextAfterFinalEnd", Head + "end\nend\n", 3, 1, "end", "text after the final 'end'"},
    {"ObjectAfterFinalEnd", Head + "end object", 2, 5, "object", "text after the final 'end'"},
    {"MissingEquals", Head + "  Left 5\nend", 2, 8, "5", "expected '=' but found"},
    {"StrayTokenInBody", Head + "  = 5\nend", 2, 3, "=",
     "expected a property, 'object' or 'end' but found"},
    {"StrayStringInBody", Head + "  'x'\nend", 2, 3, "'x'",
     "expected a property, 'object' or 'end' but found"},
    {"MissingValue", Head + "  Left = ]\nend", 2, 10, "]", "expected a value but found"},
    {"MissingValueAtEndOfInput", Head + "  Left =", 2, 9, "", "expected a value but found"},
    {"DotWithoutName", Head + "  Font. = 1\nend", 2, 9, "=", "expected a property name but found"},
    {"SetMissingComma", Head + "  Font.Style = [fsBold fsItalic]\nend", 2, 24, "fsItalic",
     "expected ',' or ']' but found"},
    {"SetTrailingComma", Head + "  Font.Style = [fsBold,]\nend", 2, 24, "]",
     "expected a set element but found"},
    {"SetOfIntegers", Head + "  Font.Style = [1]\nend", 2, 17, "1",
     "expected a set element but found"},
    {"SetUnclosed", Head + "  Font.Style = [fsBold", 2, 23, "", "expected ',' or ']' but found"},
    {"NestingTooDeep", Nested(65), 65, 1, "object", "nesting deeper than 64 levels at"},
    // Names.
    {"RootClassMismatch", "object Form1: TTestButton\nend", 1, 15, "TTestButton",
     "expected class TTestForm but found"},
    {"RootClassExactCase", "object Form1: TTESTFORM\nend", 1, 15, "TTESTFORM",
     "expected class TTestForm but found"},
    {"UnknownClass", Head + "  object Button1: TNoSuchButton\n  end\nend", 2, 19, "TNoSuchButton",
     "unknown class"},
    {"ClassNameExactCase", Head + "  object Button1: ttestbutton\n  end\nend", 2, 19, "ttestbutton",
     "unknown class"},
    {"UnknownProperty",
     "object Form1: TTestForm\n"
     "  Left = 200\n"
     "  Caption = 'Form1'\n"
     "  object Button1: TTestButton\n"
     "    Left = 8\n"
     "    Default = True\n"
     "    Captoin = '&Start'\n"
     "  end\n"
     "end\n",
     7, 5, "Captoin", "unknown property"},
    {"UnknownPropertyAfterCrlf", WithCrlf(Head + "  Captoin = 'x'\nend\n"), 2, 3, "Captoin",
     "unknown property"},
    {"UnknownPropertyOfThatClass", TimerHead + "    Caption = 'x'\n  end\nend", 3, 5, "Caption",
     "unknown property"},
    {"PropertyNameExactCase", Head + "  left = 1\nend", 2, 3, "left", "unknown property"},
    {"UnknownDottedPart", Head + "  Font.Nmae = 'x'\nend", 2, 8, "Nmae", "unknown property"},
    {"UnknownFirstDottedPart", Head + "  Fnt.Name = 'x'\nend", 2, 3, "Fnt", "unknown property"},
    {"DotThroughNonObject", Head + "  Caption.Name = 'x'\nend", 2, 3, "Caption",
     "not an object property"},
    {"DotPastTheLastObject", Head + "  Font.Name.Size = 1\nend", 2, 8, "Name",
     "not an object property"},
    {"UnknownField", Head + "  object Button9: TTestButton\n  end\nend", 2, 10, "Button9",
     "unknown field"},
    {"FieldNameExactCase", Head + "  object button1: TTestButton\n  end\nend", 2, 10, "button1",
     "unknown field"},
    {"UnknownMethod", ButtonHead + "    OnClick = ButtonClik\n  end\nend", 3, 15, "ButtonClik",
     "unknown method"},
    {"MethodNameExactCase", ButtonHead + "    OnClick = buttonclick\n  end\nend", 3, 15,
     "buttonclick", "unknown method"},
    {"DuplicateName", ButtonHead + "  end\n  object Button1: TTestButton\n  end\nend", 4, 10,
     "Button1", "duplicate component name"},
    {"FieldTypeMismatch", Head + "  object Timer1: TTestButton\n  end\nend", 2, 18, "TTestButton",
     "field Timer1 of class TTestTimer cannot hold class"},
    {"FieldTypeMismatchWithABaseClass", Head + "  object Button1: TTestControl\n  end\nend", 2, 19,
     "TTestControl", "field Button1 of class TTestButton cannot hold class"},
    {"FactoryReturningNull", Head + "  object Button1: TTestNull\n  end\nend", 2, 19, "TTestNull",
     "cannot create an object of class"},
    {"FactoryIgnoringItsOwner", Head + "  object Button1: TTestOrphan\n  end\nend", 2, 19,
     "TTestOrphan", "created without the form as owner by class"},
    // Values.
    {"StringForInteger", Head + "  Left = 'Form1'\nend", 2, 10, "'Form1'",
     "expected an integer for Left but found"},
    {"IdentifierForInteger", Head + "  Left = clRed\nend", 2, 10, "clRed",
     "expected an integer for Left but found"},
    {"IntegerForString", Head + "  Caption = 5\nend", 2, 13, "5",
     "expected a string for Caption but found"},
    {"IdentifierForString", Head + "  Caption = Form1\nend", 2, 13, "Form1",
     "expected a string for Caption but found"},
    {"OtherIdentifierForBoolean", ButtonHead + "    Default = Yes\n  end\nend", 3, 15, "Yes",
     "expected True or False for Default but found"},
    {"IntegerForBoolean", ButtonHead + "    Default = 1\n  end\nend", 3, 15, "1",
     "expected True or False for Default but found"},
    {"StringForBoolean", ButtonHead + "    Default = 'True'\n  end\nend", 3, 15, "'True'",
     "expected True or False for Default but found"},
    {"IdentifierForSet", Head + "  Font.Style = fsBold\nend", 2, 16, "fsBold",
     "expected a set for Font.Style but found"},
    {"SetForIdentifier", Head + "  Color = [clRed]\nend", 2, 11, "[clRed]",
     "expected an identifier for Color but found"},
    {"StringForEvent", ButtonHead + "    OnClick = 'ButtonClick'\n  end\nend", 3, 15,
     "'ButtonClick'", "expected a method name for OnClick but found"},
    {"ValueForObjectProperty", Head + "  Font = 3\nend", 2, 3, "Font",
     "cannot assign a value to the object property"},
    {"SetForObjectProperty", Head + "  Font = []\nend", 2, 3, "Font",
     "cannot assign a value to the object property"},
    {"IntegerTooLarge", Head + "  Left = 2147483648\nend", 2, 10, "2147483648",
     "integer out of range"},
    {"IntegerTooSmall", Head + "  Left = -2147483649\nend", 2, 10, "-2147483649",
     "integer out of range"},
    {"IntegerHuge", Head + "  Left = 000099999999999999999999999999\nend", 2, 10,
     "000099999999999999999999999999", "integer out of range"},
    {"IntegerTooLargeForAStringProperty", Head + "  Caption = 4294967296\nend", 2, 13, "4294967296",
     "integer out of range"},
    {"SetterRejectsIdentifier", Head + "  Color = clPurple\nend", 2, 11, "clPurple",
     "invalid value for Color (not a colour)"},
    {"SetterRejectsNestedIdentifier", Head + "  Font.Charset = KLINGON_CHARSET\nend", 2, 18,
     "KLINGON_CHARSET", "invalid value for Font.Charset (not a character set)"},
    {"SetterRejectsSet", Head + "  Font.Style = [fsBold,\n fsWavy]\nend", 2, 16,
     "[fsBold,\n fsWavy]", "invalid value for Font.Style (not a font style)"},
    {"SetterRejectsInteger", TimerHead + "    Interval = -1\n  end\nend", 3, 16, "-1",
     "invalid value for Interval (negative interval)"},
    // References to other components, resolved at the end.
    {"ReferenceToNoComponent", ButtonHead + "    Buddy = Nope\n  end\nend", 3, 13, "Nope",
     "unknown component"},
    {"ReferenceToTheFormItself", ButtonHead + "    Buddy = Form1\n  end\nend", 3, 13, "Form1",
     "unknown component"},
    {"ReferenceSetterRejects",
     ButtonHead + "    Buddy = Timer1\n  end\n  object Timer1: TTestTimer\n  end\nend", 3, 13,
     "Timer1", "invalid value for Buddy (not a control)"},
    {"ReferenceNotAName", ButtonHead + "    Buddy = 'Control1'\n  end\nend", 3, 13, "'Control1'",
     "expected a component name for Buddy but found"},
};

class BadDescription : public FormReader, public testing::WithParamInterface<BadCase> {};

// Checks the position and text one by one, then the whole message, and afterwards what the failed
// read left in the form.
TEST_P(BadDescription, RaisesReadError) {
  const BadCase& row = GetParam();
  TTestForm form;
  try {
    Read(row.Description, form);
    // Reached only if the read succeeded, which is itself the failure here.
    FAIL() << "read without error";
  } catch (const EReadError& error) {
    EXPECT_EQ(error.Line(), row.Line);
    EXPECT_EQ(error.Column(), row.Column);
    EXPECT_EQ(error.Text(), row.Text);
    // For the row with 12px this builds "TTESTFORM:2:10: invalid number '12px'".
    EXPECT_EQ(error.Message(), std::string(Source) + ":" + std::to_string(row.Line) + ":" +
                                   std::to_string(row.Column) + ": " + row.Problem + " '" +
                                   row.Text + "'");
    // what() must agree with Message(). The comparison stops at a NUL, but one in the input is
    // shown as \x00, so the whole message is compared.
    EXPECT_STREQ(error.what(), error.Message().c_str());
  }
  // No Loaded after a failed read; every component made is owned by the form.
  EXPECT_EQ(form.LoadedCount, 0);
  // rfind with position 0 tests the start of the line only. Other entries are allowed, since a
  // component may have been destroyed during the failed read.
  for (const std::string& line : Log()) EXPECT_EQ(line.rfind("Loaded", 0), std::string::npos);
  // Equal counts mean that nothing was created outside the form's ownership. The form itself is
  // not among the live components counted.
  EXPECT_EQ(static_cast<int>(form.Components().size()), LiveComponents());
}

INSTANTIATE_TEST_SUITE_P(FormReader, BadDescription, testing::ValuesIn(BadCases),
                         [](const testing::TestParamInfo<BadCase>& row) {
                           return std::string(row.param.Name);
                         });

// ---------------------------------------------------------------------------

TEST_F(FormReader, MessageNamesSourceLineColumnAndText) {
  TTestForm form;
  try {
    ReadForm("object Form1: TTestForm\n\n\n\n\n\n    Captoin = 'x'\nend", "TFORM1", form,
             TTestForm::Members());
    FAIL() << "read without error";
  } catch (const Exception& error) {  // a reader error is an Exception
    // Caught as the base class by reference, the error keeps its real type and with it the
    // position.
    EXPECT_NE(dynamic_cast<const EReadError*>(&error), nullptr);
    EXPECT_EQ(error.Message(), "TFORM1:7:5: unknown property 'Captoin'");
  }
}

TEST_F(FormReader, FailureAfterCreatingComponentsLeavesThemToTheOwner) {
  auto owner = std::make_unique<TComponent>(nullptr);
  // Belongs to owner, so the test never deletes it itself.
  auto* form = new TTestForm(owner.get());
  const std::string description = FullForm;
  // Fails inside Timer1, after Button1 is complete and Timer1 is created.
  std::string bad = description;
  // The 14 is the length of "Interval = 100", and replace would throw if FullForm no longer held
  // that text.
  bad.replace(bad.find("Interval = 100"), 14, "Interval = 'x'");
  EXPECT_THROW(Read(bad, *form), EReadError);
  // Button1 and Timer1; the failed read does not undo what it has created.
  EXPECT_EQ(LiveComponents(), 2);
  ASSERT_EQ(form->Components().size(), 2u);
  EXPECT_EQ(form->Components()[0], form->Button1);
  // The name is set when the component is created, before its properties are read, so a half-read
  // component can already be found by name.
  EXPECT_EQ(form->Components()[1]->Name(), "Timer1");
  EXPECT_EQ(form->Timer1, nullptr);  // stored only at its end
  EXPECT_TRUE(Log().empty());        // no Loaded
  owner.reset();                     // destroys the form, which destroys its components
  EXPECT_EQ(LiveComponents(), 0);
  // Destroyed in reverse order of creation, the unfinished Timer1 first.
  EXPECT_EQ(Log(), (std::vector<std::string>{"Destroy Timer1", "Destroy Button1"}));
}

TEST_F(FormReader, FactoryIgnoringItsOwnerLeavesNoOrphan) {
  TTestForm form;
  EXPECT_THROW(Read(Head + "  object Button1: TTestOrphan\n  end\nend", form), EReadError);
  // Checked while the form is still alive: the object is not in the form's list, so the form could
  // not clean it up later, and it must be gone by the time the error arrives.
  EXPECT_EQ(LiveComponents(), 0);
  EXPECT_TRUE(form.Components().empty());
}

// The check for duplicates covers what the form already owned before the read, not only names in
// the description.
TEST_F(FormReader, NameTakenByAComponentMadeInCodeIsADuplicate) {
  TTestForm form;
  auto* made = new TTestButton(&form);
  made->SetName("Button1");
  try {
    Read(ButtonHead + "  end\nend", form);
    FAIL() << "read without error";
  } catch (const EReadError& error) {
    EXPECT_EQ(error.Message(), "TTESTFORM:2:10: duplicate component name 'Button1'");
  }
  // Only the component made in code: the name is refused without leaving a second one behind.
  EXPECT_EQ(form.Components().size(), 1u);
}

TEST_F(FormReader, LoadedOnlyOnComponentsItCreated) {
  TTestForm form;
  auto* made = new TTestButton(&form);
  made->SetName("Made");
  Read(Head + "  object Button1: TTestButton\n  end\nend", form);
  // The reader calls Loaded on the root and on what it made itself; a component the form already
  // owned has had no properties read.
  EXPECT_EQ(made->LoadedCount, 0);
  EXPECT_EQ(form.Button1->LoadedCount, 1);
  EXPECT_EQ(form.LoadedCount, 1);
}

TEST_F(FormReader, PropertiesAreSetBeforeLoaded) {
  // Copies the caption at the moment of Loaded, because a check after the read could not tell
  // whether it was set before or after.
  struct TProbe : TTestButton {
    using TTestButton::TTestButton;
    void Loaded() override {
      CaptionAtLoaded = Caption;
      // Goes on to the base class, so the usual record of the call is still kept.
      TTestButton::Loaded();
    }
    std::string CaptionAtLoaded;
  };
  // The name stays registered for the rest of the process, so no other test should use it for a
  // different class.
  RegisterClass("TProbe", [](TComponent* AOwner) -> TComponent* { return new TProbe(AOwner); });
  TTestForm form;
  Read(Head + "  object Button1: TProbe\n    Caption = 'set'\n  end\nend", form);
  // The cast is valid because the factory registered above makes a TProbe for this class name.
  EXPECT_EQ(static_cast<TProbe*>(form.Button1)->CaptionAtLoaded, "set");
}

// A reader that called itself for each level without a limit would run out of stack on 200000 open
// objects.
TEST_F(FormReader, VeryDeepNestingStopsWithAnErrorNotAStackOverflow) {
  std::string text = Head;
  for (int i = 0; i < 200000; ++i) {
    // The names start again after PanelFields, but the depth limit comes before the first repeat,
    // so the error is about nesting and not about a duplicate.
    text += "object Panel" + std::to_string(i % TTestForm::PanelFields + 1) + ": TTestPanel ";
  }
  TTestForm form;
  try {
    Read(text, form);
    FAIL() << "read without error";
  } catch (const EReadError& error) {
    EXPECT_EQ(error.Line(), 2);
    // The error points at the keyword, so the limit applies before the name or class of the object
    // is looked at.
    EXPECT_EQ(error.Text(), "object");
    EXPECT_NE(error.Message().find("nesting deeper than 64 levels"), std::string::npos);
  }
}

TEST_F(FormReader, VeryDeepNestingOfDistinctNamesIsBoundedToo) {
  TTestForm form;
  EXPECT_THROW(Read(Nested(TTestForm::PanelFields), form), EReadError);
  // The root takes one of the 64 levels; the object that would be level 65 is refused before it is
  // created.
  EXPECT_EQ(static_cast<int>(form.Components().size()), 63);  // up to the limit
}

// Where a line and column of an ASCII text are, as an offset.
std::size_t OffsetOf(std::string_view text, int line, int column) {
  std::size_t offset = 0;
  for (int at = 1; at < line; ++at) offset = text.find('\n', offset) + 1;
  return offset + static_cast<std::size_t>(column - 1);
}

TEST_F(FormReader, EveryPrefixOfADescriptionFailsWhereItIsCut) {
  const std::string text = FullForm;
  // The last "end" closes the root, so a prefix is complete once it holds these three letters,
  // with or without the line break after them.
  const std::size_t lastEnd = text.rfind("end");
  // Runs from the empty text up to and including the whole description, with a new form each time,
  // since names left by the previous read would count as duplicates.
  for (std::size_t length = 0; length <= text.size(); ++length) {
    const std::string_view prefix = std::string_view(text).substr(0, length);
    TTestForm form;
    try {
      Read(prefix, form);
      EXPECT_GE(length, lastEnd + 3) << "a prefix without the final 'end' read";
    } catch (const EReadError& error) {
      EXPECT_LT(length, lastEnd + 3) << "the whole description failed: " << error.Message();
      // The error points into the prefix, at the text that it quotes; at
      // the end of input only spaces are left.
      const std::size_t at = OffsetOf(prefix, error.Line(), error.Column());
      // Has to stop the test, because substr below throws for a position beyond the end. The end
      // itself is allowed and gives an empty rest.
      ASSERT_LE(at, prefix.size()) << error.Message();
      const std::string_view rest = prefix.substr(at);
      EXPECT_EQ(rest.substr(0, error.Text().size()), error.Text()) << error.Message();
      // An empty text marks the end of the input, so no token may follow the position; if one did,
      // the error would have to quote it.
      if (error.Text().empty()) {
        EXPECT_EQ(rest.find_first_not_of(" \n"), std::string_view::npos) << error.Message();
      }
    }
  }
}

TEST_F(FormReader, ARootWithItsOwnNameGetsTheDescriptionsName) {
  TTestForm form;
  // Gives the root a name in code first, to show that the one in the description replaces it and
  // does not clash with it.
  form.SetName("Before");
  Read("object Form1: TTestForm end", form);
  EXPECT_EQ(form.Name(), "Form1");
}

}  // namespace
