// Messages and window data forged by another program on the same desktop,
// against the real Dice.exe: after each, the program must answer, roll the
// dealt faces into both boxes on a real click, move the focus on Tab and end
// with exit code 0 on WM_CLOSE, and meet no fault on the way.

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "tests/windows/hostile/Hostile.h"
#include "tests/windows/robust/Robust.h"

namespace hostile {
namespace {

using robust::milliseconds;
using support::Clock;
using support::SecondsBetween;
using support::VisibleWindows;

const std::string Exe = DICE_EXE;

constexpr LPARAM LogOff = static_cast<LPARAM>(ENDSESSION_LOGOFF);

enum class Target { Form, App, Label1, Label2, Die1, Die2, Start, Timer };

// How a failure names each target, and how a row's name does.
const char* const TargetNames[][2] = {
    {"TForm1", "Form"},   {"the application window", "AppWindow"},
    {"Label1", "Label1"}, {"Label2", "Label2"},
    {"Die1", "Die1"},     {"Die2", "Die2"},
    {"bStart", "Start"},  {"the timer's window", "TimerWindow"},
};
const char* NameOf(Target target) { return TargetNames[static_cast<int>(target)][0]; }
const char* ShortName(Target target) { return TargetNames[static_cast<int>(target)][1]; }

enum class Delivery { Posted, Sent };

class HostileTest;

// One forged input.
struct Row {
  std::string name, what;
  Target target;
  std::function<void(HostileTest&, HWND)> forge;
  // Forged in the middle of a roll, which must then run its course.
  bool duringRoll = false;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class HostileTest : public robust::RobustTest, public testing::WithParamInterface<Row> {
 public:
  // Posts or sends a message as any program may; a sent one that hangs
  // gives up after a while.
  void Deliver(Delivery how, HWND to, UINT message, WPARAM wParam, LPARAM lParam) {
    if (how == Delivery::Posted) {
      ASSERT_TRUE(PostMessageA(to, message, wParam, lParam))
          << "the system refused to post it: error " << GetLastError();
    } else {
      DWORD_PTR result = 0;
      SendMessageTimeoutA(to, message, wParam, lParam, SMTO_NORMAL, 2000, &result);
    }
  }

  DWORD ProcessId() const { return program.Id(); }
  HWND Resolve(Target target) const {
    switch (target) {
      case Target::Form:
        return w.form;
      case Target::App:
        return w.app;
      case Target::Label1:
        return w.label1;
      case Target::Label2:
        return w.label2;
      case Target::Die1:
        return w.die1;
      case Target::Die2:
        return w.die2;
      case Target::Start:
        return w.start;
      case Target::Timer:
        return MessageWindowOf(program.Id(), "TTimerWindow");
    }
    return nullptr;
  }

  // Waits for the roll that something started after `before` changes of
  // the boxes, and for its end; false if none came or it never ended.
  bool AwaitRoll(std::size_t before) {
    return pairs->PollUntil([&] { return pairs->Count() > before; }, e2e::RollStartsWithin) &&
           pairs->PollUntilQuiet(e2e::Still, e2e::RollEndsWithin);
  }

#ifdef FLOOR_EXE
  // The floor, bare Win32, takes the same flood of clicks on its own Start:
  // how long it takes to drain it, if it does.
  std::optional<FloodTimes> FloorDrain(std::size_t count) {
    support::Process floor;
    if (!floor.Start(FLOOR_EXE)) return std::nullopt;
    const HWND window = support::AwaitVisibleWindow(floor.Id(), "TFloor", milliseconds(10000));
    HWND start = nullptr;
    for (const HWND child : support::Children(window))
      if (support::ClassOf(child) == "Button") start = child;
    if (!start) return std::nullopt;
    const auto drained = Flood(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(start), BN_CLICKED),
                               reinterpret_cast<LPARAM>(start), count, window, milliseconds(60000));
    PostMessageA(window, WM_CLOSE, 0, 0);
    floor.WaitForExit(milliseconds(10000));
    return drained;
  }
#endif

  std::unique_ptr<OwnWindow> own;
  std::map<std::string, support::Box> boxes;  // each control's at launch
  FaultWatch watch;
  std::unique_ptr<robust::PairWatch> pairs;
  // The pairs that the forgery itself rolled, as a click does: at least
  // rolled, and as many as rolled + rolledSpread where the watch could not
  // tell.
  std::size_t rolled = 0, rolledSpread = 0;
  // Whether the forgery moved the focus, as a click on Start does.
  bool focusMoved = false;

