#include "vcl/core/Controls.h"

#include <algorithm>
#include <vector>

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

void TBackend::SetHandle(TWinControl& control, TElement element) {
  PageSetAttribute(element, "id", control.Name().c_str());
  control.FHandle = reinterpret_cast<THandle>(static_cast<std::intptr_t>(element));
  Controls.push_back(&control);
}

void TBackend::ClearHandle(TWinControl& control) {
  if (!control.FHandle) return;
  PageRemove(ElementOf(control));
  control.FHandle = nullptr;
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
  TBackend::SetHandle(control, element);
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
void TWinControl::LinkLabels() {
  const TElement self = ElementOf(*this);
  if (!self) return;
  for (TControl* child : FControls) {
    auto* label = dynamic_cast<TLabel*>(child);
    if (!label || !label->HandleAllocated() || !label->FocusControl()) continue;
    PageSetAttribute(ElementOf(*label), "for", label->FocusControl()->Name().c_str());
  }
  for (TWinControl* control : TabList()) {
    if (control->HandleAllocated()) PageAppend(self, ElementOf(*control));
  }
}

void TWinControl::DestroyHandle() {
  for (TControl* child : FControls) {
    if (auto* windowed = dynamic_cast<TWinControl*>(child)) windowed->DestroyHandle();
  }
  TBackend::ClearHandle(*this);
}

void TWinControl::BoundsChanged() {
  if (!HandleAllocated()) return;
  if (auto* form = dynamic_cast<TForm*>(this)) {
    FitForm(*form);
    return;
  }
  Place(ElementOf(*this), *this);
}

void TWinControl::TextChanged() {
  if (!HandleAllocated()) return;
  const TElement element = ElementOf(*this);
  if (dynamic_cast<TEdit*>(this)) {
    PageSetValue(element, ControlText().c_str());
  } else if (dynamic_cast<TForm*>(this)) {
    // The tab's title is the window's title bar.
    PageSetAttribute(element, "aria-label", ControlText().c_str());
    PageSetTitle(ControlText().c_str());
  } else {
    ShowCaption(element, ControlText());
  }
}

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

void TWinControl::SetFocus() {
  if (!HandleAllocated()) return;
  const TElement element = ElementOf(*this);
  EnteredNow = SelectedNow = nullptr;
  PageFocus(element);
  if (EnteredNow != this && Focused()) {
    // A page whose window is not the active one gets the focus but no event
    // until the window is activated (then one comes, as on the desktop).
    Entered(TFocusCause::Keyboard);
  } else if (SelectedNow == this) {
    // Some browsers put the caret at the end once the focus events are
    // over, undoing the selection that the box made as it got the focus.
    PageSelect(element);
  }
  EnteredNow = SelectedNow = nullptr;
}

bool TWinControl::CanFocus() const {
  if (!HandleAllocated()) return false;
  return PageCanFocus(ElementOf(*this));
}

bool TWinControl::Focused() const { return HandleAllocated() && PageFocused() == ElementOf(*this); }

std::string TWinControl::HandleText() const {
  // An edit box's text is what the user typed; a caption is as it was set.
  if (dynamic_cast<const TEdit*>(this)) {
    const TElement element = ElementOf(*this);
    return PageText(
        [element](char* buffer, std::size_t size) { return PageValue(element, buffer, size); });
  }
  return ControlText();
}
