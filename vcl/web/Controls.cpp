#include "vcl/Controls.h"

#include <algorithm>
#include <vector>

#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"
#include "vcl/web/Backend.h"

using emscripten::val;

namespace {

// Every control that has an element: a page holds a handful.
std::vector<TWinControl*> Controls;

void DeleteElement(void* element) { delete static_cast<val*>(element); }

}  // namespace

val Document() { return val::global("document"); }

val ElementOf(const TWinControl& control) {
  return control.Handle() ? *static_cast<val*>(control.Handle()) : val::undefined();
}

TWinControl* ControlOf(std::string_view id) {
  const auto found = std::find_if(Controls.begin(), Controls.end(),
                                  [id](const TWinControl* c) { return c->Name() == id; });
  return found == Controls.end() ? nullptr : *found;
}

void TBackend::SetHandle(TWinControl& control, val element) {
  element.set("id", control.Name());
  control.FHandle = new val(std::move(element));
  Controls.push_back(&control);
}

void TBackend::ClearHandle(TWinControl& control) {
  if (!control.FHandle) return;
  ElementOf(control).call<void>("remove");
  DeleteElement(control.FHandle);
  control.FHandle = nullptr;
  std::erase(Controls, &control);
}

std::string Pixels(std::int32_t value) { return IntToStr(value) + "px"; }

void Place(val& element, const TWinControl& control) {
  val style = element["style"];  // the object model's style, which the page's policy allows
  style.set("left", Pixels(control.Left()));
  style.set("top", Pixels(control.Top()));
  style.set("width", Pixels(control.Width()));
  style.set("height", Pixels(control.Height()));
}

val AdoptChild(TWinControl& control, THandle parent, const char* tag) {
  val element = Document().call<val>("createElement", val(tag));
  Place(element, control);
  static_cast<val*>(parent)->call<void>("append", element);
  TBackend::SetHandle(control, element);
  return element;
}

void ShowCaption(val& element, std::string_view caption) {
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
  element.set("textContent", before);
  if (key.empty()) return;
  val underline = Document().call<val>("createElement", val("u"));
  underline.set("textContent", key);
  element.call<void>("append", underline, val(after));
}

// A label names its control for assistive technology and the browser
// alike (a click on it focuses the control); the elements follow the tab
// order in the page, so that the browser's own order is ours.
void TWinControl::LinkLabels() {
  val self = ElementOf(*this);
  if (self.isUndefined()) return;
  for (TControl* child : FControls) {
    auto* label = dynamic_cast<TLabel*>(child);
    if (!label || !label->HandleAllocated() || !label->FocusControl()) continue;
    ElementOf(*label).set("htmlFor", label->FocusControl()->Name());
  }
  for (TWinControl* control : TabList()) {
    if (control->HandleAllocated()) self.call<void>("append", ElementOf(*control));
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
  val element = ElementOf(*this);
  Place(element, *this);
}

void TWinControl::TextChanged() {
  if (!HandleAllocated()) return;
  val element = ElementOf(*this);
  if (dynamic_cast<TEdit*>(this)) {
    element.set("value", ControlText());
  } else if (dynamic_cast<TForm*>(this)) {
    // The tab's title is the window's title bar.
    element.call<void>("setAttribute", val("aria-label"), ControlText());
    Document().set("title", ControlText());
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
  val element = ElementOf(*this);
  EnteredNow = SelectedNow = nullptr;
  element.call<void>("focus");
  if (EnteredNow != this && Focused()) {
    // A page whose window is not the active one gets the focus but no event
    // until the window is activated (then one comes, as on the desktop).
    Entered(TFocusCause::Keyboard);
  } else if (SelectedNow == this) {
    // Some browsers put the caret at the end once the focus events are
    // over, undoing the selection that the box made as it got the focus.
    element.call<void>("select");
  }
  EnteredNow = SelectedNow = nullptr;
}

bool TWinControl::CanFocus() const {
  if (!HandleAllocated()) return false;
  val element = ElementOf(*this);
  // Shown (in the page and not hidden) and enabled.
  return element["isConnected"].as<bool>() && !element["hidden"].as<bool>() &&
         !element["disabled"].as<bool>();
}

bool TWinControl::Focused() const {
  return HandleAllocated() && Document()["activeElement"] == ElementOf(*this);
}

std::string TWinControl::HandleText() const {
  // An edit box's text is what the user typed; a caption is as it was set.
  if (dynamic_cast<const TEdit*>(this)) return ElementOf(*this)["value"].as<std::string>();
  return ControlText();
}