 protected:
  // Clicks Start and waits until the roll has come and gone; every change
  // since launch must fit the deal, ending `ticks` pairs in, give or take
  // spread more.
  void RollTo(std::size_t ticks, std::size_t spread, const std::string& after) {
    const std::size_t before = pairs->Count();
    robust::Click(e2e::CenterOf(w.start), w.label1);
    pairs->PollUntil([&] { return pairs->Count() > before; }, e2e::RollStartsWithin);
    pairs->PollUntilQuiet(e2e::Still, e2e::RollEndsWithin);
    robust::DealMatch match;
    std::string shown;
    bool fits = true;
    for (const auto& change : pairs->Changes()) {
      shown += " (" + change.shown.first + "," + change.shown.second + ")";
      fits = fits && match.Add(change);
    }
    ASSERT_TRUE(fits && match.Within(ticks, ticks + spread))
        << "after " << after << ", a click on Start: " << match.Failure()
        << "; the boxes showed since launch:" << shown;
  }

  void TearDown() override {
    watch.Stop();
    for (const auto& fault : watch.Faults())
      ADD_FAILURE() << GetParam().what << ": " << fault.Describe();
    robust::RobustTest::TearDown();
    own.reset();
  }
};

TEST_P(HostileTest, TheProgramHoldsAndStillRolls) {
  const Row& row = GetParam();
  report.run = "hostile " + row.name;
  SCOPED_TRACE(row.what);
  ASSERT_NO_FATAL_FAILURE(LaunchReady(Exe, false));
  ASSERT_TRUE(watch.Attach(program.Id())) << watch.Error();
  pairs = std::make_unique<robust::PairWatch>(w.die1, w.die2);
  for (const auto& control : e2e::FormLayout)
    boxes[control.name] = support::BoxInClient(w.*control.handle, w.form);

  // A timer's window lives while the timer runs: a row aimed at it forges
  // in the middle of a roll, which must then run its course, no tick more.
  std::size_t ticks = 0;
  const bool midRoll = row.target == Target::Timer || row.duringRoll;
  if (midRoll) {
    watch.Step("the roll that the forgery meets");
    robust::Click(e2e::CenterOf(w.start), w.label1);
    ASSERT_TRUE(pairs->PollUntil([&] { return pairs->Count() > 0; }, e2e::RollStartsWithin))
        << "a click on Start rolled nothing";
    ticks = e2e::PairsPerRoll;
  }
  const HWND target = Resolve(row.target);
  ASSERT_NE(target, nullptr) << "no " << NameOf(row.target) << " found";

  watch.Step(row.what);
  row.forge(*this, target);
  if (HasFatalFailure()) return;
  // A paint comes only once no posted message waits: then the forgery is in.
  robust::Settle(w.label1, milliseconds(3000));
  // Read the boxes only once it answers: under Wine a WM_GETTEXT sent to a
  // thread that sleeps outlasts its time-out.
  ASSERT_TRUE(robust::Answers(w.form, milliseconds(2000)))
      << "the form does not answer WM_NULL after " << row.what
      << (program.Running() ? ""
                            : "; the program ended with exit code " +
                                  std::to_string(program.ExitCode().value_or(0)));
  EXPECT_TRUE(VisibleWindows(program.Id(), "#32770").empty())
      << "an error box is up after " << row.what;
  // A roll that the forgery set off shows its first pair a period after it.
  pairs->PollFor(milliseconds(300));
  if (!midRoll && rolled == 0) {
    EXPECT_EQ(pairs->Count(), 0u) << "the boxes changed after " << row.what
                                  << ", which clicks nothing";
  }
  // Wine shows a window that comes back from its taskbar button a moment
  // after it is told.
  e2e::WaitUntil(
      [&] {
        for (const auto& control : e2e::FormLayout)
          if (!IsWindowVisible(w.*control.handle)) return false;
        return true;
      },
      milliseconds(3000));
  for (const auto& control : e2e::FormLayout) {
    const HWND window = w.*control.handle;
    EXPECT_TRUE(IsWindowVisible(window) && !IsIconic(window) &&
                support::BoxInClient(window, w.form) == boxes[control.name])
        << "after " << row.what << ", " << control.name << " is "
        << (IsIconic(window)          ? "minimized"
            : IsWindowVisible(window) ? "moved"
                                      : "hidden");
  }
  pairs->Poll();
  if (midRoll) pairs->PollUntilQuiet(e2e::Still, e2e::RollEndsWithin);
  ticks += rolled;
  if (midRoll || focusMoved) {
    robust::Click(e2e::CenterOf(w.die1), w.label1);
    ASSERT_NO_FATAL_FAILURE(AwaitFocusOn(w.die1, "Die1"));
  }

  watch.Step("Tab after " + row.what);
  ASSERT_TRUE(e2e::BringToFront(w.form)) << "cannot bring the form to the front";
  // The system makes the form the front window before the program has
  // handled its activation, which gives the focus back to its control.
  e2e::WaitUntil([&] { return e2e::FocusOf(w.form).focus == w.die1; }, milliseconds(3000));
  EXPECT_EQ(e2e::FocusOf(w.form).focus, w.die1)
      << "after " << row.what << " the focus is on " << FocusName() << ", not on Die1";
  robust::Send(robust::Chord(VK_TAB));
  robust::Settle(w.label1);
  EXPECT_TRUE(
      e2e::WaitUntil([&] { return e2e::FocusOf(w.form).focus == w.die2; }, milliseconds(2000)))
      << "after " << row.what << ", Tab left the focus on " << FocusName()
      << " instead of moving it from Die1 to Die2";
  pairs->Poll();

  watch.Step("the roll after " + row.what);
  ASSERT_NO_FATAL_FAILURE(RollTo(ticks + e2e::PairsPerRoll, rolledSpread, row.what));

  watch.Step("WM_CLOSE after " + row.what);
  CloseWith(w.form);
}

// The system's log-off: asked, then told, the program ends as when its
// window is closed, with exit code 0 and no error box.
class LogOffTest : public robust::RobustTest {
 protected:
  void TearDown() override {
    watch.Stop();
    for (const auto& fault : watch.Faults()) ADD_FAILURE() << "log-off: " << fault.Describe();
    robust::RobustTest::TearDown();
  }
  FaultWatch watch;
};

TEST_F(LogOffTest, EndsTheProgramWithExitCode0) {
  report.run = "hostile log-off";
  ASSERT_NO_FATAL_FAILURE(LaunchReady(Exe, false));
  ASSERT_TRUE(watch.Attach(program.Id())) << watch.Error();
  for (const HWND window : {w.app, w.form}) {
    DWORD_PTR answer = 0;
    ASSERT_TRUE(
        SendMessageTimeoutA(window, WM_QUERYENDSESSION, 0, LogOff, SMTO_NORMAL, 2000, &answer));
    EXPECT_EQ(answer, 1u) << "the program refuses the log-off";
  }
  watch.Step("WM_ENDSESSION(TRUE)");
  for (const HWND window : {w.app, w.form}) {
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(window, WM_ENDSESSION, TRUE, LogOff, SMTO_NORMAL, 2000, &answer);
  }
  closed = true;
  bool errorBox = false;
  const auto end = Clock::now() + milliseconds(10000);
  while (!program.WaitForExit(milliseconds(10)) && Clock::now() < end)
    errorBox = errorBox || !VisibleWindows(program.Id(), "#32770").empty();
  EXPECT_FALSE(errorBox) << "an error box came up at the log-off";
  ASSERT_FALSE(program.Running()) << "still running 10 s after WM_ENDSESSION(TRUE)";
  EXPECT_EQ(program.ExitCode(), std::optional<DWORD>(0));
}

std::string HexName(std::uintptr_t value) { return Hex(value).substr(2); }

const char* Verb(Delivery how) { return how == Delivery::Posted ? "posted" : "sent"; }
const char* VerbName(Delivery how) { return how == Delivery::Posted ? "Posted" : "Sent"; }

constexpr LONG_PTR Bogus = 0x41414140;

std::vector<Row> Rows() {
  std::vector<Row> rows;
  rows.push_back({"NothingForged", "nothing forged", Target::Form, [](HostileTest&, HWND) {}});

  // A command whose control is a window of another program, whose user data
  // points wherever that program likes.
  for (const LONG_PTR data : {Bogus, LONG_PTR(0x4), LONG_PTR(0x400000), LONG_PTR(0x7FFE0000)}) {
    for (const Delivery how : {Delivery::Posted, Delivery::Sent}) {
      rows.push_back({"CommandFromAWindowWithUserData" +
                          HexName(static_cast<std::uintptr_t>(data)) + VerbName(how),
                      std::string(Verb(how)) +
                          " WM_COMMAND(MAKEWPARAM(bStart's id, BN_CLICKED), a window "
                          "of another program with user data " +
                          Hex(static_cast<std::uintptr_t>(data)) + ") to TForm1",
                      Target::Form, [data, how](HostileTest& t, HWND form) {
                        t.own = std::make_unique<OwnWindow>(data);
                        ASSERT_NE(t.own->Handle(), nullptr) << "cannot create a window here";
                        const int id = GetDlgCtrlID(t.Resolve(Target::Start));
                        t.Deliver(how, form, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                                  reinterpret_cast<LPARAM>(t.own->Handle()));
                      }});
    }
  }

  // User data read and written on each of the program's windows.
  for (const Target target : {Target::Form, Target::App, Target::Label1, Target::Label2,
                              Target::Die1, Target::Die2, Target::Start, Target::Timer}) {
    rows.push_back({std::string("UserDataWrittenOn") + ShortName(target),
                    std::string("GWLP_USERDATA of ") + NameOf(target) + " read, then set to " +
                        Hex(static_cast<std::uintptr_t>(Bogus)),
                    target, [target](HostileTest&, HWND window) {
                      const LONG_PTR held = GetWindowLongPtrA(window, GWLP_USERDATA);
                      EXPECT_EQ(held, 0) << "the user data of " << NameOf(target) << " gives away "
                                         << Hex(static_cast<std::uintptr_t>(held));
                      SetWindowLongPtrA(window, GWLP_USERDATA, Bogus);
                      ASSERT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), Bogus)
                          << "the system did not take the write";
                    }});
  }

