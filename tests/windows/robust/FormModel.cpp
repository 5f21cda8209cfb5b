/*
 * Models what the two die boxes may hold while random keys, clicks and timer ticks act on them,
 * and draws those random events. Ticks come at moments the test cannot see, so the model keeps a
 * set of possible states, grouped by roll state, instead of one. StormEvents::Next draws an event
 * and InputsOf turns it into input; Apply moves the possible states on by it, MayTick adds those
 * that ticks could lead to, Observe strikes out those that a reading rules out, and Looked starts
 * a new count of ticks. Once no state is left, nothing the model allows explains what was read.
 * Next asks the model where the focus is, so earlier events must have been applied first.
 */
#include "tests/windows/robust/FormModel.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <sstream>

#include "tests/windows/robust/Robust.h"

namespace robust {

const char* NameOf(Control control) {
  switch (control) {
    case Control::Die1:
      return "Die1";
    case Control::Die2:
      return "Die2";
    case Control::Start:
      return "bStart";
  }
  return "?";
}

namespace {

// One row per action. Type and Click have key 0 because InputsOf builds their input from the
// character or the point and does not read the row's key.
struct ActionRow {
  Action action;
  const char* name;
  WORD key;
  std::vector<WORD> modifiers;
  int weight;  // how often a storm draws it
};

// Built at the first call and kept until the program ends, so references and pointers to rows stay
// valid. The weights add up to 111, which makes Type 40 draws in 111. Order and weights both
// decide what a seed yields: changing either changes the storm that a known seed replays.
const std::vector<ActionRow>& Actions() {
  static const std::vector<ActionRow> rows = {
      {Action::Type, "type", 0, {}, 40},
      {Action::Backspace, "Backspace", VK_BACK, {}, 6},
      {Action::Delete, "Delete", VK_DELETE, {}, 4},
      {Action::Home, "Home", VK_HOME, {}, 3},
      {Action::End, "End", VK_END, {}, 3},
      {Action::ShiftHome, "Shift+Home", VK_HOME, {VK_SHIFT}, 2},
      {Action::ShiftEnd, "Shift+End", VK_END, {VK_SHIFT}, 2},
      {Action::Left, "Left", VK_LEFT, {}, 4},
      {Action::Right, "Right", VK_RIGHT, {}, 4},
      {Action::ShiftLeft, "Shift+Left", VK_LEFT, {VK_SHIFT}, 3},
      {Action::ShiftRight, "Shift+Right", VK_RIGHT, {VK_SHIFT}, 3},
      {Action::Tab, "Tab", VK_TAB, {}, 6},
      {Action::ShiftTab, "Shift+Tab", VK_TAB, {VK_SHIFT}, 4},
      {Action::Enter, "Enter", VK_RETURN, {}, 5},
      {Action::ShiftEnter, "Shift+Enter", VK_RETURN, {VK_SHIFT}, 1},
      {Action::CtrlEnter, "Ctrl+Enter", VK_RETURN, {VK_CONTROL}, 1},
      {Action::AltEnter, "Alt+Enter", VK_RETURN, {VK_MENU}, 1},
      {Action::Escape, "Escape", VK_ESCAPE, {}, 2},
      {Action::AltS, "Alt+S", 'S', {VK_MENU}, 2},
      {Action::AltShiftS, "Alt+Shift+S", 'S', {VK_MENU, VK_SHIFT}, 1},
      {Action::Click, "click", 0, {}, 14},
  };
  return rows;
}

const ActionRow& RowOf(Action action) {
  for (const ActionRow& row : Actions())
    if (row.action == action) return row;
  // An action without a row ends up here as the first row, Type with key 0, so a new action needs
  // its own row in the table.
  return Actions().front();
}

// 65 characters, with s and S in twice: they and the space are the ones that press Start when it
// has the focus. InputsOf can type letters, digits and the space; another kind of character would
// need a case there.
constexpr std::string_view Typeable =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 sS";

const char* NameOf(Spot spot) {
  switch (spot) {
    case Spot::Die1:
      return "Die1";
    case Spot::Die2:
      return "Die2";
    case Spot::Start:
      return "bStart";
    case Spot::Label:
      return "a label";
    case Spot::Background:
      return "the form";
  }
  return "?";
}

}  // namespace

std::string Describe(const Event& event) {
  std::ostringstream out;
  if (event.action == Action::Type) {
    out << "type '" << event.typed << "'";
  } else if (event.action == Action::Click) {
    out << "click " << NameOf(event.spot) << " at " << event.at.x << "," << event.at.y;
  } else {
    out << RowOf(event.action).name;
  }
  return out.str();
}

std::vector<INPUT> InputsOf(const Event& event) {
  if (event.action == Action::Click) return ClickInputs(event.at);
  if (event.action == Action::Type) {
    const char c = event.typed;
    if (c == ' ') return Chord(VK_SPACE);
    if (std::isdigit(static_cast<unsigned char>(c))) return Chord(static_cast<WORD>(c));
    // The virtual-key code of a letter is its capital's character code, and that of a digit is the
    // digit's own. So 'q' becomes the key 'Q' alone and 'Q' the same key with Shift, which holds
    // while Caps Lock is off.
    const auto key = static_cast<WORD>(std::toupper(static_cast<unsigned char>(c)));
    if (std::isupper(static_cast<unsigned char>(c))) return Chord(key, {VK_SHIFT});
    return Chord(key);
  }
  const ActionRow& row = RowOf(event.action);
  return Chord(row.key, row.modifiers);
}

std::string Describe(const BoxState& state) {
  return "\"" + state.text + "\" anchor " + std::to_string(state.anchor) + " caret " +
         std::to_string(state.caret);
}

// Starts from one roll state with up to two states for each box. A selection from 1 to 3 goes in
// as anchor 1, caret 3 and as anchor 3, caret 1; with nothing selected the two are equal and the
// set keeps one.
FormModel::FormModel(Control focus, const BoxState& die1, const BoxState& die2) : focus_(focus) {
  Boxes boxes;
  for (int box = 0; box < 2; ++box) {
    const BoxState& s = box == 0 ? die1 : die2;
    boxes.box[box].insert(s);
    // A selection read from outside does not tell which end is the caret.
    boxes.box[box].insert({s.text, s.caret, s.anchor});
  }
  states_[RollState{}] = std::move(boxes);
}

// Tells whether the event presses Start, given the focus before the event. Apply therefore asks
// before it moves the focus. Enter with Shift, Ctrl or Alt does not count as a press.
bool FormModel::Starts(const Event& event) const {
  switch (event.action) {
    case Action::Enter:
    case Action::AltS:
    case Action::AltShiftS:
      return true;
    case Action::Click:
      return event.spot == Spot::Start;
    case Action::Type:
      // The button takes no characters: S is its access key there, and
      // Space clicks any button.
      return focus_ == Control::Start &&
             (event.typed == 's' || event.typed == 'S' || event.typed == ' ');
    default:
      return false;
  }
}

// Adds states to those already held under the key. Each box has its own set, so the pairing
// between the boxes is not kept: merging A with B and C with D also allows A with D. That can only
// make the model more lenient, and it keeps the size a sum and not a product.
void FormModel::Merge(const RollState& key, const Boxes& boxes) {
  Boxes& into = states_[key];
  for (int box = 0; box < 2; ++box)
    into.box[box].insert(boxes.box[box].begin(), boxes.box[box].end());
}

// Replaces each possible state by what the key makes of it. The aggregates read text, anchor,
// caret; the anchor is the fixed end of a selection and the caret the moving one, so the caret may
// stand before the anchor.
void FormModel::Edit(std::set<BoxState>& states, const Event& event) const {
  std::set<BoxState> next;
  for (const BoxState& s : states) {
    const std::size_t low = std::min(s.anchor, s.caret), high = std::max(s.anchor, s.caret);
    const std::size_t size = s.text.size();
    // Both neighbours of the caret stop at the ends of the text, so an arrow at the edge leaves
    // the caret there and no index runs past the text.
    const std::size_t back = s.caret > 0 ? s.caret - 1 : 0, on = std::min(s.caret + 1, size);
    const auto without = [&](std::size_t from, std::size_t to) {
      return s.text.substr(0, from) + s.text.substr(to);
    };
    switch (event.action) {
      case Action::Type:
        // The character replaces the selection, if there is one. With "abc", anchor 1 and caret 3,
        // typing x gives "ax" with anchor and caret at 2.
        next.insert({s.text.substr(0, low) + event.typed + s.text.substr(high), low + 1, low + 1});
        break;
      case Action::Backspace:
        if (low != high)
          next.insert({without(low, high), low, low});
        else if (s.caret > 0)
          next.insert({without(back, s.caret), back, back});
        else
          next.insert(s);
        break;
      case Action::Delete:
        if (low != high)
          next.insert({without(low, high), low, low});
        else if (s.caret < size)
          next.insert({without(s.caret, s.caret + 1), s.caret, s.caret});
        else
          next.insert(s);
        break;
      case Action::Home:
        next.insert({s.text, 0, 0});
        break;
      case Action::End:
        next.insert({s.text, size, size});
        break;
      case Action::ShiftHome:
        next.insert({s.text, s.anchor, 0});
        break;
      case Action::ShiftEnd:
        next.insert({s.text, s.anchor, size});
        break;
      // An arrow over a selection: Wine moves on from the caret, other edit
      // boxes stop at the selection's end. Either is right.
      case Action::Left:
        // With "abc", anchor 1 and caret 3, this gives caret 2, and the next line adds caret 1. A
        // later reading of the selection or the text decides between them.
        next.insert({s.text, back, back});
        if (low != high) next.insert({s.text, low, low});
        break;
      case Action::Right:
        next.insert({s.text, on, on});
        if (low != high) next.insert({s.text, high, high});
        break;
      case Action::ShiftLeft:
        next.insert({s.text, s.anchor, back});
        break;
      case Action::ShiftRight:
        next.insert({s.text, s.anchor, on});
        break;
      // Keys that do not edit, such as Escape or Ctrl+Enter, must still pass the state on;
      // otherwise the set would come out empty.
      default:
        next.insert(s);
        break;
    }
  }
  states = std::move(next);
}

// The order counts: first the press of Start, judged by the old focus, then the move of the focus
// or the edit. Ticks are not applied here; MayTick adds them.
void FormModel::Apply(const Event& event) {
  const bool starts = Starts(event);
  if (starts) {
    // bStartClick: the timer on (a write of true to a running timer does
    // nothing), then RollsLeft := 20.
    auto old = std::move(states_);
    // The keys themselves change, so the map is built anew. States can fall together: after a
    // roll's last pair, timer on and timer off with the same other fields become one key, and
    // Merge unites their boxes. The count of ticks stays, so a restarted roll goes on in the dealt
    // sequence.
    states_.clear();
    for (auto& [key, boxes] : old) {
      RollState started = key;
      started.timerOn = true;
      started.rollsLeft = 20;
      Merge(started, boxes);
    }
  }
  const auto focusBox = [&](Control target, bool selectAll) {
    focus_ = target;
    if (target == Control::Start || !selectAll) return;
    // Focus that comes by the keyboard selects the whole text.
    for (auto& [key, boxes] : states_) {
      // One state per text remains, since the selection no longer depends on where the caret was.
      std::set<BoxState> all;
      for (const BoxState& s : boxes.box[static_cast<int>(target)])
        all.insert({s.text, 0, s.text.size()});
      boxes.box[static_cast<int>(target)] = std::move(all);
    }
  };
  switch (event.action) {
    case Action::Tab:
      focusBox(focus_ == Control::Die1   ? Control::Die2
               : focus_ == Control::Die2 ? Control::Start
                                         : Control::Die1,
               true);
      break;
    case Action::ShiftTab:
      focusBox(focus_ == Control::Die1   ? Control::Start
               : focus_ == Control::Die2 ? Control::Die1
                                         : Control::Die2,
               true);
      break;
    case Action::Click:
      if (event.spot == Spot::Start) focusBox(Control::Start, false);
      if (event.spot == Spot::Die1 || event.spot == Spot::Die2) {
        // A click puts the caret under the pointer, which depends on the
        // font's widths; the model allows any place, with nothing selected.
        const int box = event.spot == Spot::Die1 ? 0 : 1;
        // Here and in the indexing by focus, Die1 and Die2 must have the values 0 and 1, the
        // indexes of their boxes.
        focusBox(static_cast<Control>(box), false);
        for (auto& [key, boxes] : states_) {
          std::set<BoxState> anywhere;
          for (const BoxState& s : boxes.box[box])
            for (std::size_t at = 0; at <= s.text.size(); ++at) anywhere.insert({s.text, at, at});
          boxes.box[box] = std::move(anywhere);
        }
      }
      break;
    default:
      // Start has no box of its own, so its value must not be used as an index. Keys typed there
      // change no text.
      if (!starts && focus_ != Control::Start)
        for (auto& [key, boxes] : states_) Edit(boxes.box[static_cast<int>(focus_)], event);
      break;
  }
}

// Adds the states that up to this many ticks since the last look could lead to. Apply leaves
// sinceLook alone, so ticks before and after an event share one allowance until Looked resets it.
// With most 2, a running state stays possible itself and is joined by those one and two ticks
// later.
void FormModel::MayTick(std::size_t most) {
  // Each round lets one more tick come; the states so far stay possible.
  for (std::size_t round = 0; round < most; ++round) {
    std::vector<std::pair<RollState, Boxes>> ticked;
    for (const auto& [key, boxes] : states_) {
      // A round takes on just the states that have had as many ticks as the round's number, so no
      // state is advanced twice by the same tick.
      if (!key.timerOn || key.sinceLook >= most || key.sinceLook != round) continue;
      RollState next = key;
      ++next.sinceLook;
      // Start sets 20, and the ticks that find 20 down to 0 each show a pair: 21 pairs. The next
      // tick finds -1 and turns the timer off, without counting in ticks, as it deals nothing.
      if (key.rollsLeft < 0) {
        // RollDice with RollsLeft below zero: the timer off, nothing shown.
        next.timerOn = false;
        ticked.emplace_back(next, boxes);
        continue;
      }
      ++next.ticks;
      --next.rollsLeft;
      const Pair& faces = Dealt(next.ticks);
      Boxes shown;
      for (int box = 0; box < 2; ++box) {
        const std::string& face = box == 0 ? faces.first : faces.second;
        for (const BoxState& s : boxes.box[box]) {
          if (s.text == face) {
            shown.box[box].insert(s);  // an equal write leaves the box alone
          } else {
            // After a write the caret stands at the start under Wine;
            // elsewhere it may stand at the end.
            shown.box[box].insert({face, 0, 0});
            shown.box[box].insert({face, face.size(), face.size()});
          }
        }
      }
      ticked.emplace_back(next, std::move(shown));
    }
    // The new states are merged after the loop, so the map does not change while it is being
    // walked.
    if (ticked.empty()) break;
    for (const auto& [key, boxes] : ticked) Merge(key, boxes);
  }
}

bool FormModel::MayRoll() const {
  return std::any_of(states_.begin(), states_.end(),
                     [](const auto& entry) { return entry.first.timerOn; });
}

// To be called when the roll is known to have stopped. It drops the states whose timer still runs
// and returns false if none had reached the end, so MayTick must first have been allowed enough
// ticks to turn the timer off.
bool FormModel::RollOver() {
  std::erase_if(states_, [](const auto& entry) { return entry.first.timerOn; });
  return !states_.empty();
}

// Keeps the states that fit what was read from one box. The selection is its lower and upper end,
// so both directions of a selection fit. Without a selection, the text alone decides.
bool FormModel::Observe(int box, const std::string& text,
                        std::optional<std::pair<std::size_t, std::size_t>> selection) {
  for (auto& [key, boxes] : states_) {
    std::erase_if(boxes.box[box], [&](const BoxState& s) {
      return s.text != text || (selection && (std::min(s.anchor, s.caret) != selection->first ||
                                              std::max(s.anchor, s.caret) != selection->second));
    });
  }
  // A roll state that cannot explain this box is gone as a whole, with its states of the other
  // box. In this way a face read from one die also narrows down what the other may show.
  std::erase_if(states_, [&](const auto& entry) { return entry.second.box[box].empty(); });
  return !states_.empty();
}

// Ends a look: ticks from here on count from zero. States that differed only in the ticks since
// the last look become one, which also keeps the model small. Calling it before the look's
// readings are observed would let MayTick grant ticks on top of those already granted.
void FormModel::Looked() {
  auto old = std::move(states_);
  states_.clear();
  for (auto& [key, boxes] : old) {
    RollState now = key;
    now.sinceLook = 0;
    Merge(now, boxes);
  }
}

std::size_t FormModel::Size() const {
  std::size_t size = 0;
  for (const auto& [key, boxes] : states_) size += boxes.box[0].size() + boxes.box[1].size();
  return size;
}

std::string FormModel::Describe(int box) const {
  std::ostringstream out;
  out << states_.size() << " roll states:";
  std::size_t shown = 0;
  for (const auto& [key, boxes] : states_) {
    // Prints at most four roll states, and four box states for each, as a storm can leave very
    // many; the counts printed are the full ones.
    if (++shown > 4) {
      out << " ...";
      break;
    }
    out << "\n  " << key.ticks << " ticks dealt, RollsLeft " << key.rollsLeft << ", timer "
        << (key.timerOn ? "on" : "off") << ", " << key.sinceLook << " ticks since the last look; "
        << boxes.box[box].size() << " states of the box, such as";
    std::size_t states = 0;
    for (const BoxState& s : boxes.box[box]) {
      if (++states > 4) break;
      out << " {" << robust::Describe(s) << "}";
    }
  }
  return out.str();
}

namespace {

// The right and bottom edges lie outside, as usual for a RECT. From left 10 to right 30, margin 4
// takes x from 14 to 25; margin -4 widens the rectangle and takes 6 to 33.
bool Inside(const RECT& r, POINT p, int margin) {
  return p.x >= r.left + margin && p.x < r.right - margin && p.y >= r.top + margin &&
         p.y < r.bottom - margin;
}

}  // namespace

// Draws a point, then works out from the point alone what it hits, as one drawn over the whole
// window may land on a control too. Gives nothing if the target is not certain.
std::optional<Event> StormEvents::Click() {
  const auto within = [&](const RECT& r, int margin) {
    // The distribution includes both ends, hence the -1; the points are those that Inside accepts
    // with the same margin. The rectangle must be wider and higher than twice the margin, or the
    // range is invalid.
    std::uniform_int_distribution<LONG> x(r.left + margin, r.right - margin - 1);
    std::uniform_int_distribution<LONG> y(r.top + margin, r.bottom - margin - 1);
    return POINT{x(random_), y(random_)};
  };
  // Mostly aimed at a control; now and then anywhere on the window, frame
  // and title bar included, to be thrown away there.
  POINT at{};
  // Of 20 draws, 4 go anywhere on the window, 6 to the first die box, 5 to the second, 3 to Start
  // and 2 to one of the labels.
  switch (std::uniform_int_distribution<int>(0, 19)(random_)) {
    case 0:
    case 1:
    case 2:
    case 3:
      at = within(layout_.window, 0);
      break;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
      at = within(layout_.die1, 4);
      break;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
      at = within(layout_.die2, 4);
      break;
    case 15:
    case 16:
    case 17:
      at = within(layout_.start, 4);
      break;
    default:
      at = within(
          std::uniform_int_distribution<int>(0, 1)(random_) ? layout_.label1 : layout_.label2, 2);
      break;
  }
  Event event{Action::Click};
  event.at = at;
  const std::array<std::pair<const RECT*, Spot>, 5> spots = {{{&layout_.die1, Spot::Die1},
                                                              {&layout_.die2, Spot::Die2},
                                                              {&layout_.start, Spot::Start},
                                                              {&layout_.label1, Spot::Label},
                                                              {&layout_.label2, Spot::Label}}};
  bool classified = false, nearEdge = false;
  for (const auto& [rect, spot] : spots) {
    const int margin = spot == Spot::Label ? 2 : 4;
    if (Inside(*rect, at, margin)) {
      event.spot = spot;
      classified = true;
    } else if (Inside(*rect, at, -4)) {
      nearEdge = true;  // on a border: which window takes it is not ours to say
    }
  }
  // The form itself counts only well inside the client area and away from the controls' borders.
  // What is left, such as the title bar, is dropped and counted.
  if (!classified && !nearEdge && Inside(layout_.client, at, 2)) {
    event.spot = Spot::Background;
    classified = true;
  }
  if (!classified) ++filtered_;
  return classified ? std::optional<Event>(event) : std::nullopt;
}

// Seeds anew for each burst, so a burst's draws do not depend on how many came before it. A
// seed_seq keeps 32 bits of each number, hence the seed in two halves. The last click is kept, so
// the first click of a burst is still checked against it.
void StormEvents::Begin(std::size_t round, std::size_t burst) {
  std::seed_seq seed{static_cast<std::uint32_t>(seed_), static_cast<std::uint32_t>(seed_ >> 32),
                     static_cast<std::uint32_t>(round), static_cast<std::uint32_t>(burst)};
  random_.seed(seed);
}

// Draws until an event is usable: clicks without a certain target, and presses of Start while
// those are barred, are drawn again. An empty result means a click was skipped as a double click;
// the caller may simply ask again.
std::optional<Event> StormEvents::Next(const FormModel& model, bool mayStart) {
  int total = 0;
  for (const ActionRow& row : Actions()) total += row.weight;
  for (;;) {
    // Walks the rows, taking off each weight: a pick of 43 is past Type's 40, leaves 3, and 3 is
    // below 6, so it is Backspace.
    int pick = std::uniform_int_distribution<int>(0, total - 1)(random_);
    const ActionRow* row = &Actions().front();
    for (const ActionRow& r : Actions()) {
      if (pick < r.weight) {
        row = &r;
        break;
      }
      pick -= r.weight;
    }
    std::optional<Event> event;
    if (row->action == Action::Click) {
      event = Click();
    } else {
      event = Event{row->action};
      if (row->action == Action::Type)
        event->typed =
            Typeable[std::uniform_int_distribution<std::size_t>(0, Typeable.size() - 1)(random_)];
    }
    // Whether a character presses Start depends on the model's focus: an s is fine in a die box
    // but is drawn again when Start has the focus.
    if (!event || (!mayStart && model.Starts(*event))) continue;
    if (event->action != Action::Click) return event;
    // Close to the click before, it would make a double click, which selects
    // a word in a box and does not take the focus. Skipped, not drawn again:
    // the draws stay the same whatever came before.
    const bool doubleClick = lastClick_ && std::abs(lastClick_->x - event->at.x) < 8 &&
                             std::abs(lastClick_->y - event->at.y) < 8;
    if (doubleClick) {
      ++filtered_;
      return std::nullopt;
    }
    // Only clicks that are handed out are remembered, and keys in between do not clear them. After
    // a click at 100,50 one at 107,43 is skipped, while one at 108,50 passes.
    lastClick_ = event->at;
    return event;
  }
}

}  // namespace robust
