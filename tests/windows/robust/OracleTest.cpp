// The oracles of the robustness tests, checked on their own, without the
// program: a wrong oracle would pass a wrong program or fail a right one.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/windows/robust/FormModel.h"
#include "tests/windows/robust/Robust.h"

namespace robust {
namespace {

// ---------------------------------------------------------------------------
// Matching changes of the die boxes against the deal

// A change as a watch sees it: by default a beat (100 ms) after the change
// before, the look that saw it begun 3 ms before.
PairWatch::Change Seen(Pair shown, int lookMs = 3, int sinceMs = 100) {
  // The clock is read once, on the first call; after that each call moves the same stored time on.
  // Successive calls so lie exactly `sinceMs` apart, however fast or slowly the table is built.
  static Clock::time_point at = Clock::now();
  at += milliseconds(sinceMs);
  // The look's start is counted back from the moment the change was seen. For a look of 150 ms and
  // a gap of 200 ms, the look began 50 ms after the change before, which leaves most of the gap
  // unwatched.
  return {std::move(shown), at, at - milliseconds(lookMs)};
}

// Both ends count, so (24, 24) gives the single change to pair 24. Repeats are not dropped: a
// range over 22 and 23 would hold (4,1) twice in a row, though a watch sees no change there. Rows
// that pass this point join two ranges instead.
std::vector<PairWatch::Change> DealtFrom(std::size_t first, std::size_t last) {
  std::vector<PairWatch::Change> changes;
  for (std::size_t t = first; t <= last; ++t) changes.push_back(Seen(Dealt(t)));
  return changes;
}

// One row of the match table: the changes fed to a fresh match in order, and every tick count that
// must still be possible after the last of them.
struct MatchCase {
  const char* name;
  std::vector<PairWatch::Change> changes;
  std::optional<std::set<std::size_t>> ticks;  // none: a change fits no place
};
// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of
// MatchCase. A failure then prints the row's name rather than its bytes.
void PrintTo(const MatchCase& row, std::ostream* out) { *out << row.name; }

std::vector<PairWatch::Change> Join(std::vector<PairWatch::Change> a,
                                    const std::vector<PairWatch::Change>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The times decide as much as the faces do. Pair 4 straight after pair 2 is accepted where the gap
// is 200 ms and the look 40 or 150 ms, but refused at a gap of 100 ms, even with a look of 95 ms.
// SkippedPairFits has that same 100 ms gap with looks of 3 ms, and its row expects a refusal.
const MatchCase MatchCases[] = {
    {"FirstRollIs21Ticks", DealtFrom(1, 21), std::set<std::size_t>{21}},
    // Pairs 22 and 23 are both (4,1): one change, two possible counts.
    {"EqualPairsShowAsOneChange", DealtFrom(1, 22), std::set<std::size_t>{22, 23}},
    {"TheChangeAfterEqualPairsSettlesTheCount", Join(DealtFrom(1, 22), DealtFrom(24, 24)),
     std::set<std::size_t>{24}},
    {"SkippedPairFits", Join(DealtFrom(1, 2), DealtFrom(4, 5)), std::nullopt},
    {"PairDealtAgainFitsNot", Join(DealtFrom(1, 3), DealtFrom(2, 2)), std::nullopt},
    {"DieFacesSwappedFitNot", {Seen({"1", "1"}), Seen({"2", "6"})}, std::nullopt},
    {"FacesShiftedByOneFitNot", {Seen({"1", "1"}), Seen({"2", "2"})}, std::nullopt},
    {"NoFaceFitsNot", {Seen({"1", "1"}), Seen({"7", "2"})}, std::nullopt},
    {"FirstChangeMustBeTheFirstPair", DealtFrom(2, 3), std::nullopt},
    // A watch held up for 150 ms may have missed a tick, and no more.
    {"MissedPairFitsAfterALongLookAway",
     {Seen(Dealt(1)), Seen(Dealt(2)), Seen(Dealt(4), 150, 200)},
     std::set<std::size_t>{4}},
    {"ManyMissedPairsFitNotAfterAShortLookAway",
     {Seen(Dealt(1)), Seen(Dealt(2)), Seen(Dealt(12), 150, 200)},
     std::nullopt},
    // A loaded machine: the third tick handled 90 ms late, the fourth on
    // its beat just after, both within one look of 40 ms.
    {"MissedPairFitsWhereATickCameLateAndTheNextAtOnce",
     {Seen(Dealt(1)), Seen(Dealt(2)), Seen(Dealt(4), 40, 200)},
     std::set<std::size_t>{4}},
    {"TwoMissedPairsFitNotInOneLook",
     {Seen(Dealt(1)), Seen(Dealt(2)), Seen(Dealt(5), 40, 300)},
     std::nullopt},
    // A program that deals two pairs a tick and shows the second: its
    // changes come a beat apart, too soon for a pair between.
    {"PairSkippedAtTheBeatFitsNot",
     {Seen(Dealt(1)), Seen(Dealt(2)), Seen(Dealt(4), 40, 100)},
     std::nullopt},
    {"PairSkippedAtTheBeatFitsNotAfterALongLook",
     {Seen(Dealt(1)), Seen(Dealt(2)), Seen(Dealt(4), 95, 100)},
     std::nullopt},
};

class DealMatchTest : public testing::TestWithParam<MatchCase> {};

TEST_P(DealMatchTest, Case) {
  const MatchCase& c = GetParam();
  DealMatch match;
  bool fits = true;
  // Once a change is refused, `&&` skips the later calls of Add, so that the failure text read
  // below belongs to the first change that did not fit.
  for (const auto& change : c.changes) fits = fits && match.Add(change);
  // A refusal may come at any change of the row, and it must leave a message. The return keeps the
  // empty `ticks` from being dereferenced further down.
  if (!c.ticks) {
    EXPECT_FALSE(fits) << "fits " << Describe(match.Ticks());
    EXPECT_NE(match.Failure(), "");
    return;
  }
  ASSERT_TRUE(fits) << match.Failure();
  // The whole set is compared: a count too many fails the row just as a missing one does.
  EXPECT_EQ(match.Ticks(), *c.ticks);
}

INSTANTIATE_TEST_SUITE_P(, DealMatchTest, testing::ValuesIn(MatchCases), e2e::RowName());

// The 22 changes leave the counts 22 and 23. Within(23, 40) drops 22 for good, so the second call
// starts from 23 alone and finds nothing between 1 and 21.
TEST(DealMatchWithinTest, KeepsTheCountsInRangeAndFailsWhenNoneIs) {
  DealMatch match;
  for (const auto& change : DealtFrom(1, 22)) ASSERT_TRUE(match.Add(change));
  EXPECT_TRUE(match.Within(23, 40));
  EXPECT_EQ(match.Ticks(), (std::set<std::size_t>{23}));
  EXPECT_FALSE(match.Within(1, 21));
}

// The table that the Python tests' oracle is checked against too.
TEST(DealtTest, TheDealIsTheTables) {
  std::ifstream table(DICE_DEAL_TABLE);
  ASSERT_TRUE(table) << "cannot read " << DICE_DEAL_TABLE;
  std::vector<Pair> pairs;
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream faces(line);
    Pair pair;
    // The faces are read as text, split at white space. A line with only one face leaves the
    // second empty, which the comparison at the end then shows as a difference.
    faces >> pair.first >> pair.second;
    pairs.push_back(pair);
  }
  // The count is checked first because the comparison below asks for only as many pairs as were
  // read: an empty or cut-off table would otherwise agree with the deal.
  ASSERT_EQ(pairs.size(), 63u);
  EXPECT_EQ(support::DealtPairs(pairs.size()), pairs);
}

// Ticks count from 1, and 0 stands for the form before any tick. The rows and roll tests here lean
// on these values, such as pair 21 being (1,1) again and pair 22 (4,1).
TEST(DealtTest, BeginsWithTheFirstRollAndShowsTheLaunchTextsBeforeIt) {
  EXPECT_EQ(Dealt(0), e2e::AtLaunch);
  EXPECT_EQ(Dealt(1), Pair("1", "1"));
  EXPECT_EQ(Dealt(2), Pair("6", "2"));
  EXPECT_EQ(Dealt(21), Pair("1", "1"));
  EXPECT_EQ(Dealt(22), Pair("4", "1"));
}

// ---------------------------------------------------------------------------
// The model of the form under a storm

Event Key(Action action) { return Event{action}; }
Event Type(char c) {
  Event e{Action::Type};
  e.typed = c;
  return e;
}
// The point keeps its default of (0,0): nothing is sent to a screen here, and the rows tell clicks
// apart by their spot alone.
Event ClickOn(Spot spot) {
  Event e{Action::Click};
  e.spot = spot;
  return e;
}

// One row: events applied from the launch state, then one look at one box (0 is Die1, 1 is Die2).
// `allowed` says whether the model must accept that look or refuse it. The selection is given
// lower end first: ShiftHome from a caret at 3 is written {0, 3}, although the caret ends at 0.
struct ModelCase {
  const char* name;
  std::vector<Event> events;
  std::size_t ticks;  // the most that may come, after any event
  Control focus;
  int box;
  std::string text;
  std::pair<std::size_t, std::size_t> selection;
  bool allowed;
};
void PrintTo(const ModelCase& row, std::ostream* out) { *out << row.name; }

// From launch: the focus in Die1 with its text selected. The first pairs
// dealt are (1,1), (6,2), (2,5).
const ModelCase ModelCases[] = {
    {"TypingReplacesTheSelection", {Type('a'), Type('B')}, 0, Control::Die1, 0, "aB", {2, 2}, true},
    {"TypedTextElsewhereIsWrong", {Type('a')}, 0, Control::Die1, 0, "Die1a", {5, 5}, false},
    {"TypingGoesToTheFocusedBoxOnly", {Type('a')}, 0, Control::Die1, 1, "a", {1, 1}, false},
    {"TabSelectsAllOfTheNextBox", {Key(Action::Tab)}, 0, Control::Die2, 1, "Die2", {0, 4}, true},
    {"TabLeavingNoSelectionIsWrong",
     {Key(Action::Tab)},
     0,
     Control::Die2,
     1,
     "Die2",
     {4, 4},
     false},
    {"ShiftTabFromDie1GoesToStart",
     {Key(Action::ShiftTab)},
     0,
     Control::Start,
     0,
     "Die1",
     {0, 4},
     true},
    {"BackspaceAndDeleteEditAtTheCaret",
     {Key(Action::End), Key(Action::Backspace), Key(Action::Home), Key(Action::Delete)},
     0,
     Control::Die1,
     0,
     "ie",
     {0, 0},
     true},
    {"ShiftHomeSelectsBackToTheStart",
     {Key(Action::End), Key(Action::Left), Key(Action::ShiftHome)},
     0,
     Control::Die1,
     0,
     "Die1",
     {0, 3},
     true},
    {"LeftOverASelectionMayStopAtItsStart",
     {Key(Action::Left)},
     0,
     Control::Die1,
     0,
     "Die1",
     {0, 0},
     true},
    {"LeftOverASelectionMayMoveOnFromTheCaret",
     {Key(Action::Left)},
     0,
     Control::Die1,
     0,
     "Die1",
     {3, 3},
     true},
    {"LeftOverASelectionGoesNowhereElse",
     {Key(Action::Left)},
     0,
     Control::Die1,
     0,
     "Die1",
     {4, 4},
     false},
    {"AClickPutsTheCaretAnywhere",
     {ClickOn(Spot::Die2)},
     0,
     Control::Die2,
     1,
     "Die2",
     {3, 3},
     true},
    {"AClickSelectsNothing", {ClickOn(Spot::Die2)}, 0, Control::Die2, 1, "Die2", {0, 4}, false},
    {"AClickOnALabelChangesNothing",
     {ClickOn(Spot::Label)},
     0,
     Control::Die1,
     0,
     "Die1",
     {0, 4},
     true},
    {"EnterTypesNothing", {Key(Action::Enter)}, 2, Control::Die1, 0, "Die1", {0, 4}, true},
    {"AfterStartATickDealsTheFirstPair",
     {Key(Action::AltS)},
     1,
     Control::Die1,
     1,
     "1",
     {0, 0},
     true},
    {"AfterStartNoOtherFaceComes", {Key(Action::AltS)}, 1, Control::Die1, 0, "6", {0, 0}, false},
    {"TwoTicksDealTheSecondPair", {Key(Action::Enter)}, 2, Control::Die1, 1, "2", {0, 0}, true},
    {"NoFaceWithoutStart",
     {Type('x'), Key(Action::Escape)},
     2,
     Control::Die1,
     0,
     "1",
     {0, 0},
     false},
    {"ShiftEnterStartsNothing", {Key(Action::ShiftEnter)}, 2, Control::Die1, 0, "1", {0, 0}, false},
    {"SOnTheButtonStarts",
     {Key(Action::ShiftTab), Type('s')},
     1,
     Control::Start,
     1,
     "1",
     {0, 0},
     true},
    {"SInABoxIsTyped", {Type('s')}, 1, Control::Die1, 0, "s", {1, 1}, true},
    {"SInABoxStartsNothing", {Type('s')}, 1, Control::Die1, 1, "1", {0, 0}, false},
    {"TypingAfterATickEditsTheFace",
     {ClickOn(Spot::Start), Key(Action::Tab), Key(Action::End), Type('x')},
     1,
     Control::Die1,
     0,
     "1x",
     {2, 2},
     true},
    {"TypingAfterATickNeverMakesAFaceOfTwoDigits",
     {ClickOn(Spot::Start), Key(Action::Tab), Key(Action::End), Type('x')},
     1,
     Control::Die1,
     0,
     "11",
     {2, 2},
     false},
};

class FormModelTest : public testing::TestWithParam<ModelCase> {};

TEST_P(FormModelTest, Case) {
  const ModelCase& c = GetParam();
  // Die1 starts with its anchor at 0 and its caret at 4. The caret's place matters to the rows for
  // Left, which allow a step from it to 3 as well as a stop at 0.
  FormModel model(Control::Die1, {"Die1", 0, 4}, {"Die2", 0, 0});
  for (const Event& e : c.events) {
    model.Apply(e);
    // Ticks are offered after each event, the last one included, but the limit runs from the last
    // look, and no look comes between events: a row with 1 allows one tick in all. They are
    // possible, not certain, so texts from before a tick stay allowed too.
    model.MayTick(c.ticks);
  }
  // The focus must be right in every row, also in those whose look at the box is to be refused.
  EXPECT_EQ(model.Focus(), c.focus);
  EXPECT_EQ(model.Observe(c.box, c.text, c.selection), c.allowed);
}

INSTANTIATE_TEST_SUITE_P(, FormModelTest, testing::ValuesIn(ModelCases), e2e::RowName());

using Selection = std::pair<std::size_t, std::size_t>;

TEST(FormModelRollTest, StopsAfter21PairsAndTheStoppingTick) {
  FormModel model(Control::Die1, {"Die1", 0, 4}, {"Die2", 0, 0});
  model.Apply(Key(Action::Enter));
  model.MayTick(21);
  // RollOver throws away the states that do not match, so it is asked of a copy; the model itself
  // has to go on from here.
  EXPECT_FALSE(FormModel(model).RollOver()) << "the timer must still run after 21 ticks";
  // The limit is a total since the last look: this allows one tick more than before, not 22 on top
  // of 21. That tick deals no pair but stops the timer.
  model.MayTick(22);
  ASSERT_TRUE(model.RollOver());
  EXPECT_FALSE(model.MayRoll());
  EXPECT_TRUE(FormModel(model).Observe(0, "1", std::nullopt)) << "the 21st pair is (1,1)";
  EXPECT_FALSE(FormModel(model).Observe(0, "4", std::nullopt)) << "no 22nd pair";
  model.Looked();
  // End and ShiftHome select whatever text the box holds, so the 9 replaces it all and leaves the
  // caret at 1.
  for (Action a : {Action::End, Action::ShiftHome}) model.Apply(Key(a));
  model.Apply(Type('9'));
  model.MayTick(5);
  EXPECT_TRUE(model.Observe(0, "9", Selection(1, 1))) << "no tick once the roll is over";
}

TEST(FormModelRollTest, StartDuringARollGoesOnFor21PairsFromThere) {
  FormModel model(Control::Die1, {"Die1", 0, 4}, {"Die2", 0, 0});
  model.Apply(Key(Action::Enter));
  model.MayTick(5);
  // (3,3) is the fifth pair.
  ASSERT_TRUE(model.Observe(0, "3", std::nullopt));
  // The two looks together pin the roll to five ticks before Start is pressed again. Without them
  // the second Enter could also have come after fewer ticks, and the roll could end at an earlier
  // pair than the 26th.
  ASSERT_TRUE(model.Observe(1, "3", std::nullopt));
  model.Looked();
  model.Apply(Key(Action::Enter));
  // Enough for the 21 pairs due from the second Enter and the tick that stops the timer, 22 in
  // all, with some to spare.
  model.MayTick(30);
  ASSERT_TRUE(model.RollOver());
  // 26 pairs in all: the 26th is (4,2).
  EXPECT_TRUE(FormModel(model).Observe(1, "2", std::nullopt));
  // Pair 21 is (1,1), so a 1 in Die2 would mean that the second Enter had not made the roll
  // longer.
  EXPECT_FALSE(FormModel(model).Observe(1, "1", std::nullopt)) << "the roll ended at 21 pairs";
}

TEST(FormModelRollTest, AFaceEqualToTheTextLeavesTheCaretWhereItWas) {
  // The first pair deals 1 to Die1, which holds "1" with the caret after it.
  FormModel model(Control::Die1, {"1", 1, 1}, {"Die2", 0, 0});
  model.Apply(Key(Action::Enter));
  model.MayTick(1);
  // The tick may or may not have come, and the caret stays at 1 either way. A face that differs
  // from the text does put it at 0, as the rows after Start expect. The copy keeps this refused
  // look from using up the states that the next line needs.
  EXPECT_FALSE(FormModel(model).Observe(0, "1", Selection(0, 0))) << "rewritten";
  EXPECT_TRUE(model.Observe(0, "1", Selection(1, 1)));
}

}  // namespace
}  // namespace robust