  // The end of a window, and its creation again, told by another program.
  for (const Target target : {Target::Form, Target::Die1}) {
    for (const auto& [message, name] :
         {std::pair<UINT, const char*>{WM_NCDESTROY, "WM_NCDESTROY"}, {WM_DESTROY, "WM_DESTROY"}}) {
      for (const Delivery how : {Delivery::Posted, Delivery::Sent}) {
        rows.push_back({std::string(name).substr(3) + "To" + ShortName(target) + VerbName(how),
                        std::string(Verb(how)) + " " + name + " to " + NameOf(target), target,
                        [message, how](HostileTest& t, HWND window) {
                          t.Deliver(how, window, message, 0, 0);
                        }});
      }
    }
    for (const auto& [message, name] :
         {std::pair<UINT, const char*>{WM_NCCREATE, "WM_NCCREATE"}, {WM_CREATE, "WM_CREATE"}}) {
      // The system copies a sent CREATESTRUCT to the program, the creation
      // parameters as they are. It carries no null one (Wine's copy faults in
      // the sender and the message never arrives) and posts none.
      rows.push_back({std::string(name).substr(3) + "To" + ShortName(target) +
                          "SentWithCreateParams" + HexName(static_cast<std::uintptr_t>(Bogus)),
                      std::string("sent ") + name + " to " + NameOf(target) +
                          " with a CREATESTRUCT whose lpCreateParams is " +
                          Hex(static_cast<std::uintptr_t>(Bogus)),
                      target, [message](HostileTest& t, HWND window) {
                        CREATESTRUCTA create{};
                        create.lpCreateParams = reinterpret_cast<void*>(Bogus);
                        create.lpszName = "";
                        create.lpszClass = "Edit";
                        t.Deliver(Delivery::Sent, window, message, 0,
                                  reinterpret_cast<LPARAM>(&create));
                      }});
    }
  }

