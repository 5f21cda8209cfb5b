// Who destroys what: the form its components, last created first; each
// control its own window, once.

#include <map>
#include <string>
#include <vector>

#include "tests/windows/vcl/Desktop.h"

namespace test_win32 {
namespace {

// The tests note which window belongs to which component while everything is alive, start a
// message log, delete, and then compare the log with the notes. Names must be taken first, since a
// deleted component can no longer be asked for its handle.
class Ownership : public TFormTest {
 protected:
  // Each window of the form by the name of its component, the form's own
  // and the timer's included.
  std::map<HWND, std::string> WindowNames() const {
    std::map<HWND, std::string> names{{FormWindow(), Form->Name()}};
    for (TComponent* component : Form->Components()) {
      if (auto* control = dynamic_cast<TWinControl*>(component)) {
        names[HandleOf(control)] = control->Name();
      }
    }
    // A running timer's window is a message-only one of its own; Timer1 is
    // the only timer that runs.
    int timers = 0;
    // The last window found is passed back as the place to search on from, so the loop visits the
    // timer windows in turn and ends at null.
    for (HWND window = nullptr;
         (window = FindWindowExW(HWND_MESSAGE, window, L"TTimerWindow", nullptr));) {
      names[window] = Form->Timer1->Name();
      ++timers;
    }
    // An EXPECT, because a fatal ASSERT returns without a value and cannot be used in a function
    // that returns one.
    EXPECT_LE(timers, 1) << "more timer windows than running timers";
    return names;
  }

  // Gives the names in the order in which WM_DESTROY was logged, leaving out WM_NCDESTROY. A
  // window missing from the map still gets an entry, so an unexpected one makes the comparison
  // fail.
  static std::vector<std::string> Destroyed(const TMessageLog& log,
                                            const std::map<HWND, std::string>& names) {
    std::vector<std::string> order;
    for (const TMessageLog::TEntry& entry : log.Entries()) {
      if (entry.Message != WM_DESTROY) continue;
      auto name = names.find(entry.Window);
      order.push_back(name == names.end() ? "a window of no component" : name->second);
    }
    return order;
  }

  static std::vector<std::string> NamesOf(std::span<TComponent* const> components) {
    std::vector<std::string> names;
    for (TComponent* component : components) names.push_back(component->Name());
    return names;
  }

  // A count of 0 means that the window went unseen or still lives, and 2 that it was torn down
  // twice; both fail.
  static void ExpectEachDestroyedOnce(const TMessageLog& log,
                                      const std::map<HWND, std::string>& names) {
    for (const auto& [window, name] : names) {
      EXPECT_FALSE(IsWindow(window)) << "the window of " << name << " outlived its form";
      EXPECT_EQ(log.Count(window, WM_DESTROY), 1) << "WM_DESTROY of " << name;
      EXPECT_EQ(log.Count(window, WM_NCDESTROY), 1) << "WM_NCDESTROY of " << name;
    }
  }
};

TEST_F(Ownership, FormDestroysItsComponentsLastCreatedFirstThenItsOwnWindow) {
  Form->Timer1->SetEnabled(true);  // now it has a window of its own
  const std::map<HWND, std::string> names = WindowNames();
  // 1 form, 5 controls and 1 timer. Two components sharing a window would make the map smaller.
  ASSERT_EQ(names.size(), 7u) << "the form, five controls and the timer each have a window";
  TMessageLog log({WM_DESTROY, WM_NCDESTROY});

  delete Form;
  // The fixture's pointer must not go on pointing at the deleted form.
  Form = nullptr;

  // The exact reverse of creation, then the form. If the form's window went first, the system
  // would send it WM_DESTROY ahead of its children, and "TestForm" would head the list.
  EXPECT_EQ(Destroyed(log, names), (std::vector<std::string>{"Timer1", "bGo", "Edit2", "bOther",
                                                             "Edit1", "Label1", "TestForm"}));
  ExpectEachDestroyedOnce(log, names);
}

TEST_F(Ownership, ComponentDestroyedEarlyLeavesItsOwnerAndTheTabOrder) {
  // Taken now, because the button cannot be asked once it is deleted.
  HWND other = HandleOf(Form->bOther);
  delete Form->bOther;
  Form->bOther = nullptr;

  EXPECT_FALSE(IsWindow(other)) << "a destroyed button left its window behind";
  EXPECT_EQ(NamesOf(Form->Components()),
            (std::vector<std::string>{"Label1", "Edit1", "Edit2", "bGo", "Timer1"}));
  EXPECT_EQ(Form->FindComponent("bOther"), nullptr);
  // Controls holds TControl pointers and NamesOf takes a span of TComponent pointers, so they are
  // converted one by one into a new vector.
  std::vector<TComponent*> controls(Form->Controls().begin(), Form->Controls().end());
  EXPECT_EQ(NamesOf(controls), (std::vector<std::string>{"Label1", "Edit1", "Edit2", "bGo"}));

  // bOther used to follow bGo in the tab order, so a stale entry would show up in this step.
  Focus(Form->bGo);
  Press(VK_TAB);
  Settle();
  EXPECT_EQ(FocusedName(), "Edit1") << "Tab from the last control left should wrap to the first";

  const std::map<HWND, std::string> names = WindowNames();
  TMessageLog log({WM_DESTROY, WM_NCDESTROY});
  delete Form;
  Form = nullptr;
  // Timer1 is still a component, but it was not started in this test and so has no window to
  // destroy.
  EXPECT_EQ(Destroyed(log, names),
            (std::vector<std::string>{"bGo", "Edit2", "Edit1", "Label1", "TestForm"}));
  ExpectEachDestroyedOnce(log, names);
}

TEST_F(Ownership, DestroyingTheFocusedControlLeavesTheFormNoActiveControl) {
  Focus(Form->bOther);
  ASSERT_EQ(Form->ActiveControl(), Form->bOther);
  delete Form->bOther;
  Form->bOther = nullptr;
  // A pointer left here would be to freed memory, and the form would use it when it is activated
  // again below.
  EXPECT_EQ(Form->ActiveControl(), nullptr);

  // Coming back, the form gives the focus to a control that still exists.
  TOtherWindow elsewhere;
  ASSERT_TRUE(Activate(elsewhere.Handle()));
  ASSERT_TRUE(Activate(FormWindow()));
  Settle();
  // With no control remembered, the focus goes to the first in the tab order.
  EXPECT_EQ(FocusedName(), "Edit1");
}

TEST_F(Ownership, DestroyingTheMainFormLeavesTheApplicationNoMainForm) {
  ASSERT_EQ(Application->MainForm(), Form) << "the only form is the main one";
  delete Form;
  Form = nullptr;
  EXPECT_EQ(Application->MainForm(), nullptr);

  // CreateForm puts the new form in Form, so the fixture has a live form again when the test ends.
  Application->CreateForm(Form);
  EXPECT_EQ(Application->MainForm(), Form) << "the next form made should become the main one";
}

}  // namespace
}  // namespace test_win32
