#include "vcl/core/Controls.h"

#include <algorithm>
#include <vector>

#include "vcl/core/Backend.h"
#include "vcl/core/Forms.h"
#include "vcl/core/StdCtrls.h"
#include "vcl/core/SysUtils.h"
#include "vcl/web/Backend.h"

namespace {

// Every control that has an element: a page holds a handful.
std::vector<TWinControl*> Controls;

TElement ElementOf(THandle handle) {
  return static_cast<TElement>(reinterpret_cast<std::intptr_t>(handle));
}

}  // namespace

TElement ElementOf(const TWinControl& control) { return ElementOf(control.Handle()); }

TWinControl* ControlOf(std::string_view id) {
  const auto found = std::find_if(Controls.begin(), Controls.end(),
                                  [id](const TWinControl* c) { return c->Name() == id; });
  return found == Controls.end() ? nullptr : *found;
}

TWinControl* ControlOf(TElement element) {
  if (!element) return nullptr;
  const auto found =
      std::find_if(Controls.begin(), Controls.end(),
                   [element](const TWinControl* c) { return ElementOf(*c) == element; });
  return found == Controls.end() ? nullptr : *found;
}

void TieElement(TWinControl& control, TElement element) {
  PageSetAttribute(element, "id", control.Name().c_str());
  control.SetHandle(reinterpret_cast<THandle>(static_cast<std::intptr_t>(element)));
  Controls.push_back(&control);
}

void UntieElement(TWinControl& control) {
  if (!control.HandleAllocated()) return;
  PageRemove(ElementOf(control));
  control.SetHandle(nullptr);
  std::erase(Controls, &control);
}

std::string Pixels(std::int32_t value) { return IntToStr(value) + "px"; }

void Place(TElement element, const TWinControl& control) {
  PagePlace(element, control.Left(), control.Top(), control.Width(), control.Height());
}

TElement AdoptChild(TWinControl& control, THandle parent, const char* tag) {
  const TElement element = PageCreateElement(tag, control.Name().c_str(), nullptr);
  Place(element, control);
  PageAppend(ElementOf(parent), element);
  TieElement(control, element);
  return element;
}

void ShowCaption(TElement element, std::string_view caption) {
  // The text before the accelerator, the accelerator underlined, the rest;
  // "&&" shows one ampersand. Text nodes only: nothing is read as markup.
  std::string before, key, after;
  std::string* part = &before;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) {
      ++i;
      if (caption[i] != '&' && part == &before) {
        key = caption[i];
        part = &after;
        continue;
      }
    }
    *part += caption[i];
  }
  PageSetCaption(element, before.c_str(), key.c_str(), after.c_str());
}

// A label names its control for assistive technology and the browser
// alike (a click on it focuses the control); the elements follow the tab
// order in the page, so that the browser's own order is ours.
namespace Backend {

void LinkLabels(TWinControl& parent) {
  const TElement self = ElementOf(parent);
  if (!self) return;
  for (TControl* child : parent.Controls()) {
    auto* label = dynamic_cast<TLabel*>(child);
    if (!label || !label->HandleAllocated() || !label->FocusControl()) continue;
    PageSetAttribute(ElementOf(*label), "for", label->FocusControl()->Name().c_str());
  }
  for (TWinControl* control : parent.TabList()) {
    if (control->HandleAllocated()) PageAppend(self, ElementOf(*control));
  }
}

void DestroyWindow(TWinControl& control) {
  for (TControl* child : control.Controls()) {
    if (auto* windowed = dynamic_cast<TWinControl*>(child)) DestroyWindow(*windowed);
  }
  UntieElement(control);
}

void PlaceWindow(TWinControl& control) {
  if (!control.HandleAllocated()) return;
  if (auto* form = dynamic_cast<TForm*>(&control)) {
    SizeForm(*form);
    return;
  }
  Place(ElementOf(control), control);
}

void SetText(TWinControl& control, const std::string& text) {
  if (!control.HandleAllocated()) return;
  const TElement element = ElementOf(control);
  if (dynamic_cast<TEdit*>(&control)) {
    PageSetValue(element, text.c_str());
  } else if (dynamic_cast<TForm*>(&control)) {
    // The tab's title is the window's title bar.
    PageSetAttribute(element, "aria-label", text.c_str());
    PageSetTitle(text.c_str());
  } else {
    ShowCaption(element, text);
  }
}

}  // namespace Backend

namespace {
// What the focus events did while SetFocus gave the focus.
const TWinControl* EnteredNow = nullptr;
const TWinControl* SelectedNow = nullptr;
}  // namespace

void EnterControl(TWinControl& control, TFocusCause cause) {
  EnteredNow = &control;
  control.Entered(cause);
}

void SelectedWhileFocusing(const TWinControl& edit) { SelectedNow = &edit; }

namespace Backend {

void SetFocus(TWinControl& control) {
  if (!control.HandleAllocated()) return;
  const TElement element = ElementOf(control);
  EnteredNow = SelectedNow = nullptr;
  PageFocus(element);
  if (EnteredNow != &control && control.Focused()) {
    // A page whose window is not the active one gets the focus but no event
    // until the window is activated (then one comes, as on the desktop).
    control.Entered(TFocusCause::Keyboard);
  } else if (SelectedNow == &control) {
    // Some browsers put the caret at the end once the focus events are
    // over, undoing the selection that the box made as it got the focus.
    PageSelect(element);
  }
  EnteredNow = SelectedNow = nullptr;
}

bool CanFocus(const TWinControl& control) {
  if (!control.HandleAllocated()) return false;
  return PageCanFocus(ElementOf(control));
}

bool Focused(const TWinControl& control) {
  return control.HandleAllocated() && PageFocused() == ElementOf(control);
}

std::string WindowText(const TWinControl& control) {
  // An edit box's text is what the user typed; a caption is as it was set.
  if (dynamic_cast<const TEdit*>(&control)) {
    const TElement element = ElementOf(control);
    return PageText(
        [element](char* buffer, std::size_t size) { return PageValue(element, buffer, size); });
  }
  return control.ControlText();
}

}  // namespace Backend