  // A timer message whose lParam is a system function, which the system
  // calls when the program dispatches it; and one with an id it never set.
  for (const Target target : {Target::Form, Target::Die1, Target::Timer}) {
    for (const auto& [function, id] :
         {std::pair<const char*, WPARAM>{"ExitProcess", 1}, {"Sleep", 0x4141}}) {
      rows.push_back({std::string("TimerCalling") + function + "To" + ShortName(target) + "Posted",
                      std::string("posted WM_TIMER(id ") + Hex(id) + ", lParam " + function +
                          "'s address) to " + NameOf(target),
                      target, [function, id](HostileTest& t, HWND window) {
                        const std::uintptr_t at =
                            AddressIn(t.ProcessId(), "kernel32.dll", function);
                        ASSERT_NE(at, 0u) << "no " << function << " in the program";
                        t.Deliver(Delivery::Posted, window, WM_TIMER, id, static_cast<LPARAM>(at));
                      }});
    }
    // Without a function only the timer's window, which acts on its own
    // id, could take one for a tick.
    if (target != Target::Timer) continue;
    for (const Delivery how : {Delivery::Posted, Delivery::Sent}) {
      rows.push_back(
          {std::string("TimerWithAnIdNeverSetTo") + ShortName(target) + VerbName(how),
           std::string(Verb(how)) + " WM_TIMER(id 0x4141, lParam 0) to " + NameOf(target), target,
           [how](HostileTest& t, HWND window) { t.Deliver(how, window, WM_TIMER, 0x4141, 0); }});
    }
  }

  // The same while the system runs a loop of its own on the program's
  // thread, which dispatches what it takes from the queue itself: the form
  // being moved from the keyboard, or its system menu open. Escape ends it.
  for (const auto& [command, name, during] :
       {std::tuple<WPARAM, const char*, const char*>{SC_MOVE, "Move", "the form being moved"},
        {SC_KEYMENU, "SystemMenu", "the form's system menu open"}}) {
    rows.push_back(
        {std::string("TimerCallingExitProcessToFormPostedDuringA") + name,
         std::string("posted WM_TIMER(id 1, lParam ExitProcess's address) to TForm1 with ") +
             during,
         Target::Form, [command](HostileTest& t, HWND form) {
           const std::uintptr_t at = AddressIn(t.ProcessId(), "kernel32.dll", "ExitProcess");
           ASSERT_NE(at, 0u) << "no ExitProcess in the program";
           t.Deliver(Delivery::Posted, form, WM_SYSCOMMAND, command,
                     command == SC_KEYMENU ? ' ' : 0);
           t.Deliver(Delivery::Posted, form, WM_TIMER, 1, static_cast<LPARAM>(at));
           Sleep(300);
           for (int i = 0; i < 2; ++i) t.Deliver(Delivery::Posted, form, WM_KEYDOWN, VK_ESCAPE, 1);
         }});
  }

