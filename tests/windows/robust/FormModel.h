#pragma once

// A model of the form under a storm of keys and clicks: where the focus is,
// which texts and selections each die box may hold, and which events click
// Start. What the driver cannot know (where a click puts the caret, when a
// tick came between two keys) the model keeps as a set of states that a
// later look at the boxes narrows down.

#include <windows.h>

#include <cstddef>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace robust {

enum class Control { Die1, Die2, Start };
const char* NameOf(Control control);

// One storm event. Type carries its character; Click its point on the
// screen and the part of the form under it.
enum class Action {
  Type,
  Backspace,
  Delete,
  Home,
  End,
  ShiftHome,
  ShiftEnd,
  Left,
  Right,
  ShiftLeft,
  ShiftRight,
  Tab,
  ShiftTab,
  Enter,
  ShiftEnter,
  CtrlEnter,
  AltEnter,
  Escape,
  AltS,
  AltShiftS,
  Click,
};
enum class Spot { Die1, Die2, Start, Label, Background };

struct Event {
  Action action;
  char typed = 0;
  Spot spot = Spot::Background;
  POINT at{};
};
std::string Describe(const Event& event);
std::vector<INPUT> InputsOf(const Event& event);

// A die box: its text and the two ends of its selection, the caret being
// the end that moves.
struct BoxState {
  std::string text;
  std::size_t anchor = 0, caret = 0;
  auto operator<=>(const BoxState&) const = default;
};
std::string Describe(const BoxState& state);

// Where the roll may stand: ticks dealt since launch, the program's
// RollsLeft and its timer, and ticks since the driver last looked.
struct RollState {
  std::size_t ticks = 0;
  int rollsLeft = 0;
  bool timerOn = false;
  std::size_t sinceLook = 0;
  auto operator<=>(const RollState&) const = default;
};

// The form as the program should run it: the roll as its handlers run it,
// dealing the generator's faces, and the die boxes as edit boxes take keys
// and clicks. The focus is known for certain; for the rest the model keeps
// every state that the input and the ticks can have led to.
class FormModel {
 public:
  FormModel(Control focus, const BoxState& die1, const BoxState& die2);

  Control Focus() const { return focus_; }
  // Whether the event clicks Start with the focus where it is.
  bool Starts(const Event& event) const;
  void Apply(const Event& event);
  // Ticks that may come now, up to `most` since the last look.
  void MayTick(std::size_t most);
  // Whether the timer may still run.
  bool MayRoll() const;
  // The roll must be over by now: keeps the states with the timer off;
  // false if there is none.
  bool RollOver();

  // Keeps the states in which the box shows this text (and selection, if
  // read); false if none does.
  bool Observe(int box, const std::string& text,
               std::optional<std::pair<std::size_t, std::size_t>> selection);
  // After a look: the ticks since the last look start again from 0.
  void Looked();

  std::size_t Size() const;
  std::string Describe(int box) const;

 private:
  struct Boxes {
    std::set<BoxState> box[2];
  };
  void Merge(const RollState& key, const Boxes& boxes);
  void Edit(std::set<BoxState>& states, const Event& event) const;
  Control focus_;
  std::map<RollState, Boxes> states_;
};

// The events of a storm, drawn from a seeded generator. Keys come from a
// table of what a user types into this form; clicks land inside a control or
// anywhere on the form's window, and those outside its client area (the
// title bar with its close box and system menu, the frame) are thrown away,
// as is a click close enough to the one before to make a double click. No
// quit chord is in the table: no Alt+F4, Alt+Space, F10, lone Alt, context
// menu or Ctrl key.
//
// Each burst draws from a generator of its own, seeded by the run's seed,
// the round and the burst's number in it, so that a seed gives the same
// bursts again however fast the run before went.
class StormEvents {
 public:
  struct Layout {
    RECT client;  // on the screen
    RECT die1, die2, start, label1, label2;
    RECT window;
  };
  StormEvents(std::uint64_t seed, const Layout& layout) : seed_(seed), layout_(layout) {}
  void Begin(std::size_t round, std::size_t burst);
  // The next event, none that starts a roll unless mayStart; nothing for a
  // click that would make a double click.
  std::optional<Event> Next(const FormModel& model, bool mayStart);
  std::size_t Filtered() const { return filtered_; }
  std::mt19937_64& Random() { return random_; }

 private:
  std::optional<Event> Click();
  std::uint64_t seed_;
  std::mt19937_64 random_;
  Layout layout_;
  std::optional<POINT> lastClick_;
  std::size_t filtered_ = 0;
};

}  // namespace robust