  // A click that another program sends to the real Start, as assistive
  // technology and test tools press a button: a click, which rolls as a
  // user's does, each time, and the send returns at once.
  struct SentClick {
    std::string name, what;
    Target target;
    std::function<bool(HostileTest&, HWND)> send;  // false if it did not return
  };
  const auto startCommand = [](HostileTest& t) {
    return std::pair<WPARAM, LPARAM>(MAKEWPARAM(GetDlgCtrlID(t.Resolve(Target::Start)), BN_CLICKED),
                                     reinterpret_cast<LPARAM>(t.Resolve(Target::Start)));
  };
  for (const SentClick& click : std::vector<SentClick>{
           {"ClickSentToStart", "BM_CLICK sent to bStart", Target::Start,
            [](HostileTest&, HWND start) {
              DWORD_PTR result = 0;
              return SendMessageTimeoutA(start, BM_CLICK, 0, 0, SMTO_NORMAL, 2000, &result) != 0;
            }},
           {"StartsCommandSentToForm",
            "WM_COMMAND(MAKEWPARAM(bStart's id, BN_CLICKED), bStart) sent to TForm1", Target::Form,
            [startCommand](HostileTest&t, HWND form) {
              const auto [wParam, lParam] = startCommand(t);
              DWORD_PTR result = 0;
              return SendMessageTimeoutA(form, WM_COMMAND, wParam, lParam, SMTO_NORMAL, 2000,
                                         &result) != 0;
            }},
           {"StartsCommandSentToFormAsANotification",
            "WM_COMMAND(MAKEWPARAM(bStart's id, BN_CLICKED), bStart) sent to TForm1 by "
            "SendNotifyMessage",
            Target::Form,
            [startCommand](HostileTest&t, HWND form) {
              const auto [wParam, lParam] = startCommand(t);
              return SendNotifyMessageA(form, WM_COMMAND, wParam, lParam) != 0;
            }},
       }) {
    rows.push_back({click.name + "Twice", click.what + ", twice", click.target,
                    [click](HostileTest& t, HWND window) {
                      for (const char* time : {"first", "second"}) {
                        const std::size_t before = t.pairs->Count();
                        ASSERT_TRUE(click.send(t, window))
                            << click.what << " the " << time << " time: no answer within 2 s";
                        ASSERT_TRUE(t.AwaitRoll(before))
                            << click.what << " the " << time << " time rolled nothing";
                        t.rolled += e2e::PairsPerRoll;
                      }
                      t.focusMoved = true;
                    }});
  }

  // A flood of posted clicks: the program drains it as fast as the floor
  // drains the same, give or take a second (Wine hands out no tick while a posted message
  // waits, so a program slower than the poster never ticks), the roll runs
  // 21 pairs from the last click, and Enter rolls after it.
  constexpr std::size_t FloodSize = 100000;
  rows.push_back(
      {"StartsCommandPosted100000Times",
       "WM_COMMAND(MAKEWPARAM(bStart's id, BN_CLICKED), bStart) posted 100,000 times to TForm1",
       Target::Form, [startCommand](HostileTest& t, HWND form) {
         std::optional<FloodTimes> floor;
#ifdef FLOOR_EXE
         floor = t.FloorDrain(FloodSize);
         ASSERT_TRUE(floor) << "the floor did not drain the flood";
#endif
         const auto [wParam, lParam] = startCommand(t);
         const auto drained = Flood(form, WM_COMMAND, wParam, lParam, FloodSize,
                                    t.Resolve(Target::Label1), milliseconds(120000));
         ASSERT_TRUE(drained) << "the program did not drain the flood within 2 min";
         // How far behind the poster each program fell: none, for one that keeps up.
         const auto describe = [](const FloodTimes& times) {
           return std::to_string(times.drainAfter.count()) + " ms after the last post (posted in " +
                  std::to_string(times.posting.count()) + " ms)";
         };
         std::cout << FloodSize << " posted clicks drained " << describe(*drained)
                   << (floor ? "; the floor's " + describe(*floor) : "") << std::endl;
         if (floor) {
           EXPECT_LE(drained->drainAfter, floor->drainAfter + milliseconds(1000))
               << "the program drained the flood " << describe(*drained) << ", the floor "
               << describe(*floor);
         }
         ASSERT_TRUE(
             t.pairs->PollUntil([&] { return t.pairs->Count() > 0; }, e2e::RollStartsWithin))
             << "no roll after the flood";
         ASSERT_TRUE(t.pairs->PollUntilQuiet(e2e::Still, e2e::RollEndsWithin))
             << "the roll after the flood never ended";
         robust::DealMatch match;
         ASSERT_TRUE(match.Follow(*t.pairs)) << match.Failure();
         ASSERT_GE(match.Fewest(), e2e::PairsPerRoll)
             << "the roll ended " << robust::Describe(match.Ticks()) << " pairs after launch";
         t.rolled = match.Fewest();
         t.rolledSpread = match.Most() - match.Fewest();

         const std::size_t before = t.pairs->Count();
         ASSERT_TRUE(e2e::BringToFront(form)) << "cannot bring the form to the front";
         robust::Send(robust::Chord(VK_RETURN));
         ASSERT_TRUE(t.AwaitRoll(before)) << "Enter after the flood rolled nothing";
         t.rolled += e2e::PairsPerRoll;
       }});

  // A command with Start's real handle and another notification than a
  // click: the button told its parent something else, and nothing rolls.
  for (const auto& [code, name] : {std::pair<WORD, const char*>{BN_SETFOCUS, "BN_SETFOCUS"},
                                   {BN_DBLCLK, "BN_DBLCLK"},
                                   {0x4141, "0x4141"}}) {
    for (const Delivery how : {Delivery::Posted, Delivery::Sent}) {
      rows.push_back({std::string("StartsCommandWithCode") + (code == 0x4141 ? "4141" : name + 3) +
                          VerbName(how),
                      std::string(Verb(how)) + " WM_COMMAND(MAKEWPARAM(bStart's id, " + name +
                          "), bStart) to TForm1",
                      Target::Form, [code, how](HostileTest& t, HWND form) {
                        const HWND start = t.Resolve(Target::Start);
                        t.Deliver(how, form, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(start), code),
                                  reinterpret_cast<LPARAM>(start));
                        EXPECT_FALSE(t.pairs->PollUntil([&] { return t.pairs->Count() > 0; },
                                                        e2e::RollStartsWithin))
                            << "it rolled";
                      }});
    }
  }

  // Ticks forged all through a roll: the roll keeps its pace, 21 pairs over
  // the 20 periods between the first and the last (2 s). A tick of another
  // id never counts; one of the timer's own id counts no sooner than three
  // quarters of a period after the last, so the roll lasts 1.5 s at least.
  struct ForgedTicks {
    std::string name, what;
    WPARAM id;
    Delivery how;
    bool everyWindow;
    double leastSeconds;  // what the span between the first pair and the last must reach
  };
  for (const ForgedTicks& forged : std::vector<ForgedTicks>{
           {"TicksOfItsIdPostedToEveryWindowThroughARoll",
            "WM_TIMER(id 1, lParam 0) posted to the timer's window and every other window, "
            "all through a roll",
            1, Delivery::Posted, true, 1.4},
           {"TicksOfItsIdSentThroughARoll",
            "WM_TIMER(id 1, lParam 0) sent to the timer's window all through a roll", 1,
            Delivery::Sent, false, 1.4},
           {"TicksOfAnotherIdPostedThroughARoll",
            "WM_TIMER(id 0x4141, lParam 0) posted to the timer's window all through a roll", 0x4141,
            Delivery::Posted, false, 1.7},
       }) {
    rows.push_back(
        {forged.name, forged.what, Target::Timer, [forged](HostileTest& t, HWND timer) {
           std::vector<HWND> to{timer};
           if (forged.everyWindow) {
             for (const Target other : {Target::Form, Target::App, Target::Label1, Target::Label2,
                                        Target::Die1, Target::Die2, Target::Start})
               to.push_back(t.Resolve(other));
           }
           t.pairs->PollUntil(
               [&] {
                 for (const HWND window : to) {
                   DWORD_PTR result = 0;
                   if (forged.how == Delivery::Posted)
                     PostMessageA(window, WM_TIMER, forged.id, 0);
                   else
                     SendMessageTimeoutA(window, WM_TIMER, forged.id, 0, SMTO_NORMAL, 500, &result);
                 }
                 return Clock::now() - t.pairs->LastChange() > e2e::Still;
               },
               e2e::RollEndsWithin);
           const auto& changes = t.pairs->Changes();
           ASSERT_GE(changes.size(), 2u) << "the roll showed " << changes.size() << " pairs";
           // Between the first change seen and the poll before the last, at
           // most the time between the two: a loaded machine only adds to it.
           const double span = SecondsBetween(changes.front().seen, changes.back().before);
           EXPECT_GE(span, forged.leastSeconds)
               << "the roll's pairs came within " << span << " s, sooner than "
               << forged.leastSeconds << " s";
         }});
  }

  // The program stalled for 1.5 s in the middle of a roll, then ticks forged
  // as fast as they go: the rest of the roll keeps its pace instead of
  // catching up in a burst (at least 16 of its pairs remain, which take 1.2 s
  // at three quarters of a period each).
  rows.push_back(
      {"TicksOfItsIdPostedAfterAStallOf1500Ms",
       "the program's thread suspended for 1.5 s mid-roll, then WM_TIMER(id 1, lParam 0) posted "
       "to the timer's window until the roll ends",
       Target::Timer, [](HostileTest& t, HWND timer) {
         ASSERT_TRUE(
             t.pairs->PollUntil([&] { return t.pairs->Count() >= 2; }, e2e::RollStartsWithin))
             << "the roll does not go on";
         HANDLE thread =
             OpenThread(THREAD_SUSPEND_RESUME, FALSE, GetWindowThreadProcessId(timer, nullptr));
         ASSERT_TRUE(thread) << "cannot open the program's thread: error " << GetLastError();
         SuspendThread(thread);
         Sleep(1500);
         ResumeThread(thread);
         CloseHandle(thread);
         const auto resumed = Clock::now();
         const std::size_t before = t.pairs->Count();
         ASSERT_LE(before, 5u) << "the roll was too far on to tell a burst";
         t.pairs->PollUntil(
             [&] {
               PostMessageA(timer, WM_TIMER, 1, 0);
               return Clock::now() - t.pairs->LastChange() > e2e::Still;
             },
             e2e::RollEndsWithin);
         ASSERT_GT(t.pairs->Count(), before) << "the roll did not go on after the stall";
         const double span = SecondsBetween(resumed, t.pairs->Changes().back().before);
         EXPECT_GE(span, 0.9) << "the roll's last " << t.pairs->Count() - before
                              << " changes came within " << span << " s of the stall's end";
       }});

  // A paint or print message posted with a device context, which the system
  // never posts; then the focus comes and goes, where an edit box draws again.
  for (const Target target : {Target::Die1, Target::Die2}) {
    for (const auto& [message, name] : {std::pair<UINT, const char*>{WM_PAINT, "WM_PAINT"},
                                        {WM_PRINTCLIENT, "WM_PRINTCLIENT"},
                                        {WM_PRINT, "WM_PRINT"}}) {
      rows.push_back(
          {std::string(name).substr(3) + "WithADeviceContextTo" + ShortName(target) + "Posted",
           std::string("posted ") + name + "(" + Hex(static_cast<std::uintptr_t>(Bogus)) +
               ", PRF_CLIENT) to " + NameOf(target) + ", then Tab and Shift+Tab",
           target, [message](HostileTest& t, HWND window) {
             t.Deliver(Delivery::Posted, window, message, Bogus, PRF_CLIENT);
             // Posted first, so taken before the keys.
             robust::Send(robust::Chord(VK_TAB));
             robust::Send(robust::Chord(VK_TAB, {VK_SHIFT}));
           }});
    }
  }

  // Text far longer than anything shown, sent as any program may: taken or
  // refused, and the send returns. Under Wine 8 a text of 1 MB sent to
  // another process never arrives (the floor dies of it): that send may time
  // out, and the program must go on.
  for (const Target target : {Target::Form, Target::Die1}) {
    for (const auto& [kilobytes, mustAnswer] :
         {std::pair<std::size_t, bool>{256, true}, {1024, false}}) {
      rows.push_back(
          {"Text" + std::to_string(kilobytes) + "KBSentTo" + ShortName(target),
           "WM_SETTEXT of " + std::to_string(kilobytes) + " KB sent to " + NameOf(target), target,
           [kilobytes, mustAnswer](HostileTest&, HWND window) {
             const std::string text(kilobytes << 10, 'x');
             DWORD_PTR result = 0;
             const bool answered =
                 SendMessageTimeoutA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                                     SMTO_NORMAL, mustAnswer ? 10000 : 5000, &result);
             EXPECT_TRUE(answered || !mustAnswer) << "no answer within 10 s";
           }});
    }
  }

  // The longest text that a user may type is taken; one more character is
  // refused. (Aimed at the form: Wine's own edit box refuses 32,767.)
  for (const auto& [length, taken] : {std::pair<std::size_t, bool>{32767, true}, {32768, false}}) {
    rows.push_back({"TextOf" + std::to_string(length) + "CharactersSentToFormIs" +
                        (taken ? "Taken" : "Refused"),
                    "WM_SETTEXT of " + std::to_string(length) + " characters sent to TForm1",
                    Target::Form, [length, taken](HostileTest&, HWND form) {
                      const std::string text(length, 'x');
                      DWORD_PTR result = 0;
                      ASSERT_TRUE(SendMessageTimeoutA(form, WM_SETTEXT, 0,
                                                      reinterpret_cast<LPARAM>(text.c_str()),
                                                      SMTO_NORMAL, 10000, &result))
                          << "no answer within 10 s";
                      EXPECT_EQ(result != 0, taken);
                      EXPECT_EQ(support::Ask(form, WM_GETTEXTLENGTH, 0, 0),
                                static_cast<LRESULT>(taken ? length : 5))
                          << "the form's caption has the wrong length";
                    }});
  }

  // The system menu's commands, posted to each window: the program is
  // minimized and restored as by its title bar, and no control goes.
  for (const Target target : {Target::Form, Target::App, Target::Label1, Target::Label2,
                              Target::Die1, Target::Die2, Target::Start, Target::Timer}) {
    rows.push_back(
        {std::string("MinimizeThenRestoreTo") + ShortName(target) + "Posted",
         std::string("posted WM_SYSCOMMAND(SC_MINIMIZE), then SC_RESTORE, to ") + NameOf(target),
         target, [](HostileTest& t, HWND window) {
           t.Deliver(Delivery::Posted, window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
           t.Deliver(Delivery::Posted, window, WM_SYSCOMMAND, SC_RESTORE, 0);
         }});
  }
  for (const Target target : {Target::Label1, Target::Die1, Target::Start}) {
    for (const auto& [command, name] :
         {std::pair<WPARAM, const char*>{SC_MINIMIZE, "Minimize"}, {SC_MAXIMIZE, "Maximize"}}) {
      rows.push_back({std::string(name) + "To" + ShortName(target) + "Posted",
                      std::string("posted WM_SYSCOMMAND(SC_") + name + ") to " + NameOf(target),
                      target, [command](HostileTest& t, HWND window) {
                        t.Deliver(Delivery::Posted, window, WM_SYSCOMMAND, command, 0);
                      }});
    }
  }

  // Another program that shares the program's input state for a while.
  rows.push_back({"InputAttachedByAnotherProgram",
                  "AttachThreadInput from another program to the program's thread, and back",
                  Target::Form, [](HostileTest&, HWND form) {
                    const DWORD thread = GetWindowThreadProcessId(form, nullptr);
                    ASSERT_TRUE(AttachThreadInput(GetCurrentThreadId(), thread, TRUE))
                        << "the system refused to attach: error " << GetLastError();
                    EXPECT_NE(GetFocus(), nullptr) << "no focus seen through the attached input";
                    Sleep(200);
                    ASSERT_TRUE(AttachThreadInput(GetCurrentThreadId(), thread, FALSE));
                  }});

  // Fifty programs at once, each up and answering, each closed again.
  rows.push_back(
      {"FiftyInstancesAtOnce", "49 more instances of Dice.exe started at once and closed",
       Target::Form, [](HostileTest& t, HWND) {
         std::vector<std::unique_ptr<support::Process>> others;
         for (int i = 0; i < 49; ++i) {
           others.push_back(std::make_unique<support::Process>());
           ASSERT_TRUE(others.back()->Start(Exe)) << "instance " << i + 2 << " did not start";
         }
         for (std::size_t i = 0; i < others.size(); ++i) {
           const HWND form =
               support::AwaitVisibleWindow(others[i]->Id(), "TForm1", milliseconds(30000));
           ASSERT_NE(form, nullptr) << "instance " << i + 2 << " shows no form";
           // Fifty programs starting on two busy cores can each go unserved
           // for more than the 5 s after which the system calls a program
           // hung and refuses at once to wait for it: one that answers within
           // 30 s is up; a hung one never answers.
           EXPECT_TRUE(support::WaitUntil(
               [&] { return support::Answers(form, milliseconds(1000)); }, milliseconds(30000)))
               << "instance " << i + 2 << " does not answer within 30 s";
           PostMessageA(form, WM_CLOSE, 0, 0);
         }
         for (std::size_t i = 0; i < others.size(); ++i) {
           EXPECT_TRUE(others[i]->WaitForExit(milliseconds(30000)))
               << "instance " << i + 2 << " still runs after WM_CLOSE";
           EXPECT_EQ(others[i]->ExitCode(), std::optional<DWORD>(0))
               << "instance " << i + 2 << "'s exit code";
         }
         (void)t;
       }});

  // A log-off that another program cancels: the program goes on.
  for (const Target target : {Target::Form, Target::App}) {
    rows.push_back(
        {std::string("EndSessionCancelledTo") + ShortName(target) + "Sent",
         std::string("WM_QUERYENDSESSION, then WM_ENDSESSION(FALSE), sent to ") + NameOf(target),
         target, [](HostileTest& t, HWND window) {
           t.Deliver(Delivery::Sent, window, WM_QUERYENDSESSION, 0, LogOff);
           t.Deliver(Delivery::Sent, window, WM_ENDSESSION, FALSE, LogOff);
         }});
  }

  // What ends things when the program does it itself: a control or the
  // timer is never closed (the system would destroy its window), and only
  // the program's own quit ends its loop.
  for (const Target target : {Target::Die1, Target::Start, Target::Timer}) {
    rows.push_back(
        {std::string("CloseTo") + ShortName(target) + "Posted",
         std::string("posted WM_CLOSE to ") + NameOf(target), target,
         [](HostileTest& t, HWND window) { t.Deliver(Delivery::Posted, window, WM_CLOSE, 0, 0); }});
  }
  rows.push_back(
      {"QuitToFormPosted", "posted WM_QUIT(77) to TForm1", Target::Form,
       [](HostileTest& t, HWND form) { t.Deliver(Delivery::Posted, form, WM_QUIT, 77, 0); }});
  rows.push_back(
      {"QuitToTheProgramsThreadPosted", "posted WM_QUIT(77) to the program's thread", Target::Form,
       [](HostileTest&, HWND form) {
         ASSERT_TRUE(PostThreadMessageA(GetWindowThreadProcessId(form, nullptr), WM_QUIT, 77, 0))
             << "the system refused to post it: error " << GetLastError();
       }});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Forged, HostileTest, testing::ValuesIn(Rows()), e2e::RowName());

}  // namespace
}  // namespace hostile
